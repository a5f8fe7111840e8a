/*
 * Tests the ads manager against a simulated ad SDK: interstitials, banner, consent and above all
 * who gets paid for a rewarded video. A test starts the manager with start, optionally with a
 * script of outcomes, moves time on with run, given in seconds, and then looks at the simulated
 * SDK, the handlers still subscribed or the profile. The waits matter, since loading, playing and
 * closing each take simulated time. The DoubleReward tests add a small HUD and game controller to
 * follow a reward through to the player's balance.
 */
#include "ads/ads_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "hud/ui_controller.h"
#include "menus/consent.h"
#include "mission/game_controller.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"
#include "tests/ads/simulated_ads.h"
#include "tests/support/ads_build.h"

namespace kestrel {
namespace {

class Ads : public ::testing::Test, protected test::SimulatedAds {
 protected:
  // The profile outlives a single test, so it is cleared here to keep balances and consent answers
  // from leaking into the next one.
  Ads() {
    Profile::reset();
    registerGameTypes();
  }
  // Placed in SetUp because a skip there keeps the test body from running.
  void SetUp() override { KESTREL_SKIP_WITHOUT_ADS_MANAGER(); }
};

TEST_F(Ads, OneManagerPerRuntimeAndInterstitialsOnlyWhenReady) {
  start();
  // Held as a Ref, which turns null once the object is destroyed; a raw pointer could not show
  // that the duplicate manager removed its object.
  engine::Ref<engine::GameObject> second = &rt.activeScene().createObject("Second");
  second->addComponent<AdsManager>();
  run(0.1f);
  EXPECT_EQ(AdsManager::current(rt), ads);
  EXPECT_FALSE(second) << "a second manager removes its whole object";
  // Asked for after only 0.1 s, before the first load can have finished, so the call must do
  // nothing.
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
  // The handlers capture these by reference, because each id is known only after its handler has
  // been added. By the time a video pays, both hold their real values.
  AdsManager::HandlerId first = 0, second = 0;
  first = ads->addRewardedVideoCallback([&](const engine::AdsPlacement& p) {
    calls.push_back("first " + p.placementName);
    // Removing a handler from inside its own call must not make the manager skip the next one,
    // which is why both calls are expected.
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

// Every outcome the SDK can give, through a request for one video: what it
// pays, whether a handler is left over, and that a second request afterwards
// is paid once, by its own video only.
TEST_F(Ads, EachRequestIsPaidOnceByItsOwnVideoWhateverTheOutcome) {
  for (const test::RewardOutcome& c : test::rewardOutcomes()) {
    SCOPED_TRACE(c.name);
    // Each outcome gets a fresh manager with its own script. The old one has to be gone at once,
    // since a second manager in the same runtime would remove itself.
    if (ads) rt.destroyImmediately(ads->gameObject());
    start(test::scriptFor(c));
    run(1);
    int first = 0, second = 0;
    // A request returns 0 when no video is on offer, so the comparison tells whether this outcome
    // should have accepted it.
    EXPECT_EQ(ads->requestRewardedVideo([&](const engine::AdsPlacement&) { ++first; }) != 0,
              c.offered);
    run(20);
    EXPECT_EQ(first, c.paid);
    EXPECT_EQ(ads->rewardedVideoCallbackCount(), 0) << "no handler waits for a later video";
    // The next video (the retry after no fill comes 10 s later) pays the next request alone.
    run(12);
    ASSERT_TRUE(ads->requestRewardedVideo([&](const engine::AdsPlacement&) { ++second; }));
    run(20);
    // The first count is checked again after the second video: a handler left over from the first
    // request would have been paid here too.
    EXPECT_EQ(first, c.paid);
    EXPECT_EQ(second, 1);
  }
}

// The player asks again as soon as the last video closed, inside its grace
// for a late reward: the new request waits for its own video.
TEST_F(Ads, ARequestRightAfterAPaidCloseIsPaidByItsOwnVideo) {
  // The test closes the first video itself with pressClose, so that the second request can be
  // timed exactly against that close.
  start({}, false);
  run(1);
  int grants = 0;
  auto pay = [&](const engine::AdsPlacement&) { ++grants; };
  ASSERT_TRUE(ads->requestRewardedVideo(pay));
  run(16);
  ASSERT_TRUE(sdk().pressClose());
  run(0.6f);
  ASSERT_TRUE(ads->requestRewardedVideo(pay));
  // Now 1.2 s after the close. The end of the first video's grace must clear only its own request;
  // the one handler still counted belongs to the second.
  run(0.6f);
  EXPECT_EQ(ads->rewardedVideoCallbackCount(), 1) << "the first close's grace left it alone";
  run(16);
  // Two videos, two grants. The second video is not closed here, so its reward does not depend on
  // the close.
  EXPECT_EQ(grants, 2);
}

TEST_F(Ads, NoManagerMeansNoVideoAndASecondRequestWaitsForTheFirst) {
  bool paid = false;
  // Without a manager the request is refused and its callback dropped, not kept for later: paid is
  // still false at the end, after a video has played.
  EXPECT_FALSE(
      AdsManager::requestRewardedVideo(rt, [&](const engine::AdsPlacement&) { paid = true; }));
  start();
  run(1);
  int grants = 0;
  ASSERT_TRUE(AdsManager::requestRewardedVideo(rt, [&](const engine::AdsPlacement&) { ++grants; }));
  EXPECT_FALSE(ads->requestRewardedVideo([&](const engine::AdsPlacement&) { ++grants; }))
      << "a second press while the video plays subscribes nothing";
  run(20);
  // One grant, not two, shows that the refused request left no handler behind.
  EXPECT_EQ(grants, 1);
  EXPECT_FALSE(paid);
}

TEST_F(Ads, AFailingHandlerDoesNotStopTheOthersAndAStrayRewardIsLogged) {
  start();
  run(1);
  std::vector<std::string> calls;
  // Subscribed first, so its exception comes before the other two handlers have had their turn.
  ads->addRewardedVideoCallback([&](const engine::AdsPlacement&) {
    calls.push_back("throws");
    throw std::runtime_error("broken");
  });
  AdsManager::HandlerId standing = ads->addRewardedVideoCallback(
      [&](const engine::AdsPlacement&) { calls.push_back("standing"); });
  ASSERT_TRUE(ads->requestRewardedVideo([&](const engine::AdsPlacement&) {
    calls.push_back("request");
    // Only the throwing and the standing handler are left in the count: the request's own handler
    // is already gone when its callback runs.
    EXPECT_EQ(ads->rewardedVideoCallbackCount(), 2) << "unsubscribed before it grants";
  }));
  engine::LogCapture log;
  run(20);
  EXPECT_EQ(calls, (std::vector<std::string>{"throws", "standing", "request"}));
  EXPECT_TRUE(log.contains("Reward not given"));
  ads->removeRewardedVideoCallback(standing);
  log.clear();
  ads->onRewardedVideoRewarded({"late", "Reward", 1});
  // Three calls came from the video and one from this direct reward, which makes 4. Throwing does
  // not unsubscribe a handler, so the first one is called again.
  EXPECT_EQ(calls.size(), 4u) << "only the failing standing handler is left";
}

TEST_F(Ads, InterstitialsAreLoadedAgainAfterAFailedShowAndTheBannerSitsOnTop) {
  engine::SimulatedAdsScript script;
  // Makes the show fail, so that the test can see whether the manager asks for a replacement.
  script.interstitialShows = {engine::InterstitialShow::Fail};
  start(script);
  run(2);
  ASSERT_TRUE(sdk().isInterstitialReady());
  ads->showInterstitial();
  run(0.2f);
  // Checked after 0.2 s, before a new interstitial can have loaded; the longer wait that follows
  // gives it time to arrive.
  EXPECT_FALSE(sdk().isInterstitialReady()) << "the failed show used it up";
  run(2);
  EXPECT_TRUE(sdk().isInterstitialReady()) << "a new one was asked for";
  EXPECT_TRUE(sdk().banner().loaded);
  EXPECT_EQ(sdk().banner().position, engine::BannerPosition::Top);
  ads->showBanner();
  EXPECT_TRUE(sdk().banner().visible);
  ads->hideBanner();
  EXPECT_FALSE(sdk().banner().visible);
}

TEST_F(Ads, OneLoaderOverlayGoesTwoRealSecondsAfterTheShowEvenWhilePaused) {
  rt.activeScene().createObject("Canvas").addComponent<engine::Canvas>();
  start();
  run(2);
  // Called twice in a row with no frame in between, so that the second call meets the loader of
  // the first.
  ads->showInterstitial();
  ads->showInterstitial();
  ASSERT_TRUE(ads->loaderObj);
  EXPECT_EQ(rt.findObjectsOfType<AdsManager>().size(), 1u);
  // Stops game time, so only a timer on real time can still remove the loader. The checks at 1.5 s
  // and 2.5 s lie on either side of its two seconds.
  rt.time().setTimeScale(0);
  run(1.5f);
  EXPECT_TRUE(ads->loaderObj);
  run(1);
  EXPECT_FALSE(ads->loaderObj);
}

TEST_F(Ads, TheConsentAnswerReachesTheSdkAndTheKeyIsNeverLogged) {
  // Capturing starts before the manager does, so lines logged during startup are searched for the
  // key as well.
  engine::LogCapture log;
  start();
  ads->AppKey = "secret-app-key-1234";
  run(0.1f);
  EXPECT_FALSE(sdk().consent()) << "no answer yet";
  // The menus' age check and permission prompt store the answer; it reaches the SDK.
  answerDataPermission(rt, true);
  run(0.1f);
  EXPECT_EQ(sdk().consent(), true);
  // The age answer comes after a yes to the data prompt and must override it, turning the SDK's
  // consent from true to false.
  answerAgeCheck(rt, true);
  run(0.1f);
  EXPECT_EQ(sdk().consent(), false) << "under 16 nobody may consent";
  ads->setConsent(true);
  EXPECT_EQ(sdk().consent(), true);
  EXPECT_EQ(GameConfiguration::getStringGameKeyValue("UserConsent"), "True");
  // Looks for the first part of the key only, so a line that shows it cut short or with its ending
  // masked fails too.
  for (const std::string& line : log.lines())
    EXPECT_EQ(line.find("secret-app-key"), std::string::npos) << line;
}

TEST_F(Ads, AStoredAnswerIsGivenBeforeTheSdkStarts) {
  // The answer exists before the manager does and does not change afterwards, so the SDK can get
  // it only from what was stored.
  setConsent(false);
  start();
  run(0.1f);
  EXPECT_TRUE(sdk().initialized());
  EXPECT_EQ(sdk().consent(), false);
}

// Adds the mission-end objects to the ads fixture. The scene owns them; the pointers here are only
// for the tests to reach them.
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
    // The mission earned 400 and the balance stands at 1400. Doubling adds the 400 once more to
    // each: 800 shown as the total and 1800 in the profile.
    hud->totalRewardEarned = 400;
    GameConfiguration::setIntegerGameKeyValue("Dollars", 1400);
  }
  UIController* hud = nullptr;
  GameController* gc = nullptr;
  engine::GameObject* popup = nullptr;
};

TEST_F(DoubleReward, WithoutAVideoOnlyThePopupShows) {
  engine::SimulatedAdsScript script;
  // The first load finds no video, and the retry comes only after 10 s, so none is ready when the
  // button is pressed one second in.
  script.rewardedLoads = {engine::AdFill::NoFill};
  start(script);
  build();
  run(1);
  gc->doubleRewardOnClick();
  EXPECT_TRUE(popup->activeSelf());
  EXPECT_EQ(ads->rewardedVideoCallbackCount(), 0);
}

TEST_F(DoubleReward, AWatchedVideoPaysTheRewardOnceMoreThroughItsOwnRequest) {
  start();
  build();
  hud->doubleRewardBtn = &rt.activeScene().createObject("Double").addComponent<engine::Button>();
  run(1);
  gc->doubleRewardOnClick();
  run(0.1f);
  EXPECT_FALSE(hud->doubleRewardBtn->interactable);
  // A second press while the video plays finds none ready: the popup, no second request,
  // and the button stays off.
  gc->doubleRewardOnClick();
  EXPECT_TRUE(popup->activeSelf());
  EXPECT_FALSE(hud->doubleRewardBtn->interactable);
  // Still one handler after the second press, so the video that is playing will pay once.
  EXPECT_EQ(ads->rewardedVideoCallbackCount(), 1);
  run(20);
  EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("Dollars"), 1800);
  EXPECT_EQ(hud->totalRewardEarned, 800);
  EXPECT_EQ(hud->totalRewardText->text, "800");
  EXPECT_EQ(ads->rewardedVideoCallbackCount(), 0);
  // A later video, asked for by someone else, pays no double reward again.
  ASSERT_TRUE(ads->requestRewardedVideo([](const engine::AdsPlacement&) {}));
  run(20);
  // A double-reward handler left subscribed would have raised this to 2200.
  EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("Dollars"), 1800);
}

TEST_F(DoubleReward, OtherRewardTypesChangeNothing) {
  start();
  build();
  // Calls the controller directly, without a video, to show that the type string decides:
  // "grenade" leaves 1400 untouched and "doubleReward" adds the 400.
  gc->onRewardVideoComplete(1, "grenade");
  EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("Dollars"), 1400);
  gc->onRewardVideoComplete(1, "doubleReward");
  EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("Dollars"), 1800);
}

}  // namespace
}  // namespace kestrel
