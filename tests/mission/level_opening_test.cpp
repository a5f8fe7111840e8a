// The first seconds of each shipped mission: a player who taps START and then does nothing
// yet is never shot. Whoever can see the start point turns a choice of fight into an ambush.
#include <gtest/gtest.h>

#include <string>

#include "hud/ui_controller.h"
#include "player/body/fps_player.h"
#include "tests/mission/shipped_levels.h"

namespace kestrel {
namespace {

using testing::ShippedLevels;

constexpr int kStartTappedAt = 300;  // frame, as the script says
constexpr int kQuietFrames = 5 * 60;

class LevelOpening : public ::testing::TestWithParam<int>, protected ShippedLevels {};

TEST_P(LevelOpening, APlayerStandingStillAtTheStartIsUnhurtFiveSecondsIn) {
  ASSERT_TRUE(start(GetParam()));
  play("stand_still.input");
  frames(kStartTappedAt + 2);
  UIController& hud = *UIController::current(rt);
  ASSERT_TRUE(hud.hudParent && hud.hudParent->activeInHierarchy()) << "START began the mission";
  FPSPlayer& player = *gc()._fpsPlayer;
  const float atStart = player.hitPoints;
  EXPECT_GE(atStart, 100.0f) << "full health at START";

  frames(kQuietFrames);
  EXPECT_EQ(player.hitPoints, atStart) << "shot before moving, at " << level().gameObject().name();
  EXPECT_EQ(gc().outcome(), GameController::Outcome::None);
}

INSTANTIATE_TEST_SUITE_P(EveryMission, LevelOpening, ::testing::Range(1, testing::kMissions + 1),
                         [](const ::testing::TestParamInfo<int>& mission) {
                           return "Mission" + std::to_string(mission.param);
                         });

}  // namespace
}  // namespace kestrel
