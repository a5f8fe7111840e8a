// The hostage house and the bomb site of the shipped Gameplay scene, played
// headless: the scripted runs that win them, and the blast with a real player.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_types.h"
#include "combat/character_damage.h"
#include "combat/shot_cast.h"
#include "enemies/framework/framework_ai.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "hud/ui_controller.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "mission/objectives/hostage_level_controller.h"
#include "mission/objectives/water_pipe.h"
#include "player/body/fps_player.h"
#include "player/weapons/weapon_behavior.h"
#include "profile/game_configuration.h"
#include "profile/globals.h"
#include "profile/profile.h"
#include "tests/mission/shipped_levels.h"

namespace kestrel {
namespace {

using GC = GameConfiguration;
using Outcome = GameController::Outcome;

// Each test starts a shipped level, runs it for counted frames and reads back the outcome, the HUD
// panels and the stored keys. Frame counts stand in for seconds, so a change to a level's timings
// or input script can shift what a check finds at its moment.
class ObjectiveLevels : public ::testing::Test, public testing::ShippedLevels {
 protected:
  UIController& hud() { return *UIController::current(rt); }
  bool shown(const engine::Ref<engine::GameObject>& object) {
    return object && object->activeInHierarchy();
  }
  // A guard counts only if its object also has a CharacterDamage that is not dead; an AI without
  // one is left out.
  int livingGuards() {
    int living = 0;
    for (auto* ai : rt.findObjectsOfType<FrameworkAi>())
      if (auto* body = ai->gameObject().getComponent<CharacterDamage>(); body && !body->isDead())
        ++living;
    return living;
  }
};

TEST_F(ObjectiveLevels, HostageHouseIsWonUnderItsScript) {
  ASSERT_TRUE(start(9));
  ASSERT_EQ(gc().level->gameObject().name(), "Level 9 Hostage House");
  auto* hostages = gc().level->getComponent<HostageLevelController>();
  ASSERT_TRUE(hostages);
  EXPECT_TRUE(hostages->listProblems().empty());
  play("hostage_win.input");
  frames(830);
  ASSERT_TRUE(hostages->molotovFired) << "the door's trigger";
  // Countdown and fires have to be checked before the shot lands: a pipe hit hides the timer and
  // later puts the fires out.
  EXPECT_TRUE(shown(hud().timerObj)) << "the countdown runs";
  for (const auto& fire : hostages->fireObjs) EXPECT_TRUE(shown(fire));
  frames(30);
  EXPECT_TRUE(hostages->waterRunning()) << "the shot met a pipe";
  // In the small scene of objectives_test.cpp the win comes 7.3 s after the hit, 438 frames at 60
  // a second, so 600 leave room for it.
  frames(600);
  EXPECT_EQ(gc().outcome(), Outcome::HostageComplete);
  EXPECT_TRUE(shown(hud().hostageLevelCompleteParent));
  EXPECT_EQ(GC::getIntegerGameKeyValue("LevelsCleared"), 9);
}

// The door's trigger knows when the player walks in; it must not stop the shots that
// break the pipes beyond it.
TEST_F(ObjectiveLevels, ShotsPassThroughTheHouseDoorsTrigger) {
  ASSERT_TRUE(start(9));
  frames(2);
  engine::GameObject* trigger = rt.find("Hostage Trigger");
  ASSERT_TRUE(trigger);
  const std::vector<WaterPipe*> pipes = rt.findObjectsOfType<WaterPipe>();
  ASSERT_FALSE(pipes.empty());
  engine::LayerMask bullets = 0;
  // The masks are joined so that one cast per pipe meets whatever layer any of these guns can hit.
  for (WeaponBehavior* gun : rt.findObjectsOfType<WeaponBehavior>(true)) bullets |= gun->bulletMask;
  ASSERT_NE(bullets, 0u);
  engine::Physics physics(rt);
  for (WaterPipe* pipe : pipes) {
    SCOPED_TRACE(pipe->gameObject().name());
    const engine::Vector3 at = pipe->transform().position();
    // Starts 2 units behind the trigger's centre, on the side away from the pipe, so the ray must
    // cross the trigger. With the trigger at z 10 and a pipe at z 16, it runs from z 8 through 10
    // to 16.
    const engine::Vector3 from = trigger->transform().position() +
                                 (trigger->transform().position() - at).normalized() * 2.0f;
    const ShotHits hits = castShot(physics, from, at - from, 100, bullets, 0);
    ASSERT_TRUE(hits.first);
    EXPECT_NE(hits.first->gameObject, trigger) << "the trigger took the shot";
  }
}

TEST_F(ObjectiveLevels, BombSiteIsWonUnderItsScriptAndTheBlastsKillsEndNothingElse) {
  ASSERT_TRUE(start(10));
  ASSERT_EQ(gc().level->gameObject().name(), "Level 10 Bomb Site");
  // Sets the baseline: without it, zero living guards at the end could also mean that none had
  // been there.
  ASSERT_EQ(livingGuards(), gc().level->totalEnemiesCount);
  const int dollars = GC::getIntegerGameKeyValue("Dollars");
  play("bomb_win.input");
  frames(1000);
  ASSERT_EQ(gc().level->bomb().state(), BombState::Planted);
  EXPECT_TRUE(shown(hud().timerObj));
  // The bomb is planted by now and its countdown lasts 15 s, 900 frames, so the blast falls inside
  // this stretch.
  frames(900);
  EXPECT_EQ(gc().outcome(), Outcome::BombCleared);
  EXPECT_EQ(livingGuards(), 0) << "the blast reaches every character";
  EXPECT_TRUE(shown(hud().plantBombCompletedParent));
  EXPECT_EQ(hud().missionCompleteShown(), 0) << "the blast's kills start no presentation";
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), dollars) << "no cash for a bomb level";
  EXPECT_EQ(GC::getIntegerGameKeyValue("LevelsCleared"), 10);
}

TEST_F(ObjectiveLevels, APlayerTooCloseToTheBlastDiesOfIt) {
  ASSERT_TRUE(start(10));
  frames(2);
  LevelController& level = *gc().level;
  // The order matters: planting is refused unless the bomb is held and the site entered.
  level.pickupBomb();
  level.enablePlantBomb();
  gc().plantBombOnClick();
  ASSERT_EQ(level.bomb().state(), BombState::Planted);
  FPSPlayer& player = *gc()._fpsPlayer;
  // Moved after planting, because the distance counts when the countdown ends. 6.9 is just inside
  // the 7 that survives.
  player.transform().setPosition(level.plantedBomb->transform().position() +
                                 engine::Vector3{0, 0, -6.9f});
  // The blast comes on frame 900 after planting; one more is spare.
  frames(901);
  EXPECT_LE(player.hitPoints, 0);
  EXPECT_EQ(gc().outcome(), Outcome::GameOver);
  EXPECT_FALSE(shown(hud().plantBombCompletedParent));
}

}  // namespace
}  // namespace kestrel
