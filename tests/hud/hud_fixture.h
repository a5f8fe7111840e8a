/*
 * Assembles a HUD object by object in place of a loaded scene, so a test can call UIController
 * directly and read back the texts and panels it changed. The constructor resets the profile and
 * registers the game types; build() must run before root or hud is used, and it adds the ads
 * manager and its scripted SDK unless told not to. Time moves only when a test steps the runtime,
 * here through run(), so waits inside the HUD's routines end at repeatable frames.
 */
#pragma once
// A HUD built in code with every piece the result screens and the map use,
// on a runtime with a simulated ads SDK.
#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "app/game_types.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "hud/ui_controller.h"
#include "profile/profile.h"

namespace kestrel::hud_test {

constexpr float kFrame = 1.0f / 60.0f;

class HudFixture : public ::testing::Test {
 protected:
  HudFixture() {
    Profile::reset();
    registerGameTypes();
  }

  // With withAds false, ads stays null and no manager exists in the scene, so such a test must not
  // touch ads.
  void build(bool withAds = true) {
    if (withAds) {
      rt.system<engine::AdsSystem>().useScript({});
      ads = &rt.activeScene().createObject("AdsManager").addComponent<AdsManager>();
      ads->AppKey = "test-key";
    }
    engine::Scene& s = rt.activeScene();
    root = &s.createObject("Hud");
    hud = &root->addComponent<UIController>();
    auto text = [&](const char* name) {
      return &s.createObject(name, &root->transform()).addComponent<engine::Text>();
    };
    // Panels start hidden unless told otherwise, so a result panel found active later was switched
    // on by the HUD.
    auto panel = [&](const char* name, bool active = false) {
      engine::GameObject* o = &s.createObject(name, &root->transform());
      o->setActive(active);
      return o;
    };
    hud->ammoText = text("Ammo");
    hud->ammoFillImage =
        &s.createObject("AmmoBar", &root->transform()).addComponent<engine::Image>();
    hud->enemyCount = text("Enemies");
    hud->totalRewardText = text("Total");
    hud->enemiesKilledVal = text("KillsVal");
    hud->enemiesKilledBonus = text("KillsBonus");
    hud->headShotsVal = text("HeadVal");
    hud->headShotsBonus = text("HeadBonus");
    hud->healthRemainingVal = text("Health");
    hud->healthRemainingBonus = text("HealthBonus");
    hud->hudParent = panel("HudPanel", true);
    hud->missionCompleteParent = panel("Complete");
    hud->levelClearHeading = panel("Heading");
    hud->totalRewardParent = panel("TotalRow");
    hud->centerLine = panel("Line");
    hud->enemiesKilledRow = panel("KillsRow");
    hud->headShotsRow = panel("HeadRow");
    hud->healthBonusRow = panel("HealthRow");
    hud->buttonParent = panel("Buttons");
    hud->gameOverParent = panel("GameOver");
    hud->hostageLevelCompleteParent = panel("Hostages");
    hud->hintMenuParent = panel("HintMenu");
    hud->hintBtnObj = panel("HintBtn", true);
    hud->hintDetailObj = panel("HintDetail");
    hud->hintDetailText = text("HintText");
    hud->grenadeBtn = panel("Grenade", true);
    hud->flashbangBtn = panel("Flash", true);
    hud->flashBangInstructionPopup = panel("FlashHelp");
    hud->rewardedgrenade = panel("GrenadeOffer", true);
    hud->doubleRewardBtn =
        &s.createObject("Double", &root->transform()).addComponent<engine::Button>();
    // Starts disabled, so a test that finds it interactable knows the HUD enabled it.
    hud->doubleRewardBtn->interactable = false;
  }

  // Rounds to the nearest whole frame: 0.2 s gives 12. The added half keeps a quotient such as
  // 89.99 from being cut down to 89.
  void run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) rt.step(kFrame);
  }
  engine::SimulatedAdsSdk& sdk() { return rt.system<engine::AdsSystem>().simulated(); }

  engine::Runtime rt;
  // Borrowed from the runtime's scene: once a test destroys root, neither root nor hud may be
  // used.
  AdsManager* ads = nullptr;
  engine::GameObject* root = nullptr;
  UIController* hud = nullptr;
};

}  // namespace kestrel::hud_test
