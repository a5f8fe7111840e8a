// The same seed and the same input give the same game, bit for bit: a replay,
// a bug report's script or a bot's run plays out exactly as it did. A golden
// hash of the game's state after a scripted minute catches anything that
// breaks that (an unordered container, a clock, an uninitialised value), on
// every run and whatever the navigation build's thread count.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "ads/ads_manager.h"
#include "app/game_types.h"
#include "autoplay/state_hash.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/nav/level_geometry.h"
#include "engine/nav/nav_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "player/weapons/weapon_behavior.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

// The briefing, the start button, a walk, a look round and a burst of fire.
constexpr const char* kScript = R"(
time 4.6            touch 1 tap 640 200
time 5.0            axis "Joystick Move Y" 1
time 6.5            axis "Joystick Move Y" 0
time 6.6 to 7.2     touch 2 drag 800 400 950 420
time 7.2            touch 2 up
time 7.4            touch 3 down 1145 255
time 8.4            touch 3 up
time 8.6 to 9.0     touch 2 drag 700 400 600 380
time 9.0            touch 2 up
)";

struct ScriptedRun {
  const char* scene;
  int buildIndex;
  int frames;
  bool fires;  // the range has no fire control on screen yet
};

struct Outcome {
  uint64_t hash = 0;
  int shotsFired = 0;
  float distanceWalked = 0;  // m
};

Outcome play(const ScriptedRun& run, int navThreads) {
  Profile::reset();
  registerGameTypes();
  engine::Runtime rt(engine::RuntimeConfig{.seed = 7});
  rt.system<engine::UISystem>();
  rt.system<engine::NavSystem>().setGeometrySource([navThreads](engine::Scene& scene) {
    engine::NavBuildInput input = engine::navInputFromStaticColliders(scene);
    input.settings.buildThreads = navThreads;
    return input;
  });
  auto& scenes = rt.system<engine::SceneManager>();
  scenes.setBuildList({"scenes/boot.json", "scenes/gameplay.json", "scenes/shooting_range.json"});
  EXPECT_EQ(scenes.loadSceneNow(run.buildIndex), "");
  engine::InputScriptParse p = engine::parseInputScript(kScript, "determinism.input");
  EXPECT_TRUE(p.script) << p.error;
  rt.system<engine::InputSystem>().setSource(
      std::make_unique<engine::ScriptedInputSource>(std::move(*p.script)));
  engine::GameObject* player = rt.findWithTag("Player");
  const engine::Vector3 start = player ? player->transform().position() : engine::Vector3{};
  for (int i = 0; i < run.frames; ++i) rt.step(1.0f / 60);
  Outcome out;
  out.hash = stateHashOf(rt);
  for (WeaponBehavior* weapon : rt.findObjectsOfType<WeaponBehavior>(true))
    out.shotsFired += weapon->shotsFired();
  if (player) out.distanceWalked = engine::Vector3::distance(start, player->transform().position());
  return out;
}

TEST(Determinism, OneSeedAndOneScriptGiveOneStateWhateverTheNavigationThreads) {
  struct Case {
    ScriptedRun run;
    uint64_t expected;  // recorded once; a change here is a change in the game's outcome
  };
  // Without ads the scene's ad objects stay off, and the state differs by them alone.
  const uint64_t gameplay = AdsManager::builtIn() ? 0x89273823d3b95d03ull : 0x25c1ac80b39870aaull;
  const Case cases[] = {
      {{"Gameplay", 1, 600, true}, gameplay},
      {{"ShootingRange", 2, 600, false}, 0x2d1bf3264cd02b9full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run.scene);
    const Outcome first = play(c.run, 1);
    if (c.run.fires) {
      EXPECT_GT(first.shotsFired, 0) << "the script fires";
    }
    EXPECT_GT(first.distanceWalked, 1.0f) << "the script walks";
    EXPECT_EQ(play(c.run, 1).hash, first.hash) << "a second run of the same script";
    EXPECT_EQ(play(c.run, 8).hash, first.hash) << "the navigation mesh built on 8 threads";
    EXPECT_EQ(first.hash, c.expected) << "state hash 0x" << std::hex << first.hash;
  }
}

}  // namespace
}  // namespace kestrel
