#include "ads/ads_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_types.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "hud/ui_controller.h"
#include "mission/game_controller.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Ads : public ::testing::Test {
 protected:
  Ads() {
    Profile::reset();
    registerGameTypes();
  }

  // A fresh SDK with this script, then the manager.
  AdsManager& start(engine::SimulatedAdsScript script = {}) {
    script.autoClose = true;
    rt.system<engine::AdsSystem>().useScript(script);
    ads = &rt.activeScene().createObject("AdsManager").addComponent<AdsManager>();
    ads->AppKey = "test-key";
    return *ads;
  }
  void run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) rt.step(kFrame);
  }
  engine::SimulatedAdsSdk& sdk() { return rt.system<engine::AdsSystem>().simulated(); }

  engine::Runtime rt;
  AdsManager* ads = nullptr;
};

TEST_F(Ads, OneManagerPerRuntimeAndInterstitialsOnlyWhenReady) {
  start();
  engine::Ref<engine::GameObject> second = &rt.activeScene().createObject("Second");
  second->addComponent<AdsManager>();
  run(0.1f);
  EXPECT_EQ(AdsManager::current(rt), ads);
  EXPECT_FALSE(second) << "a second manager removes its whole object";
  ads->showInterstitial();
  EXPECT_EQ(sdk().overlay().kind, engine::AdsOverlayKind::None) << "nothing loaded yet";
  run(2);
  ASSERT_TRUE(sdk().isInterstitialReady()) << "loaded a second after start";
  ads->showInterstitial("onloading");
  run(0.1f);
  EXPECT_EQ(sdk().overlay().kind, engine::AdsOverlayKind::Interstitial);
  EXPECT_EQ(sdk().overlay().placement, "") << "only a scene switch passes the placement on";
}

TEST_F(Ads, RewardReachesEverySubscriberInOrderAndEachRemovesItself) {
  start();
  run(1);
  ASSERT_TRUE(ads->hasRewardedVideo());
  std::vector<std::string> calls;
  AdsManager::HandlerId first = 0, second = 0;
  first = ads->addRewardedVideoCallback([&](const engine::AdsPlacement& p) {
    calls.push_back("first " + p.placementName);
    ads->removeRewardedVideoCallback(first);
  });
  second = ads->addRewardedVideoCallback([&](const engine::AdsPlacement&) {
    calls.push_back("second");
    ads->removeRewardedVideoCallback(second);
  });
  ads->showRewardedAd();
  run(20);
  EXPECT_EQ(calls, (std::vector<std::string>{"first DefaultRewardedVideo", "second"}));
  EXPECT_EQ(ads->rewardedVideoCallbackCount(), 0);
}

class DoubleReward : public Ads {
 protected:
  void build() {
    engine::Scene& s = rt.activeScene();
    engine::GameObject& hudObject = s.createObject("Hud");
    hud = &hudObject.addComponent<UIController>();
    hud->totalRewardText = &s.createObject("Total").addComponent<engine::Text>();
    popup = &s.createObject("Popup");
    popup->setActive(false);
    gc = &s.createObject("GameController").addComponent<GameController>();
    gc->ui = hud;
    gc->genericPopup = popup;
    hud->totalRewardEarned = 400;
    GameConfiguration::setIntegerGameKeyValue("Dollars", 1400);
  }
  UIController* hud = nullptr;
  GameController* gc = nullptr;
  engine::GameObject* popup = nullptr;
};

TEST_F(DoubleReward, WithoutAVideoOnlyThePopupShows) {
  engine::SimulatedAdsScript script;
  script.rewardedLoads = {engine::AdFill::NoFill};
  start(script);
  build();
  run(1);
  gc->doubleRewardOnClick();
  EXPECT_TRUE(popup->activeSelf());
  EXPECT_EQ(ads->rewardedVideoCallbackCount(), 0);
}

TEST_F(DoubleReward, AWatchedVideoPaysTheRewardOnceMore) {
  start();
  build();
  run(1);
  gc->doubleRewardOnClick();
  run(0.1f);
  // A second press while the video plays finds none ready: the popup, no second reward.
  gc->doubleRewardOnClick();
  EXPECT_EQ(ads->rewardedVideoCallbackCount(), 1);
  run(20);
  EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("Dollars"), 1800);
  EXPECT_EQ(hud->totalRewardEarned, 800);
  EXPECT_EQ(hud->totalRewardText->text, "800");
  EXPECT_EQ(ads->rewardedVideoCallbackCount(), 0);
}

TEST_F(DoubleReward, OtherRewardTypesChangeNothing) {
  start();
  build();
  gc->onRewardVideoComplete(1, "grenade");
  EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("Dollars"), 1400);
  gc->onRewardVideoComplete(1, "doubleReward");
  EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("Dollars"), 1800);
}

}  // namespace
}  // namespace kestrel
