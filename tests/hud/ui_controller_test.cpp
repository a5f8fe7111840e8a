#include "hud/ui_controller.h"

#include <gtest/gtest.h>

#include <string>

#include "app/game_types.h"
#include "engine/core/runtime.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "profile/game_configuration.h"
#include "profile/globals.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

using GC = GameConfiguration;
constexpr float kFrame = 1.0f / 60.0f;

class Hud : public ::testing::Test {
 protected:
  Hud() {
    Profile::reset();
    registerGameTypes();
    engine::Scene& s = rt.activeScene();
    engine::GameObject& root = s.createObject("Hud");
    hud = &root.addComponent<UIController>();
    auto text = [&](const char* name) {
      return &s.createObject(name, &root.transform()).addComponent<engine::Text>();
    };
    auto panel = [&](const char* name) {
      engine::GameObject* o = &s.createObject(name, &root.transform());
      o->setActive(false);
      return o;
    };
    hud->ammoText = text("Ammo");
    hud->ammoFillImage =
        &s.createObject("AmmoBar", &root.transform()).addComponent<engine::Image>();
    hud->enemyCount = text("Enemies");
    hud->totalRewardText = text("Total");
    hud->healthRemainingVal = text("Health");
    hud->hudParent = panel("HudPanel");
    hud->hudParent->setActive(true);
    hud->missionCompleteParent = panel("Complete");
    hud->buttonParent = panel("Buttons");
    hud->gameOverParent = panel("GameOver");
    hud->doubleRewardBtn =
        &s.createObject("Double", &root.transform()).addComponent<engine::Button>();
    hud->doubleRewardBtn->interactable = false;
  }

  void run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) rt.step(kFrame);
  }

  engine::Runtime rt;
  UIController* hud = nullptr;
};

TEST_F(Hud, AmmoReadOutAndBar) {
  struct Case {
    int left, total;
    const char* text;
    float fill;
  };
  const Case cases[] = {
      {30, 90, "30/90", 1.0f / 3}, {0, 0, "0/0", 0}, {5, 0, "5/0", 0}, {8, 8, "8/8", 1}};
  for (const Case& c : cases) {
    hud->updateAmmoInfo(c.left, c.total);
    EXPECT_EQ(hud->ammoText->text, c.text);
    EXPECT_FLOAT_EQ(hud->ammoFillImage->fillAmount(), c.fill) << c.text;
  }
  hud->updateEnemyCount(-3);
  EXPECT_EQ(hud->enemyCount->text, "0");
}

TEST_F(Hud, MissionCompletePaysOnceAdvancesTheMissionAndDoublesOnRequest) {
  struct Case {
    int cleared;  // stored "TotalLevelClear"
    int expectCleared;
  };
  for (const Case c : {Case{1, 4}, Case{9, 9}}) {
    Profile::reset();
    GC::setIntegerGameKeyValue("Dollars", 500);
    GC::setIntegerGameKeyValue("SelectedLevel", 2);
    GC::setIntegerGameKeyValue("TotalLevelClear", c.cleared);
    hud->hudParent->setActive(true);
    hud->missionCompleteParent->setActive(false);
    hud->startRoutine("showMissionCompleteUI", hud->showMissionCompleteUI(3, 300, 1, 50, 75, 37));
    EXPECT_FALSE(hud->hudParent->activeSelf());
    run(1.9f);
    EXPECT_FALSE(hud->missionCompleteParent->activeSelf());
    run(0.2f);
    EXPECT_TRUE(hud->missionCompleteParent->activeSelf());
    EXPECT_EQ(hud->healthRemainingVal->text, "75%");
    EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 500) << "not paid before the total shows";
    run(3);
    EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 500 + 387);
    EXPECT_EQ(hud->totalRewardText->text, "387");
    EXPECT_EQ(GC::getIntegerGameKeyValue("SelectedLevel"), 3);
    EXPECT_EQ(GC::getIntegerGameKeyValue("TotalLevelClear"), c.expectCleared);
    EXPECT_TRUE(hud->buttonParent->activeSelf());
    EXPECT_TRUE(hud->doubleRewardBtn->interactable);

    hud->doubleReward();
    EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 500 + 2 * 387);
    EXPECT_EQ(hud->totalRewardText->text, "774");
    EXPECT_FALSE(hud->doubleRewardBtn->interactable);
  }
}

TEST_F(Hud, AWinAtTheTopOfTheStoredRangeDoesNotWrap) {
  Profile::reset();
  GC::setIntegerGameKeyValue("Dollars", INT32_MAX - 100);
  GC::setIntegerGameKeyValue("SelectedLevel", INT32_MAX);
  GC::setIntegerGameKeyValue("TotalLevelClear", 1);
  hud->startRoutine("showMissionCompleteUI", hud->showMissionCompleteUI(3, 300, 1, 50, 75, 37));
  run(6);
  EXPECT_EQ(GC::getIntegerGameKeyValue("SelectedLevel"), INT32_MAX) << "not a progress reset";
  EXPECT_EQ(GC::getIntegerGameKeyValue("TotalLevelClear"), INT32_MAX);
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), INT32_MAX);
}

TEST_F(Hud, GameOverCountsFailuresModuloFour) {
  Globals::levelsFailedOnTrot = 2;
  hud->showGameOver();
  EXPECT_TRUE(hud->gameOverParent->activeSelf());
  EXPECT_FALSE(hud->hudParent->activeSelf());
  EXPECT_EQ(Globals::levelsFailedOnTrot, 3);
  EXPECT_TRUE(hud->isCallPending("playVideoAd"));
  hud->showGameOver();
  EXPECT_EQ(Globals::levelsFailedOnTrot, 0);
  run(1.2f);
  EXPECT_FALSE(hud->isCallPending("playVideoAd")) << "the interstitial was asked for";
  Globals::levelsFailedOnTrot = 0;
}

}  // namespace
}  // namespace kestrel
