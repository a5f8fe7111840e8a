#pragma once
// The game's one contact with the ads SDK: one interstitial kept loaded and
// shown on request behind a short loader overlay, the banner at the top,
// rewarded videos whose reward goes to whoever asked for the video, and the
// player's consent answer passed on to the SDK.
//
// Two ways to be paid for a video:
// - requestRewardedVideo: the handler belongs to that one video. It is
//   removed before it runs, and dropped when the video fails to show or
//   closes without a reward, so it can never be paid by a later video; the
//   caller hears of the drop through its unpaid handler.
// - addRewardedVideoCallback: a standing subscription, run for every reward
//   until its owner removes it.
// A handler that fails does not keep the others from being paid.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/platform/ads_sdk.h"

namespace kestrel {

class AdsManager : public engine::Component, public engine::AdsSdkListener {
  KESTREL_COMPONENT(AdsManager)

 public:
  using RewardHandler = std::function<void(const engine::AdsPlacement&)>;
  using UnpaidHandler = std::function<void()>;
  using HandlerId = std::uint64_t;
  static constexpr float kLoaderSeconds = 2.0f;       // real time after an interstitial shows
  static constexpr float kRewardGraceSeconds = 1.0f;  // a reward may follow the close

  std::string AppKey;                         // from the build settings when empty; never logged
  engine::Ref<engine::GameObject> canvasObj;  // where the loader overlay goes
  std::string adLoader = "templates/ads/ad_loader.json";  // empty: no loader overlay
  engine::Ref<engine::GameObject> loaderObj;              // the live overlay, or none

  // The game's ads manager (the first one, kept across scenes), or null;
  // always null in a build without advertising (KESTREL_ADS off).
  static AdsManager* current(engine::Runtime& runtime);
  static bool builtIn();

  // Shows a ready interstitial; does nothing when none is ready.
  void showInterstitial(const std::string& placement = {}, bool isSceneSwitch = false);
  void showInterstitialTest(const std::string& placement);
  void loadInterstitials();
  void showBanner();
  void hideBanner();
  bool hasRewardedVideo() const;
  // Plays a rewarded video when one is ready; otherwise nothing.
  void showRewardedAd();

  // Asks for one video paid to `paid`; `unpaid` runs instead when that video
  // fails to show or closes without a reward. Returns the request's id, which
  // removeRewardedVideoCallback cancels; 0, with nothing subscribed, when
  // there is no manager or no video: the caller says so to the player.
  static HandlerId requestRewardedVideo(engine::Runtime& runtime, RewardHandler paid,
                                        UnpaidHandler unpaid = {});
  HandlerId requestRewardedVideo(RewardHandler paid, UnpaidHandler unpaid = {});

  // The standing subscribers, run in subscription order.
  HandlerId addRewardedVideoCallback(RewardHandler handler);
  void removeRewardedVideoCallback(HandlerId id);
  int rewardedVideoCallbackCount() const;

  // Stores the player's answer and hands it to the SDK.
  void setConsent(bool consent);

  void onRewardedVideoRewarded(const engine::AdsPlacement& placement) override;
  void onRewardedVideoClosed() override;
  void onRewardedVideoShowFailed(const engine::AdsError&) override;
  void onInterstitialLoadFailed(const engine::AdsError&) override;
  void onInterstitialShowSucceeded() override;
  void onInterstitialShowFailed(const engine::AdsError&) override;
  void onInterstitialClosed() override;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void onEnable() override;
  void start() override;
  void update() override;
  void onDisable() override;

 private:
  struct Handler {
    HandlerId id;
    RewardHandler run;
    bool oneVideo;  // from requestRewardedVideo
    UnpaidHandler unpaid;
  };

  engine::AdsSdk* sdk() const;
  engine::TimedRoutine loadInterstitialSoon();
  engine::TimedRoutine loadBannerSoon();
  engine::TimedRoutine removeLoaderLater();
  engine::TimedRoutine dropUnpaidRequestsLater();
  void showLoader();
  void dropOneVideoHandlers();
  void passStoredConsent();

  std::vector<Handler> handlers_;
  HandlerId lastHandler_ = 0;
  std::optional<std::string> consentGiven_;  // the stored answer last passed on
};

}  // namespace kestrel
