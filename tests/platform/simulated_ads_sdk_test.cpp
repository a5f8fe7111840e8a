/*
 * Checks a simulated ads SDK by advancing its clock by hand and comparing the exact, ordered list
 * of events it reports. Requests such as a load or a show may change the SDK's state at once, but
 * their events wait in the SDK until a pump hands them to the listeners. Most tests script the
 * outcomes, pump for a while through a small fixture, and compare the text lines the recorder
 * gathered since the last take. Taking empties the record, so each comparison covers only its own
 * stretch of time. Later tests parse scripts from JSON and run the SDK inside the engine's
 * runtime, where frames do the pumping.
 */
#include "engine/platform/simulated_ads_sdk.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_system.h"
#include "tests/support/temp_dir.h"

using engine::AdFill;
using engine::AdsError;
using engine::AdsErrorCode;
using engine::AdsOverlayKind;
using engine::AdsPlacement;
using engine::BannerPosition;
using engine::BannerSize;
using engine::InterstitialShow;
using engine::RewardedShow;
using engine::SimulatedAdsScript;
using engine::SimulatedAdsSdk;

namespace {

using Events = std::vector<std::string>;

// Gives the part after the colon in failure lines such as "interstitialLoadFailed:noFill". The
// switch has no default, so a compiler that warns about unhandled enumerators can point at a code
// added later; until it is named here it reads as "?".
const char* codeName(AdsErrorCode code) {
  switch (code) {
    case AdsErrorCode::NotInitialised:
      return "notInitialised";
    case AdsErrorCode::NoFill:
      return "noFill";
    case AdsErrorCode::LoadFailed:
      return "loadFailed";
    case AdsErrorCode::NotReady:
      return "notReady";
    case AdsErrorCode::AlreadyShowing:
      return "alreadyShowing";
    case AdsErrorCode::ShowFailed:
      return "showFailed";
  }
  return "?";
}

// Every event as a short line, in arrival order; take() hands them over.
class Recorder : public engine::AdsSdkListener {
 public:
  // Exchanging with an empty list resets the record, so an event left untaken by one step shows up
  // in the next comparison.
  Events take() { return std::exchange(events_, {}); }

  void onInterstitialReady() override { add("interstitialReady"); }
  void onInterstitialLoadFailed(const AdsError& e) override { add("interstitialLoadFailed", e); }
  void onInterstitialOpened() override { add("interstitialOpened"); }
  void onInterstitialShowSucceeded() override { add("interstitialShowSucceeded"); }
  void onInterstitialShowFailed(const AdsError& e) override { add("interstitialShowFailed", e); }
  void onInterstitialClicked() override { add("interstitialClicked"); }
  void onInterstitialClosed() override { add("interstitialClosed"); }
  void onBannerLoaded() override { add("bannerLoaded"); }
  void onBannerLoadFailed(const AdsError& e) override { add("bannerLoadFailed", e); }
  void onBannerClicked() override { add("bannerClicked"); }
  void onBannerScreenPresented() override { add("bannerScreenPresented"); }
  void onBannerScreenDismissed() override { add("bannerScreenDismissed"); }
  void onBannerLeftApplication() override { add("bannerLeftApplication"); }
  void onRewardedVideoOpened() override { add("videoOpened"); }
  void onRewardedVideoClosed() override { add("videoClosed"); }
  // The flag is folded into the name, so gaining and losing a video read as different events in
  // the expected lists.
  void onRewardedVideoAvailabilityChanged(bool available) override {
    add(available ? "videoAvailable" : "videoUnavailable");
  }
  void onRewardedVideoStarted() override { add("videoStarted"); }
  void onRewardedVideoEnded() override { add("videoEnded"); }
  // All three reward fields go into the line, so one string comparison checks placement, name and
  // amount together.
  void onRewardedVideoRewarded(const AdsPlacement& p) override {
    add(fmt::format("videoRewarded:{}/{}/{}", p.placementName, p.rewardName, p.rewardAmount));
  }
  void onRewardedVideoShowFailed(const AdsError& e) override { add("videoShowFailed", e); }

 private:
  void add(std::string e) { events_.push_back(std::move(e)); }
  // Every failure event passes through here, so each test that provokes a failure also checks that
  // it carries a message. The text itself is not compared, only the code.
  void add(const char* name, const AdsError& e) {
    EXPECT_FALSE(e.message.empty());
    add(fmt::format("{}:{}", name, codeName(e.code)));
  }
  Events events_;
};

constexpr float kFrame = 0.02f;  // s

// An SDK with a recorder attached, initialised, its first video loaded and
// the availability event taken.
struct Fixture {
  // Only the listener is attached here. Each test calls initialize itself, so it can make requests
  // before that call and see the first video's events.
  explicit Fixture(SimulatedAdsScript script = {}) : sdk(withQuickLoads(std::move(script))) {
    sdk.addListener(recorder);
  }
  // Overrides the load time of whatever script is passed in, so a loadSeconds set by a test using
  // this fixture has no effect. A test that needs another value must build the SDK directly.
  static SimulatedAdsScript withQuickLoads(SimulatedAdsScript s) {
    s.loadSeconds = 0.1f;
    return s;
  }
  // Pumps whole frames for `seconds` and returns what arrived.
  Events run(float seconds) {
    // The small margin absorbs rounding in the summed time: run(0.1f) gives five pumps of 0.02 s,
    // not a sixth when the sum lands just under 0.1. For one frame, 0 is below 0.0199 and 0.02 is
    // not, so it pumps exactly once.
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) sdk.pump(kFrame);
    return recorder.take();
  }
  Events frame() { return run(kFrame); }

  SimulatedAdsSdk sdk;
  Recorder recorder;
};

// The line expected for a script that sets no reward of its own.
const std::string kReward = "videoRewarded:DefaultRewardedVideo/Reward/1";

}  // namespace

TEST(SimulatedAds, EventsArriveOnlyWhenPumped) {
  Fixture f;
  f.sdk.initialize("demo-app-key");
  f.sdk.loadInterstitial();
  f.sdk.showInterstitial();  // nothing ready yet
  // None of the three calls above may report from inside the call, not even the show that is bound
  // to fail.
  EXPECT_TRUE(f.recorder.take().empty());
  EXPECT_EQ(f.frame(), (Events{"interstitialShowFailed:notReady"}));
  // The frame above used 0.02 s of the 0.1 s load, and these five bring the total to 0.12 s, so
  // both loads finish within this run.
  EXPECT_EQ(f.run(0.1f), (Events{"interstitialReady", "videoAvailable"}));
  EXPECT_TRUE(f.sdk.isInterstitialReady());
}

TEST(SimulatedAds, InterstitialShownCountsDownThenCloses) {
  SimulatedAdsScript script;
  script.interstitialCloseSeconds = 5;
  Fixture f(script);
  f.sdk.initialize("demo-app-key");
  f.sdk.loadInterstitial();
  f.run(0.2f);
  f.sdk.showInterstitial("onloading");
  // The ad is used up by the call itself, before a pump has reported it as opened.
  EXPECT_FALSE(f.sdk.isInterstitialReady());
  EXPECT_EQ(f.frame(), (Events{"interstitialOpened", "interstitialShowSucceeded"}));

  auto overlay = f.sdk.overlay();
  EXPECT_EQ(overlay.kind, AdsOverlayKind::Interstitial);
  EXPECT_EQ(overlay.placement, "onloading");
  // The frame that delivered the opening events also counted against the timer, leaving 4.98 s of
  // the 5.
  EXPECT_NEAR(overlay.secondsLeft, 5 - kFrame, 1e-4);
  EXPECT_FALSE(overlay.closeActive);
  EXPECT_FALSE(f.sdk.pressClose());  // not yet

  f.sdk.clickInterstitial();
  // With the first frame this makes about 4.92 s, just short of the countdown. The 0.2 s run below
  // carries it past 5 s, so the two checks of closeActive sit on either side of the limit.
  EXPECT_EQ(f.run(4.9f), (Events{"interstitialClicked"}));
  EXPECT_FALSE(f.sdk.overlay().closeActive);
  f.run(0.2f);
  EXPECT_TRUE(f.sdk.overlay().closeActive);
  // The countdown stops at zero, although about 5.12 s have passed.
  EXPECT_EQ(f.sdk.overlay().secondsLeft, 0.0f);
  EXPECT_TRUE(f.sdk.pressClose());
  // The overlay goes away with the press, while the closed event still waits for the next pump.
  EXPECT_EQ(f.sdk.overlay().kind, AdsOverlayKind::None);
  EXPECT_EQ(f.frame(), (Events{"interstitialClosed"}));
}

TEST(SimulatedAds, InterstitialLoadAndShowFailuresFollowTheScript) {
  SimulatedAdsScript script;
  script.interstitialLoads = {AdFill::NoFill, AdFill::LoadError};  // then fill
  script.interstitialShows = {InterstitialShow::Fail};             // then succeed
  Fixture f(script);
  f.sdk.initialize("demo-app-key");
  // Lets the first video load and discards its event, which would otherwise mix with the
  // interstitial answers compared below.
  f.run(0.2f);

  const std::pair<const char*, Events> loads[] = {
      {"no fill", {"interstitialLoadFailed:noFill"}},
      {"load error", {"interstitialLoadFailed:loadFailed"}},
      {"fill", {"interstitialReady"}},
  };
  // Each load takes the next entry of the script. The third finds the list used up and fills, so
  // the order of this table must match the script.
  for (const auto& [name, expected] : loads) {
    SCOPED_TRACE(name);
    f.sdk.loadInterstitial();
    EXPECT_EQ(f.run(0.2f), expected);
  }
  f.sdk.showInterstitial();
  EXPECT_EQ(f.frame(), (Events{"interstitialShowFailed:showFailed"}));
  EXPECT_FALSE(f.sdk.isInterstitialReady()) << "a failed show uses the ad up";
  EXPECT_EQ(f.sdk.overlay().kind, AdsOverlayKind::None);
}

// The second scripted outcome is a no fill, which works as a tripwire: if a repeated load used up
// an entry of its own, a failure event would appear in one of the lists.
TEST(SimulatedAds, LoadWhilePendingGetsOneAnswerAndWhileReadyAnImmediateOne) {
  SimulatedAdsScript script;
  script.interstitialLoads = {AdFill::Fill, AdFill::NoFill};
  Fixture f(script);
  f.sdk.initialize("demo-app-key");
  f.sdk.loadInterstitial();
  f.frame();
  f.sdk.loadInterstitial();
  f.sdk.loadInterstitial();
  // Three load calls have been made by now, yet one ready event answers them all.
  EXPECT_EQ(f.run(0.2f), (Events{"interstitialReady", "videoAvailable"}));
  f.sdk.loadInterstitial();  // already ready: the scripted no fill is not used
  // One frame is shorter than the 0.1 s load time, so this answer cannot come from a new load.
  EXPECT_EQ(f.frame(), (Events{"interstitialReady"}));
  EXPECT_TRUE(f.sdk.isInterstitialReady());
}

TEST(SimulatedAds, RewardedVideoOutcomes) {
  // The three lists split the events at the points where the test acts: the show, the end of the
  // video and the press on close. The outcomes differ only in where the reward falls, or whether
  // it comes at all.
  struct Case {
    RewardedShow outcome;
    Events atShow, atEnd, atClose;
  };
  const Case cases[] = {
      {RewardedShow::RewardBeforeClose,
       {"videoOpened", "videoUnavailable", "videoStarted"},
       {"videoEnded", kReward},
       {"videoClosed"}},
      {RewardedShow::RewardAfterClose,
       {"videoOpened", "videoUnavailable", "videoStarted"},
       {"videoEnded"},
       {"videoClosed", kReward}},
      {RewardedShow::NoReward,
       {"videoOpened", "videoUnavailable", "videoStarted"},
       {"videoEnded"},
       {"videoClosed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    SimulatedAdsScript script;
    script.rewardedShows = {c.outcome};
    script.videoSeconds = 15;
    Fixture f(script);
    f.sdk.initialize("demo-app-key");
    EXPECT_EQ(f.run(0.2f), (Events{"videoAvailable"}));
    // A failure here leaves the whole test, so the remaining outcomes are not tried either.
    ASSERT_TRUE(f.sdk.isRewardedVideoAvailable());

    f.sdk.showRewardedVideo();
    EXPECT_EQ(f.frame(), c.atShow);
    EXPECT_EQ(f.sdk.overlay().kind, AdsOverlayKind::RewardedVideo);
    EXPECT_FALSE(f.sdk.isRewardedVideoAvailable());
    // The clock stands at about 14.92 s of the 15 s video after this run, and the next 0.2 s
    // carries it past the end.
    EXPECT_TRUE(f.run(14.9f).empty());
    EXPECT_FALSE(f.sdk.pressClose()) << "no close before the video ends";
    EXPECT_EQ(f.run(0.2f), c.atEnd);
    EXPECT_TRUE(f.sdk.overlay().closeActive);
    EXPECT_TRUE(f.run(3.0f).empty()) << "the overlay waits for the player";
    EXPECT_TRUE(f.sdk.pressClose());
    EXPECT_EQ(f.frame(), c.atClose);
    // No availability event came while the overlay was up, so the next load runs only once the ad
    // is closed. It takes 0.1 s and fits in this run.
    EXPECT_EQ(f.run(0.2f), (Events{"videoAvailable"})) << "the next video loads by itself";
  }
}

TEST(SimulatedAds, RewardedVideoShowFailureUsesItUpAndReloads) {
  SimulatedAdsScript script;
  script.rewardedShows = {RewardedShow::Fail};
  Fixture f(script);
  f.sdk.initialize("demo-app-key");
  f.run(0.2f);
  f.sdk.showRewardedVideo();
  // The failure is reported before the loss of availability, and a failed show produces no opened
  // or closed event.
  EXPECT_EQ(f.frame(), (Events{"videoShowFailed:showFailed", "videoUnavailable"}));
  EXPECT_EQ(f.sdk.overlay().kind, AdsOverlayKind::None);
  EXPECT_EQ(f.run(0.2f), (Events{"videoAvailable"}));
  f.sdk.showRewardedVideo();  // the script is used up: this one plays
  EXPECT_EQ(f.frame(), (Events{"videoOpened", "videoUnavailable", "videoStarted"}));
}

TEST(SimulatedAds, RewardedNoFillStaysQuietAndRetriesLater) {
  SimulatedAdsScript script;
  script.rewardedLoads = {AdFill::NoFill, AdFill::LoadError};
  script.rewardedRetrySeconds = 10;
  Fixture f(script);
  f.sdk.initialize("demo-app-key");
  // A failed video load raises no event, unlike a failed interstitial load. The first attempt ends
  // after about 0.1 s and the next waits 10 s, so the retry has not yet happened when this run
  // stops.
  EXPECT_TRUE(f.run(10.0f).empty());
  EXPECT_FALSE(f.sdk.isRewardedVideoAvailable());
  f.sdk.showRewardedVideo();
  EXPECT_EQ(f.frame(), (Events{"videoShowFailed:notReady"}));
  EXPECT_TRUE(f.run(10.0f).empty());  // second try fails too
  // The clock goes from about 20.02 s to 20.52 s here. The third attempt falls in that window and,
  // with the script used up, fills.
  EXPECT_EQ(f.run(0.5f), (Events{"videoAvailable"}));
}

TEST(SimulatedAds, BannerLoadsShowsHidesAndReportsClicks) {
  struct Case {
    bool leaves;
    Events atClick, atClose;
  };
  const Case cases[] = {
      {false, {"bannerClicked", "bannerScreenPresented"}, {"bannerScreenDismissed"}},
      {true, {"bannerClicked", "bannerLeftApplication"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaves);
    SimulatedAdsScript script;
    // Keeps the video from becoming available, so the lists below hold banner events only.
    script.rewardedLoads = {AdFill::NoFill};
    script.bannerLoads = {AdFill::NoFill};
    script.bannerClickLeavesApplication = c.leaves;
    Fixture f(script);
    f.sdk.initialize("demo-app-key");
    f.sdk.loadBanner(BannerSize::Standard, BannerPosition::Top);
    EXPECT_EQ(f.run(0.2f), (Events{"bannerLoadFailed:noFill"}));
    // Asking to show a banner that failed to load displays nothing, but the wish is remembered and
    // takes effect when the later load succeeds.
    f.sdk.showBanner();
    EXPECT_FALSE(f.sdk.banner().visible);
    f.sdk.loadBanner(BannerSize::Standard, BannerPosition::Top);
    EXPECT_EQ(f.run(0.2f), (Events{"bannerLoaded"}));
    EXPECT_TRUE(f.sdk.banner().visible) << "shown before it loaded, visible once loaded";
    EXPECT_EQ(f.sdk.banner().position, BannerPosition::Top);
    f.sdk.hideBanner();
    f.sdk.clickBanner();  // hidden: not clickable
    EXPECT_TRUE(f.frame().empty());
    f.sdk.showBanner();
    f.sdk.clickBanner();
    EXPECT_EQ(f.frame(), c.atClick);
    // A click that presents a screen leaves something to close, so the press returns true. One
    // that leaves the application opens no screen, and the press returns false with no event after
    // it.
    EXPECT_EQ(f.sdk.pressClose(), !c.leaves);
    EXPECT_EQ(f.frame(), c.atClose);
  }
}

TEST(SimulatedAds, InitialisationIsNeededOnceAndIsIdempotent) {
  Fixture f;
  f.sdk.loadInterstitial();
  f.sdk.loadBanner(BannerSize::Standard, BannerPosition::Bottom);
  f.sdk.showRewardedVideo();
  // Requests made before initialisation are not dropped: each gets its own failure, delivered in
  // call order on the next pump.
  EXPECT_EQ(f.frame(),
            (Events{"interstitialLoadFailed:notInitialised", "bannerLoadFailed:notInitialised",
                    "videoShowFailed:notInitialised"}));
  {
    // The capture lives in its own block, so it covers just the call with the empty key. That call
    // must leave the SDK uninitialised and log one matching line, and it must not stop the valid
    // key below from working.
    engine::LogCapture log;
    f.sdk.initialize("");
    EXPECT_FALSE(f.sdk.initialized());
    EXPECT_EQ(log.count("application key"), 1u);
  }
  f.sdk.initialize("demo-app-key");
  f.sdk.initialize("demo-app-key");
  f.sdk.initialize("other-key");
  EXPECT_TRUE(f.sdk.initialized());
  // One second is ten times the load time, so a second load started by the repeated calls would
  // have time to show.
  EXPECT_EQ(f.run(1.0f), (Events{"videoAvailable"})) << "one video load, not three";
}

TEST(SimulatedAds, ShowingTwoAdsAtOnceIsRefused) {
  Fixture f;
  f.sdk.initialize("demo-app-key");
  f.sdk.loadInterstitial();
  f.run(0.2f);
  f.sdk.showRewardedVideo();
  // No pump separates the two shows, so the refusal depends on the video counting as showing from
  // the call, not from its opened event.
  f.sdk.showInterstitial();
  EXPECT_EQ(f.frame(), (Events{"videoOpened", "videoUnavailable", "videoStarted",
                               "interstitialShowFailed:alreadyShowing"}));
  EXPECT_TRUE(f.sdk.isInterstitialReady()) << "a refused show keeps the ad";
}

TEST(SimulatedAds, AutoCloseFinishesAdsWithNobodyAtTheScreen) {
  SimulatedAdsScript script;
  script.autoClose = true;
  script.rewardedShows = {RewardedShow::RewardAfterClose};
  script.videoSeconds = 1;
  Fixture f(script);
  f.sdk.initialize("demo-app-key");
  f.run(0.2f);
  f.sdk.showRewardedVideo();
  f.frame();
  // One pass delivers the end, the close and the late reward without a press. The video finishes
  // only about 0.02 s before the run stops, too little for the 0.1 s reload, so no availability
  // event follows.
  EXPECT_EQ(f.run(1.0f), (Events{"videoEnded", "videoClosed", kReward}));
  EXPECT_EQ(f.sdk.overlay().kind, AdsOverlayKind::None);
}

TEST(SimulatedAds, HandlersMayUnsubscribeAndRequestDuringDelivery) {
  // The first listener drops the second on the first event, then asks for an
  // interstitial: the answer comes on a later pump, not inside this one.
  struct Dropper : engine::AdsSdkListener {
    SimulatedAdsSdk* sdk = nullptr;
    engine::AdsSdkListener* other = nullptr;
    Events seen;
    // The listener removes and adds itself while the SDK is delivering to it, which must neither
    // break the delivery nor hand it the same event again. The flag is ignored, so an unavailable
    // event would also be noted as available.
    void onRewardedVideoAvailabilityChanged(bool) override {
      seen.push_back("videoAvailable");
      sdk->removeListener(*other);
      sdk->removeListener(*this);
      sdk->addListener(*this);
      sdk->loadInterstitial();
    }
    void onInterstitialReady() override { seen.push_back("interstitialReady"); }
  };
  SimulatedAdsScript script;
  // With no load time, only the rule that requests made in a handler wait for a later pump can
  // delay the answer. The fixture would force 0.1 s, so this test builds its own SDK.
  script.loadSeconds = 0;
  SimulatedAdsSdk sdk(script);
  Dropper dropper;
  Recorder dropped;
  dropper.sdk = &sdk;
  dropper.other = &dropped;
  sdk.addListener(dropper);
  sdk.addListener(dropped);
  // Registers the same listener a second time, yet the single entry expected below shows that it
  // hears the event once.
  sdk.addListener(dropper);
  sdk.initialize("demo-app-key");
  sdk.pump(kFrame);
  EXPECT_EQ(dropper.seen, (Events{"videoAvailable"}));
  // The second listener was removed while the event was on its way, and it must not receive it any
  // more.
  EXPECT_TRUE(dropped.take().empty());
  sdk.pump(kFrame);
  EXPECT_EQ(dropper.seen, (Events{"videoAvailable", "interstitialReady"}));
}

TEST(SimulatedAds, ApplicationKeyIsNeverLogged) {
  const std::string key = "demo-app-key-7f3a";
  // Created before the fixture, so lines logged while the SDK is being built are searched too.
  engine::LogCapture log;
  SimulatedAdsScript script;
  script.interstitialLoads = {AdFill::NoFill, AdFill::LoadError};
  script.rewardedShows = {RewardedShow::Fail};
  Fixture f(script);
  f.sdk.showInterstitial("x");
  f.sdk.initialize(key);
  f.sdk.initialize(key);
  f.sdk.initialize("another-key");
  // Goes through the no fill, the load error and then a fill, so the failure paths get their
  // chance to log.
  for (int i = 0; i < 3; ++i) {
    f.sdk.loadInterstitial();
    f.run(0.2f);
  }
  f.sdk.showRewardedVideo();
  f.run(1.0f);
  // Looks for the tail of the key instead of the whole, which also catches a line that prints only
  // its last part.
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("key-7f3a"), std::string::npos) << line;
}

TEST(SimulatedAdsScriptFile, ReadsEveryFieldAndNamesBadKeys) {
  test_support::TempDir dir;
  const auto file = dir / "ads.json";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before it is read.
  std::ofstream(file) << R"({
    "interstitialLoads": ["noFill", "fill", "loadError"],
    "interstitialShows": ["fail"],
    "bannerLoads": ["loadError"],
    "rewardedLoads": ["noFill"],
    "rewardedShows": ["rewardAfterClose", "noReward", "fail", "rewardBeforeClose"],
    "loadSeconds": 0, "rewardedRetrySeconds": 3, "interstitialCloseSeconds": 2.5,
    "videoSeconds": 8, "autoClose": true, "bannerClickLeavesApplication": true,
    "reward": {"placementName": "DoubleReward", "rewardName": "Cash", "rewardAmount": 2}
  })";
  const auto load = engine::loadSimulatedAdsScript(file);
  // The streamed message is evaluated only when the assertion fails, so front() is not called on
  // the empty list of a good load.
  ASSERT_TRUE(load.ok()) << load.errors.front();
  const SimulatedAdsScript& s = load.script;
  EXPECT_EQ(s.interstitialLoads,
            (std::vector<AdFill>{AdFill::NoFill, AdFill::Fill, AdFill::LoadError}));
  EXPECT_EQ(s.interstitialShows, (std::vector<InterstitialShow>{InterstitialShow::Fail}));
  EXPECT_EQ(s.bannerLoads, (std::vector<AdFill>{AdFill::LoadError}));
  EXPECT_EQ(s.rewardedLoads, (std::vector<AdFill>{AdFill::NoFill}));
  EXPECT_EQ(s.rewardedShows,
            (std::vector<RewardedShow>{RewardedShow::RewardAfterClose, RewardedShow::NoReward,
                                       RewardedShow::Fail, RewardedShow::RewardBeforeClose}));
  EXPECT_EQ(s.loadSeconds, 0.0f);
  EXPECT_EQ(s.rewardedRetrySeconds, 3.0f);
  EXPECT_EQ(s.interstitialCloseSeconds, 2.5f);
  EXPECT_EQ(s.videoSeconds, 8.0f);
  EXPECT_TRUE(s.autoClose);
  EXPECT_TRUE(s.bannerClickLeavesApplication);
  EXPECT_EQ(s.reward.placementName, "DoubleReward");
  EXPECT_EQ(s.reward.rewardName, "Cash");
  EXPECT_EQ(s.reward.rewardAmount, 2);

  // Each text has one fault, paired with the key the error must name; nested keys are written with
  // a dot. The faults are an unknown outcome, a string in place of a list, a negative time, a
  // number for a flag, an amount of 2 to the power 32, which would wrap to 0 in 32 bits, and two
  // unknown keys.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"interstitialLoads": ["full"]})", "interstitialLoads"},
      {R"({"rewardedShows": "fail"})", "rewardedShows"},
      {R"({"videoSeconds": -1})", "videoSeconds"},
      {R"({"autoClose": 1})", "autoClose"},
      {R"({"reward": {"rewardAmount": 4294967296}})", "reward.rewardAmount"},
      {R"({"reward": {"amount": 1}})", "reward.amount"},
      {R"({"loadSecond": 1})", "loadSecond"},
  };
  for (const auto& [text, key] : bad) {
    SCOPED_TRACE(text);
    const auto r = engine::parseSimulatedAdsScript(text, "ads.json");
    ASSERT_EQ(r.errors.size(), 1u);
    // A reverse search limited to position 0 is a prefix test: it yields 0 only when the message
    // starts with the source name and the quoted key.
    EXPECT_EQ(r.errors[0].rfind("ads.json: key \"" + std::string(key) + "\"", 0), 0u)
        << r.errors[0];
  }
  EXPECT_FALSE(engine::parseSimulatedAdsScript("{", "ads.json").ok());
}

TEST(AdsSystem, RuntimeFramesDeliverEventsInRealTimeEvenWhenPaused) {
  engine::Runtime runtime;  // headless
  auto& ads = runtime.system<engine::AdsSystem>();
  SimulatedAdsScript script;
  script.loadSeconds = 0.1f;
  script.videoSeconds = 1;
  // A headless runtime otherwise closes finished ads by itself, as the next test shows, and the
  // press on close below would find nothing to close.
  script.autoClose = false;
  ads.useScript(script);
  Recorder recorder;
  ads.sdk().addListener(recorder);
  ads.sdk().initialize("demo-app-key");
  EXPECT_TRUE(recorder.take().empty()) << "nothing before a frame runs";

  runtime.time().setTimeScale(0);  // a paused game still plays its ads
  for (int i = 0; i < 10; ++i) runtime.step(kFrame);
  EXPECT_EQ(recorder.take(), (Events{"videoAvailable"}));
  ads.sdk().showRewardedVideo();
  // Sixty frames make 1.2 s, past the 1 s video. With the time scale at 0, scaled time would never
  // get there.
  for (int i = 0; i < 60; ++i) runtime.step(kFrame);
  EXPECT_EQ(recorder.take(),
            (Events{"videoOpened", "videoUnavailable", "videoStarted", "videoEnded", kReward}));
  EXPECT_TRUE(ads.simulated().pressClose());
  runtime.step(kFrame);
  EXPECT_EQ(recorder.take(), (Events{"videoClosed"}));
  // The recorder is declared after the runtime and so is destroyed first; it is taken off the list
  // while both still exist.
  ads.sdk().removeListener(recorder);
}

TEST(AdsSystem, HeadlessRuntimeClosesFinishedAdsByItself) {
  engine::Runtime runtime;
  auto& ads = runtime.system<engine::AdsSystem>();
  Recorder recorder;
  ads.sdk().addListener(recorder);
  ads.sdk().initialize("demo-app-key");
  ads.sdk().loadInterstitial();
  // One second of frames gives the interstitial time to load, since this test keeps the runtime's
  // own script.
  for (int i = 0; i < 50; ++i) runtime.step(kFrame);
  ads.sdk().showInterstitial();
  for (int i = 0; i < 300; ++i) runtime.step(kFrame);  // past the 5 s countdown
  EXPECT_EQ(ads.simulated().overlay().kind, AdsOverlayKind::None);
  const Events events = recorder.take();
  // Stops here on an empty list, because back() on an empty vector is undefined. Only the last
  // event is compared, so video events earlier in the list do not matter.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "interstitialClosed");
  ads.sdk().removeListener(recorder);
}
