#pragma once
// An ads SDK with no network behind it. Every outcome comes from a script, so
// each path of the game's reward contract can be played and tested:
// fill or no fill, failed loads and shows, a video closed without a reward,
// a reward before or after the close.
//
// Deterministic: time advances only through pump(seconds), and events are
// delivered only inside pump(), in the order they happened. Events raised
// while pump() delivers (a handler asking for a load) wait for the next pump.
//
// Full-screen ads are overlays with a countdown and a close button; the window
// draws them from overlay(), and pressClose() is the close button.

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/ads_sdk.h"

namespace engine {

enum class AdFill { Fill, NoFill, LoadError };
enum class InterstitialShow { Succeed, Fail };
enum class RewardedShow {
  RewardBeforeClose,  // the video ends, pays, then the player closes it
  RewardAfterClose,   // the reward arrives after the close
  NoReward,           // the video plays and closes, but nothing is paid
  Fail,               // the video cannot be shown
};

// Outcome lists are used in order, one entry per request; once a list is used
// up, every later request gets the first enumerator (fill, success, reward
// before close). Times are seconds of real time, as pumped.
struct SimulatedAdsScript {
  std::vector<AdFill> interstitialLoads;
  std::vector<InterstitialShow> interstitialShows;
  std::vector<AdFill> bannerLoads;
  std::vector<AdFill> rewardedLoads;
  std::vector<RewardedShow> rewardedShows;

  float loadSeconds = 0.5f;               // from request to answer
  float rewardedRetrySeconds = 10.0f;     // after a rewarded load got nothing
  float interstitialCloseSeconds = 5.0f;  // countdown before close is active
  float videoSeconds = 15.0f;             // a rewarded video's length
  // Press close as soon as it is active: headless runs have nobody to press it.
  bool autoClose = false;
  // A banner click leaves the application instead of presenting a screen.
  bool bannerClickLeavesApplication = false;
  AdsPlacement reward = {"DefaultRewardedVideo", "Reward", 1};
};

struct SimulatedAdsScriptLoad {
  SimulatedAdsScript script;
  std::vector<std::string> errors;  // each names the file and the key
  bool ok() const { return errors.empty(); }
};

// JSON: the field names above as keys; outcomes as texts ("fill", "noFill",
// "loadError"; "succeed", "fail"; "rewardBeforeClose", "rewardAfterClose",
// "noReward", "fail"); reward as {"placementName", "rewardName", "rewardAmount"}.
SimulatedAdsScriptLoad parseSimulatedAdsScript(std::string_view json, std::string_view source);
SimulatedAdsScriptLoad loadSimulatedAdsScript(const std::filesystem::path& file);

enum class AdsOverlayKind { None, Interstitial, RewardedVideo, BannerScreen };

// What the window draws over the game while a full-screen ad is up.
struct AdsOverlay {
  AdsOverlayKind kind = AdsOverlayKind::None;
  std::string placement;     // interstitials shown with a placement
  float secondsLeft = 0.0f;  // countdown shown on the overlay
  bool closeActive = false;
};

struct BannerView {
  bool loaded = false;
  bool visible = false;  // on screen: loaded and shown
  BannerSize size = BannerSize::Standard;
  BannerPosition position = BannerPosition::Top;
};

class SimulatedAdsSdk final : public AdsSdk {
 public:
  explicit SimulatedAdsSdk(SimulatedAdsScript script = {});

  void initialize(std::string_view appKey) override;
  void setConsent(bool consent) override { consent_ = consent; }
  void loadInterstitial() override;
  bool isInterstitialReady() const override { return interstitial_ == Slot::Ready; }
  void loadBanner(BannerSize size, BannerPosition position) override;
  void showBanner() override;
  void hideBanner() override;
  bool isRewardedVideoAvailable() const override { return rewarded_ == Slot::Ready; }
  void showRewardedVideo() override;
  void addListener(AdsSdkListener& listener) override;
  void removeListener(AdsSdkListener& listener) override;

  // Advances the simulated clock by real (unscaled) seconds, then delivers the
  // events raised so far. Called once per frame by the main loop.
  void pump(float realSeconds);

  bool initialized() const { return initialized_; }
  // The consent last given; empty while none was.
  std::optional<bool> consent() const { return consent_; }
  AdsOverlay overlay() const { return overlay_; }
  BannerView banner() const;
  // The overlay's close button; does nothing while it is not active.
  // Returns whether an overlay closed.
  bool pressClose();
  // A tap on the showing interstitial, or on the visible banner.
  void clickInterstitial();
  void clickBanner();

 private:
  enum class Slot { Empty, Loading, Ready };
  enum class EventKind {
    InterstitialReady,
    InterstitialLoadFailed,
    InterstitialOpened,
    InterstitialShowSucceeded,
    InterstitialShowFailed,
    InterstitialClicked,
    InterstitialClosed,
    BannerLoaded,
    BannerLoadFailed,
    BannerClicked,
    BannerScreenPresented,
    BannerScreenDismissed,
    BannerLeftApplication,
    RewardedVideoOpened,
    RewardedVideoClosed,
    RewardedVideoAvailabilityChanged,
    RewardedVideoStarted,
    RewardedVideoEnded,
    RewardedVideoRewarded,
    RewardedVideoShowFailed,
  };
  struct Event {
    EventKind kind;
    AdsError error;
    bool available = false;
    AdsPlacement placement;
  };

  void showInterstitialAt(std::string_view placement) override;
  void raise(EventKind kind);
  void raise(EventKind kind, AdsErrorCode code, std::string message);
  void deliver(const Event& event, AdsSdkListener& listener) const;
  void startRewardedLoad();
  void finishLoad(Slot& slot, AdFill fill, EventKind ready, EventKind failed);
  void advanceOverlay(float seconds);

  SimulatedAdsScript script_;
  size_t nextInterstitialLoad_ = 0, nextInterstitialShow_ = 0, nextBannerLoad_ = 0,
         nextRewardedLoad_ = 0, nextRewardedShow_ = 0;
  bool initialized_ = false;
  std::optional<bool> consent_;

  Slot interstitial_ = Slot::Empty;
  float interstitialTimer_ = 0;
  Slot banner_ = Slot::Empty;
  float bannerTimer_ = 0;
  bool bannerShown_ = false;
  BannerSize bannerSize_ = BannerSize::Standard;
  BannerPosition bannerPosition_ = BannerPosition::Top;
  Slot rewarded_ = Slot::Empty;
  float rewardedTimer_ = 0;
  bool rewardedRetrying_ = false;  // the timer counts down to a new request

  AdsOverlay overlay_;
  RewardedShow videoOutcome_ = RewardedShow::RewardBeforeClose;
  bool videoEnded_ = false;

  std::deque<Event> queue_;
  std::vector<AdsSdkListener*> listeners_;
};

}  // namespace engine
