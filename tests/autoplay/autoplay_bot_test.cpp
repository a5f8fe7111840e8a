// The bot on the shipped Gameplay scene, in process.
#include <gtest/gtest.h>

#include "app/game_types.h"
#include "autoplay/autoplay_run.h"
#include "engine/core/data_path.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

AutoplayResult play(int mission, float timeLimit, const char* setKey = nullptr) {
  Profile::reset();
  registerGameTypes();
  GameConfiguration::checkForDefaultValues();
  if (setKey) GameConfiguration::setIntegerGameKeyValue(setKey, 1);
  engine::Runtime rt;
  rt.system<engine::UISystem>();
  auto& scenes = rt.system<engine::SceneManager>();
  EXPECT_TRUE(scenes.loadBuildList(engine::dataPath("build.json")));
  return playMission(rt, mission, timeLimit);
}

TEST(AutoplayBot, WinsTheRooftopAndPlaysItAgainTheSameWay) {
  const AutoplayResult first = play(3, 150);
  ASSERT_EQ(first.error, "");
  EXPECT_TRUE(first.won) << describeResult(3, first);
  EXPECT_GT(first.kills, 0);
  EXPECT_GE(first.shotsFired, first.kills) << "every kill took at least one shot";
  EXPECT_GT(first.health, 0);

  // The same seed and the same bot give the same game, to the frame.
  const AutoplayResult again = play(3, 150);
  EXPECT_EQ(again.gameSeconds, first.gameSeconds);
  EXPECT_EQ(again.kills, first.kills);
  EXPECT_EQ(again.shotsFired, first.shotsFired);
  EXPECT_EQ(again.health, first.health);
}

// A player who lost the warehouse once is shown the flash-bang's lesson over the HUD there:
// the bot puts it away and plays on, as in the back-to-back run after a loss.
TEST(AutoplayBot, ReadsTheFlashBangLessonAndWinsTheWarehouse) {
  float limit = 0;
  ASSERT_EQ(missionTimeLimit(5, limit), "");
  const AutoplayResult r = play(5, limit, "isLevel5FailedOnce");
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.won) << describeResult(5, r);
  EXPECT_GT(r.shotsFired, 0);
}

TEST(AutoplayBot, AMissionNotWonInTimeIsLost) {
  const AutoplayResult r = play(1, 2.0f);
  ASSERT_EQ(r.error, "");
  EXPECT_FALSE(r.won);
  EXPECT_TRUE(r.timedOut);
  EXPECT_NEAR(r.gameSeconds, 2.0f, 0.05f);
  EXPECT_EQ(describeResult(1, r).rfind("mission 1: lost (out of time) in 2.0 s, kills ", 0), 0u)
      << describeResult(1, r);
}

}  // namespace
}  // namespace kestrel
