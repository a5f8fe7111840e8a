// What the mission's buttons may do to a won mission's presentation.
#include <gtest/gtest.h>

#include "engine/scene/scene_file.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "hud/ui_controller.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "profile/game_configuration.h"
#include "tests/mission/mission_fixture.h"

namespace kestrel {
namespace {

using GC = GameConfiguration;
using WonMission = testing::MissionTest;
using testing::missionScene;

TEST_F(WonMission, APauseOrAHintAfterTheLastKillCannotHoldThePayment) {
  GC::setIntegerGameKeyValue("Dollars", 0);
  load(missionScene(2));
  frames(1);
  level().enemyKilled(nullptr);
  level().enemyKilled(nullptr);
  ASSERT_TRUE(gc().missionOver());
  run(1);
  gc().pauseGameOnClick();
  gc().showHintOnClick();
  EXPECT_FLOAT_EQ(rt.time().timeScale(), 1);
  run(12);
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 200 + 50);
  EXPECT_TRUE(hud().rewardPaid());
}

// A player who closes the game on the results panel has been paid: the win is
// decided at the last kill, not when the count-up ends some 7 s later.
TEST_F(WonMission, AWinTornDownOneSecondLaterHasPaidAndUnlocked) {
  GC::setIntegerGameKeyValue("Dollars", 40);
  GC::setIntegerGameKeyValue("SelectedLevel", 1);
  GC::setIntegerGameKeyValue("TotalLevelClear", 1);
  {
    engine::Runtime game;
    auto scene = game.makeScene("Gameplay", 1);
    ASSERT_TRUE(engine::buildSceneFromText(*scene, missionScene(2), "gameplay.json").ok);
    game.replaceActiveScene(std::move(scene));
    game.step(testing::kFrame);
    auto* gc = GameController::current(game);
    ASSERT_NE(gc, nullptr);
    gc->addHeadShot();
    gc->level->enemyKilled(nullptr);
    gc->level->enemyKilled(nullptr);
    for (int i = 0; i < 60; ++i) game.step(testing::kFrame);
  }
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 40 + 200 + 50 + 50);
  EXPECT_EQ(GC::getIntegerGameKeyValue("SelectedLevel"), 2);
  EXPECT_EQ(GC::getIntegerGameKeyValue("TotalLevelClear"), 3);
}

}  // namespace
}  // namespace kestrel
