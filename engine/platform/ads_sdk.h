#pragma once
// The ads mediation SDK as the game sees it: interstitials, a banner and
// rewarded videos. The game's advertising manager talks only to this
// interface; SimulatedAdsSdk stands behind it when no ads network is reachable.
//
// Operations return at once. Their outcomes arrive later as events, always on
// the main loop, in the order they happened.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

enum class AdsErrorCode {
  NotInitialised,  // no successful initialize() yet
  NoFill,          // the network had no ad to give
  LoadFailed,      // the request itself failed
  NotReady,        // show asked with nothing loaded
  AlreadyShowing,  // show asked while another full-screen ad is up
  ShowFailed,      // a loaded ad could not be shown
};

struct AdsError {
  AdsErrorCode code = AdsErrorCode::LoadFailed;
  std::string message;
};

// What a rewarded video pays, as the SDK reports it with the reward.
struct AdsPlacement {
  std::string placementName;
  std::string rewardName;
  std::int32_t rewardAmount = 0;
};

enum class BannerSize { Standard };  // 320 x 50 points
enum class BannerPosition { Top, Bottom };

// Subscribe with AdsSdk::addListener; a listener removes itself before it is
// destroyed. Every handler does nothing unless overridden.
class AdsSdkListener {
 public:
  virtual ~AdsSdkListener() = default;

  virtual void onInterstitialReady() {}
  virtual void onInterstitialLoadFailed(const AdsError&) {}
  virtual void onInterstitialOpened() {}
  virtual void onInterstitialShowSucceeded() {}
  virtual void onInterstitialShowFailed(const AdsError&) {}
  virtual void onInterstitialClicked() {}
  virtual void onInterstitialClosed() {}

  virtual void onBannerLoaded() {}
  virtual void onBannerLoadFailed(const AdsError&) {}
  virtual void onBannerClicked() {}
  virtual void onBannerScreenPresented() {}
  virtual void onBannerScreenDismissed() {}
  virtual void onBannerLeftApplication() {}

  virtual void onRewardedVideoOpened() {}
  virtual void onRewardedVideoClosed() {}
  virtual void onRewardedVideoAvailabilityChanged(bool /*available*/) {}
  virtual void onRewardedVideoStarted() {}
  virtual void onRewardedVideoEnded() {}
  virtual void onRewardedVideoRewarded(const AdsPlacement&) {}
  virtual void onRewardedVideoShowFailed(const AdsError&) {}
};

class AdsSdk {
 public:
  virtual ~AdsSdk() = default;

  // Starts the SDK with the build's application key. Later calls do nothing.
  virtual void initialize(std::string_view appKey) = 0;

  // The player's answer to the advertising consent prompt: whether ads may be
  // personalised. Given before or after initialize; the latest answer holds.
  virtual void setConsent(bool consent) = 0;

  // Answered by onInterstitialReady or onInterstitialLoadFailed. A request
  // while one is pending joins it: one answer for both.
  virtual void loadInterstitial() = 0;
  virtual bool isInterstitialReady() const = 0;
  void showInterstitial() { showInterstitialAt({}); }
  void showInterstitial(std::string_view placement) { showInterstitialAt(placement); }

  virtual void loadBanner(BannerSize size, BannerPosition position) = 0;
  virtual void showBanner() = 0;
  virtual void hideBanner() = 0;

  // Rewarded videos load by themselves once the SDK is initialised;
  // onRewardedVideoAvailabilityChanged reports each change.
  virtual bool isRewardedVideoAvailable() const = 0;
  virtual void showRewardedVideo() = 0;

  // Adding twice is one subscription. Either may be called from a handler.
  virtual void addListener(AdsSdkListener& listener) = 0;
  virtual void removeListener(AdsSdkListener& listener) = 0;

 protected:
  // An empty placement means none was given.
  virtual void showInterstitialAt(std::string_view placement) = 0;
};

}  // namespace engine
