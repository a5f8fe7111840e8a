// A frame with 200 framework characters (senses, searches, routines and
// shots: half patrol a route, half stand watch in sight of the player, who
// fires unsilenced) against a frame of the same 200 navigation agents walking
// alone.
//   ratio of interest: BM_FrameworkCharactersFrame / BM_FrameworkNavigationAloneFrame

#include <benchmark/benchmark.h>

#include <vector>

#include "app/game_types.h"
#include "bench/shuttle_walkers.h"
#include "combat/shot_noise.h"
#include "enemies/framework/framework_ai.h"
#include "enemies/framework/npc_registry.h"
#include "enemies/framework/waypoint_group.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_file.h"

namespace {

// Both benchmarks share the ground, the seed and the starting grid, so the characters' own work is
// what separates their frame times. ground() runs before anything is spawned, so the NpcRegistry
// and the navigation mesh are in place when the first character appears. The character run deals
// out factions and duties by index, warms up untimed, then steps frames with a shot noise at
// regular intervals. The baseline only steps the runtime and turns its walkers.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kCharacters = 200;

engine::Vector3 slot(int i) { return {-40.0f + 4.0f * (i % 20), 0, 10.0f + 4.0f * (i / 20)}; }

engine::GameObject& ground(engine::Runtime& rt) {
  engine::Scene& scene = rt.activeScene();
  engine::GameObject& g = scene.createObject("Ground");
  g.transform().setPosition({0, -0.5f, 30});
  g.addComponent<engine::BoxCollider>().setSize({120, 1, 120});
  engine::GameObject& player = scene.createObject("Player");
  player.setTag("Player");
  player.setLayer(11);
  // The front rank stands at z = 10, so the player is 15 m ahead of it. The shot noise below is
  // reported from this same position, so change both together.
  player.transform().setPosition({0, 1, -5});
  player.addComponent<engine::CapsuleCollider>();
  scene.createObject("NPC Manager").addComponent<kestrel::NpcRegistry>();
  rt.system<engine::NavSystem>().rebuild();
  return player;
}

void BM_FrameworkCharactersFrame(benchmark::State& state) {
  kestrel::registerGameTypes();
  engine::Runtime rt({.seed = 7});
  ground(rt);
  for (int i = 0; i < kCharacters; ++i) {
    const engine::Vector3 at = slot(i);
    auto built = engine::instantiateTemplate(
        rt.activeScene(), engine::dataPath("templates/enemies/framework_character.json"), at,
        engine::Quaternion::euler(0, 180, 0));
    if (!built.ok) {
      state.SkipWithError(built.error.c_str());
      return;
    }
    auto* ai = built.root->getComponent<kestrel::FrameworkAi>();
    // Parity decides both side and duty: even indices are faction 2 and patrol, odd ones are
    // faction 3 and stand watch. Ranks hold an even 20, so the sides alternate along a rank and
    // form whole columns from front to back.
    ai->factionNum = 2 + i % 2;  // two sides that fight each other and the player
    if (i % 2 == 0) {
      engine::GameObject& group = rt.activeScene().createObject("Route");
      for (engine::Vector3 p :
           {at + engine::Vector3{1.5f, 0, -3}, at + engine::Vector3{-1.5f, 0, -6}}) {
        engine::GameObject& w = rt.activeScene().createObject("Waypoint");
        w.transform().setParent(&group.transform(), false);
        // Set after parenting, so the waypoint's final place comes from this call and not from the
        // change of parent.
        w.transform().setPosition(p);
      }
      ai->waypointGroup = &group.addComponent<kestrel::WaypointGroup>();
    } else {
      ai->standWatch = true;
    }
  }
  for (int i = 0; i < 300; ++i) rt.step(kFrame);
  int frame = 0;
  for (auto _ : state) {
    // One noise every 30 frames, or half a second of game time, first on frame 30. It is reported
    // before the step, so that same frame can react to it, and its cost is part of the timing.
    if (++frame % 30 == 0) kestrel::reportShotNoise(rt, {0, 1, -5}, rt.time().time(), false);
    rt.step(kFrame);
  }
  int attacking = 0;
  // Counted once after the timed loop, over the characters in the scene at that moment.
  for (auto* ai : rt.findObjectsOfType<kestrel::FrameworkAi>()) attacking += ai->target ? 1 : 0;
  state.counters["with_target"] = attacking;
}
BENCHMARK(BM_FrameworkCharactersFrame)->Unit(benchmark::kMillisecond);

void BM_FrameworkNavigationAloneFrame(benchmark::State& state) {
  kestrel::registerGameTypes();
  engine::Runtime rt({.seed = 7});
  ground(rt);
  std::vector<engine::Vector3> starts;
  for (int i = 0; i < kCharacters; ++i) starts.push_back(slot(i));
  kestrel::bench::ShuttleWalkers walkers(rt, starts, 5, 60);
  for (auto _ : state) {
    rt.step(kFrame);
    // Called inside the timed loop, so the baseline also pays for turning the walkers round.
    walkers.turnArrived();
  }
}
BENCHMARK(BM_FrameworkNavigationAloneFrame)->Unit(benchmark::kMillisecond);

}  // namespace
