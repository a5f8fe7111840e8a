// What the mission's buttons may do to a won mission's presentation.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kestrel
