// The result screens on the clock: the mission-complete presentation, its
// payment and double reward, game over, the hostage screen and the grenade
// offer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "engine/platform/settings_store.h"
#include "profile/game_configuration.h"
#include "profile/globals.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/ads_build.h"
#include "tests/support/temp_dir.h"

namespace kestrel::hud_test {
namespace {

using GC = GameConfiguration;

// Plays a mission result on a HudFixture and reads the screen at set times after the win. A test
// calls build(), then win() once, then until() with rising times.
class Results : public HudFixture {
 protected:
  // Starts the presentation as a named routine, as a coroutine on the HUD. Its opening part runs
  // within this call: the tests below find the HUD hidden and the reward stored before another
  // frame is stepped.
  void win(MissionResult r) {
    hud->startRoutine(
        "showMissionCompleteUI",
        hud->showMissionCompleteUI(r.enemiesKilled, r.enemiesReward, r.headShots, r.headshotsReward,
                                   r.healthRemaining, r.healthBonusReward));
  }
  // std::stoi throws on a text that does not begin with a number, so this is for moments when the
  // total has been written.
  int shown() const { return std::stoi(hud->totalRewardText->text); }
  // Runs to `at` seconds after the win.
  void until(float at) {
    // Times are absolute and only the difference is run: until(1.9f) followed by until(2.1f) steps
    // 12 frames. A time earlier than the last steps nothing, yet still sets the clock back.
    run(at - clock_);
    clock_ = at;
  }
  // Counts only what until() runs. Seconds spent in run() before the win do not enter it, and
  // win() does not reset it.
  float clock_ = 0;
};

TEST_F(Results, AWinAtTheTopOfTheStoredRangeDoesNotWrap) {
  build();
  GC::setIntegerGameKeyValue("Dollars", INT32_MAX - 100);
  GC::setIntegerGameKeyValue("SelectedLevel", INT32_MAX);
  GC::setIntegerGameKeyValue("TotalLevelClear", 1);
  // The reward is 300 + 50 + 37 = 387 with room for only 100, so the sum stops at the maximum. The
  // level cannot advance either, and the unlock, which is normally one past the new level, rises
  // from 1 straight to the same maximum.
  win({3, 300, 1, 50, 75, 37});
  until(15);
  EXPECT_EQ(GC::getIntegerGameKeyValue("SelectedLevel"), INT32_MAX) << "not a progress reset";
  EXPECT_EQ(GC::getIntegerGameKeyValue("TotalLevelClear"), INT32_MAX);
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), INT32_MAX);
}

// 7 kills, 2 head shots, 75 health: 700, 100 and 37.
TEST_F(Results, MissionCompleteCountsUpPaysAdvancesThenOffersTheButtons) {
  build();
  GC::setIntegerGameKeyValue("Dollars", 500);
  GC::setIntegerGameKeyValue("SelectedLevel", 2);
  GC::setIntegerGameKeyValue("TotalLevelClear", 3);
  run(1.5f);  // the interstitial loads
  win({7, 700, 2, 100, 75, 37});
  EXPECT_FALSE(hud->hudParent->activeSelf());
  EXPECT_FALSE(hud->rewardedgrenade->activeSelf()) << "no grenade offer on a result screen";
  // Paid and unlocked as the mission is won; the panel only shows it.
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 500 + 837);
  // 700 + 100 + 37. The level moves from 2 to 3, and the unlock to one beyond it, 4.
  EXPECT_EQ(hud->totalRewardEarned, 837);
  EXPECT_EQ(GC::getIntegerGameKeyValue("SelectedLevel"), 3);
  EXPECT_EQ(GC::getIntegerGameKeyValue("TotalLevelClear"), 4);

  until(1.9f);
  // The checks come in pairs just before and just after a step, so each one brackets the moment:
  // the panel appears between 1.9 and 2.1 s.
  EXPECT_FALSE(hud->missionCompleteParent->activeSelf());
  until(2.1f);
  EXPECT_TRUE(hud->missionCompleteParent->activeSelf());
  EXPECT_EQ(hud->enemiesKilledVal->text, "7");
  EXPECT_EQ(hud->enemiesKilledBonus->text, "700");
  EXPECT_EQ(hud->headShotsVal->text, "2");
  EXPECT_EQ(hud->headShotsBonus->text, "100");
  EXPECT_EQ(hud->healthRemainingVal->text, "75%");
  EXPECT_EQ(hud->healthRemainingBonus->text, "37");
  EXPECT_FALSE(hud->levelClearHeading->activeSelf());

  until(4.1f);  // the heading drops in from 2.5 times its size
  EXPECT_TRUE(hud->levelClearHeading->activeSelf());
  EXPECT_FALSE(hud->totalRewardParent->activeSelf());
  until(4.6f);
  EXPECT_TRUE(hud->totalRewardParent->activeSelf());
  EXPECT_FALSE(hud->centerLine->activeSelf());
  until(5.1f);
  EXPECT_TRUE(hud->centerLine->activeSelf());
  until(5.5f);
  EXPECT_TRUE(hud->enemiesKilledRow->activeSelf());
  EXPECT_EQ(shown(), 0);

  // Kills count at 500 a second from 5.6 s: 700 at 7.0 s.
  until(6.3f);
  // 0.7 s into the count at 500 a second is 350. One frame adds about 8, so the tolerance of 20
  // allows a little over two frames of drift.
  EXPECT_NEAR(shown(), 350, 20);
  EXPECT_FALSE(hud->headShotsRow->activeSelf());
  until(7.1f);
  // 700 / 500 = 1.4 s of counting from 5.6 s ends at 7.0 s, and the total then stands still until
  // the head shots are added.
  EXPECT_EQ(shown(), 700);
  until(7.4f);
  EXPECT_TRUE(hud->headShotsRow->activeSelf());
  EXPECT_EQ(shown(), 700);
  until(7.6f);
  EXPECT_EQ(shown(), 800) << "head shots add in one step";
  until(7.9f);
  EXPECT_TRUE(hud->healthBonusRow->activeSelf());

  // Health counts at 100 a second from 8.0 s: 837 at 8.37 s.
  until(8.2f);
  // About 0.2 s into the health count, so near 820: strictly between the bounds shows that it
  // climbs rather than jumps.
  EXPECT_GT(shown(), 800);
  EXPECT_LT(shown(), 837);
  until(8.6f);
  EXPECT_EQ(shown(), 837);
  EXPECT_FALSE(hud->buttonParent->activeSelf());
  // The interstitial waits for the end of the presentation; it must not cover a count that is
  // still being shown.
  EXPECT_EQ(sdk().overlay().kind, engine::AdsOverlayKind::None);

  until(8.8f);
  // Without a manager the game shows no interstitial, and pays all the same.
  EXPECT_EQ(sdk().overlay().kind, AdsManager::builtIn() ? engine::AdsOverlayKind::Interstitial
                                                        : engine::AdsOverlayKind::None);
  EXPECT_TRUE(hud->buttonParent->activeSelf());
  EXPECT_TRUE(hud->doubleRewardBtn->interactable);
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 500 + 837) << "the count-up paid nothing more";
  EXPECT_EQ(GC::getIntegerGameKeyValue("SelectedLevel"), 3);

  // The double reward pays once, however often it is asked for.
  hud->doubleReward();
  hud->doubleReward();
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 500 + 2 * 837);
  EXPECT_EQ(hud->totalRewardText->text, "1674");
  EXPECT_FALSE(hud->doubleRewardBtn->interactable);
  // Runs on for some seconds to catch a payment that a routine might still make later.
  until(12);
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 500 + 2 * 837);
}

TEST_F(Results, EmptyCountsEndAtOnceAndAReplayLeavesTheFurthestUnlock) {
  build(false);
  GC::setIntegerGameKeyValue("SelectedLevel", 0);
  GC::setIntegerGameKeyValue("TotalLevelClear", 4);
  // One percent of health with a bonus of 0, so all three counts are empty. The new level is 1 and
  // would unlock 2, which is below the stored 4, so the stored value stands.
  win({0, 0, 0, 0, 1, 0});
  // 6.9 s of waits and no count-up at all.
  until(6.8f);
  // These are the fixed waits alone. In the seven-kill win above, 1.4 s of kills and 0.37 s of
  // health come on top, which puts its buttons at about 8.67 s.
  EXPECT_FALSE(hud->buttonParent->activeSelf());
  until(7.0f);
  EXPECT_TRUE(hud->buttonParent->activeSelf());
  EXPECT_EQ(hud->totalRewardText->text, "0");
  EXPECT_EQ(GC::getIntegerGameKeyValue("SelectedLevel"), 1);
  EXPECT_EQ(GC::getIntegerGameKeyValue("TotalLevelClear"), 4);
}

TEST_F(Results, APaidRewardAndItsUnlockSurviveAKillOfTheProcess) {
  test_support::TempDir dir;
  const auto file = dir / "profile.db";
  // The win is played in a child process so that it can be killed outright while this one lives on
  // to read the file.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The store is opened after the fork, so only the child holds the file while it plays.
    Profile::use(engine::SettingsStore::openFile(file));
    build(false);
    GC::setIntegerGameKeyValue("Dollars", 100);
    win({3, 300, 0, 0, 50, 25});
    // Stops at the first frame on which the reward counts as paid; the limit of 1000 frames, about
    // 17 s, keeps a win that never pays from hanging the test.
    for (int i = 0; i < 1000 && !hud->rewardPaid(); ++i) rt.step(kFrame);
    // SIGKILL cannot be caught, so no destructor or exit handler runs: only what had already been
    // handed to the file can be read back.
    raise(SIGKILL);  // no save, no close
    // Reached only if the signal could not be raised. _exit keeps the child from returning into
    // the test runner, and the parent then sees a normal exit and fails.
    _exit(1);
  }
  int status = 0;
  // Waiting for the child's end comes before opening the file, so there are never two processes
  // using it at once.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ran to its kill";
  engine::SettingsStore store = engine::SettingsStore::openFile(file);
  EXPECT_EQ(store.getInt("Dollars", 0), 100 + 325);
  EXPECT_EQ(store.getInt("SelectedLevel", 0), 1);
  EXPECT_EQ(store.getInt("TotalLevelClear", 0), 2);
}

TEST_F(Results, GameOverCountsFailuresModuloFourAndAsksForAnInterstitialLater) {
  build();
  run(1.5f);
  // Three game overs stay at 3, while the fourth wraps to 0. The counter is cleared before each
  // case because the same HUD serves both.
  for (const auto& [failures, after] : {std::pair{3, 3}, std::pair{4, 0}}) {
    Globals::levelsFailedOnTrot = 0;
    for (int i = 0; i < failures; ++i) hud->showGameOver();
    EXPECT_EQ(Globals::levelsFailedOnTrot, after) << failures << " game overs";
  }
  EXPECT_TRUE(hud->gameOverParent->activeSelf());
  EXPECT_FALSE(hud->hudParent->activeSelf());
  EXPECT_TRUE(hud->isCallPending("playVideoAd"));
  // No frame was stepped since the calls above, so the delay is measured from here: nothing at 1.0
  // s, and the interstitial by 1.2 s.
  run(1.0f);
  EXPECT_EQ(sdk().overlay().kind, engine::AdsOverlayKind::None);
  run(0.2f);
  EXPECT_EQ(sdk().overlay().kind, AdsManager::builtIn() ? engine::AdsOverlayKind::Interstitial
                                                        : engine::AdsOverlayKind::None);
  // The counter is global and outlives this fixture, so it is put back for the tests that follow.
  Globals::levelsFailedOnTrot = 0;
}

TEST_F(Results, HostageWinRaisesLevelsClearedOnlyUpward) {
  build(false);
  struct Case {
    int level, stored, expected;
  };
  // Level 4 is below the stored 6 and leaves it alone; level 7 is above it and replaces it.
  for (const Case c : {Case{4, 6, 6}, Case{7, 6, 7}}) {
    Globals::currentLevelNumber = c.level;
    GC::setIntegerGameKeyValue("LevelsCleared", c.stored);
    GC::setIntegerGameKeyValue("Dollars", 10);
    hud->showHostageLevelComplete();
    EXPECT_EQ(GC::getIntegerGameKeyValue("LevelsCleared"), c.expected);
    EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 10) << "no cash";
    EXPECT_TRUE(hud->hostageLevelCompleteParent->activeSelf());
    EXPECT_FALSE(hud->hudParent->activeSelf());
  }
  Globals::currentLevelNumber = 1;
}

TEST_F(Results, TheGrenadeOfferIsUpWhileAVideoIsReadyAndGrantsOneGrenadeAMission) {
  KESTREL_SKIP_WITHOUT_ADS_MANAGER();
  build();
  GC::setIntegerGameKeyValue("Grenades", 2);
  run(0.1f);
  EXPECT_FALSE(hud->rewardedgrenade->activeSelf()) << "no video loaded yet";
  run(1.5f);
  ASSERT_TRUE(hud->rewardedgrenade->activeSelf());
  hud->addGrenadeReward();
  hud->addGrenadeReward();
  // The second press finds a request already open and adds no callback.
  EXPECT_EQ(ads->rewardedVideoCallbackCount(), 1) << "one request however many presses";
  // Long enough for the video to finish and its reward to arrive. Two presses have then granted
  // one grenade, 2 to 3, and the callback is gone.
  run(20);
  EXPECT_EQ(GC::getIntegerGameKeyValue("Grenades"), 3);
  EXPECT_EQ(ads->rewardedVideoCallbackCount(), 0);
  hud->addGrenadeReward();
  run(20);
  EXPECT_EQ(GC::getIntegerGameKeyValue("Grenades"), 3);
  EXPECT_FALSE(hud->rewardedgrenade->activeSelf()) << "taken for this mission";
}

TEST_F(Results, AnOpenGrenadeRequestGoesWithTheHudAndNoManagerMeansNoOffer) {
  KESTREL_SKIP_WITHOUT_ADS_MANAGER();
  build();
  run(1.5f);
  hud->addGrenadeReward();
  EXPECT_EQ(ads->rewardedVideoCallbackCount(), 1);
  // A Ref turns false once its object is destroyed, so it can still be asked after root itself
  // must not be used.
  engine::Ref<engine::GameObject> gone = root;
  engine::destroy(root);
  run(0.1f);
  ASSERT_FALSE(gone);
  // The HUD takes its callback away as it goes; one left behind would report a reward to an object
  // that no longer exists.
  EXPECT_EQ(ads->rewardedVideoCallbackCount(), 0);

  Profile::reset();
  // A second runtime with no AdsManager in it. The offer starts out active, and a single step has
  // to hide it.
  engine::Runtime bare;
  engine::GameObject& offer = bare.activeScene().createObject("GrenadeOffer");
  bare.activeScene().createObject("Hud").addComponent<UIController>().rewardedgrenade = &offer;
  bare.step(1.0f / 60);
  EXPECT_FALSE(offer.activeSelf());
}

TEST_F(Results, NoGrenadeOfferOnAResultScreen) {
  build();
  run(1.5f);
  hud->showGameOver();
  // The video has had its 1.5 s to load, so it is the result screen that refuses the request.
  hud->addGrenadeReward();
  EXPECT_EQ(ads->rewardedVideoCallbackCount(), 0);
  Globals::levelsFailedOnTrot = 0;
}

}  // namespace
}  // namespace kestrel::hud_test
