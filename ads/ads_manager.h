#pragma once
// The game's one contact with the ads SDK: interstitials on request and
// rewarded videos whose reward goes to whoever subscribed for it.
#include <cstdint>
#include <functional>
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
  using HandlerId = std::uint64_t;

  std::string AppKey;  // from the build settings when empty

  // The game's ads manager (the first one, kept across scenes), or null.
  static AdsManager* current(engine::Runtime& runtime);

  // Shows a ready interstitial; does nothing when none is ready.
  void showInterstitial(const std::string& placement = {}, bool isSceneSwitch = false);
  void loadInterstitials();
  bool hasRewardedVideo() const;
  // Plays a rewarded video when one is ready; otherwise nothing.
  void showRewardedAd();

  // The reward's subscribers, run in subscription order.
  HandlerId addRewardedVideoCallback(RewardHandler handler);
  void removeRewardedVideoCallback(HandlerId id);
  int rewardedVideoCallbackCount() const { return static_cast<int>(handlers_.size()); }

  void onRewardedVideoRewarded(const engine::AdsPlacement& placement) override;
  void onInterstitialLoadFailed(const engine::AdsError&) override;
  void onInterstitialShowSucceeded() override;
  void onInterstitialClosed() override;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void onEnable() override;
  void start() override;
  void onDisable() override;

 private:
  engine::AdsSdk* sdk() const;
  engine::TimedRoutine loadInterstitialSoon();

  std::vector<std::pair<HandlerId, RewardHandler>> handlers_;
  HandlerId lastHandler_ = 0;
};

}  // namespace kestrel
