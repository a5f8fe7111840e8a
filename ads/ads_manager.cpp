#include "ads/ads_manager.h"

#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_system.h"
#include "engine/platform/build_settings.h"

namespace kestrel {

void AdsManager::reflect(engine::TypeBuilder& t) {
  t.field("AppKey", &AdsManager::AppKey)
      .operation("LoadInterStitials", &AdsManager::loadInterstitials)
      .operation("ShowRewardedAd", &AdsManager::showRewardedAd);
}

engine::AdsSdk* AdsManager::sdk() const { return &runtime().system<engine::AdsSystem>().sdk(); }

AdsManager* AdsManager::current(engine::Runtime& runtime) {
  return runtime.published<AdsManager>();
}

void AdsManager::awake() {
  if (AdsManager* first = current(runtime()); first && first != this) {
    engine::destroy(&gameObject());
    return;
  }
  runtime().publish(*this);
}

void AdsManager::onEnable() {
  if (current(runtime()) == this) sdk()->addListener(*this);
}

void AdsManager::onDisable() { sdk()->removeListener(*this); }

void AdsManager::start() {
  if (current(runtime()) != this) return;
  std::string key = AppKey;
  if (key.empty())
    key = engine::loadBuildSettings(engine::dataPath("build_settings.json")).settings.adsAppKey;
  sdk()->initialize(key);
  startRoutine("loadInterstitialSoon", loadInterstitialSoon());
}

engine::TimedRoutine AdsManager::loadInterstitialSoon() {
  co_await engine::waitRealSeconds(1);
  loadInterstitials();
}

void AdsManager::loadInterstitials() { sdk()->loadInterstitial(); }

void AdsManager::showInterstitial(const std::string& placement, bool isSceneSwitch) {
  engine::AdsSdk* s = sdk();
  if (!s->isInterstitialReady()) return;
  // Only a scene switch hands the placement on; every other show goes without one.
  if (isSceneSwitch)
    s->showInterstitial(placement);
  else
    s->showInterstitial();
}

bool AdsManager::hasRewardedVideo() const { return sdk()->isRewardedVideoAvailable(); }

void AdsManager::showRewardedAd() {
  if (hasRewardedVideo()) sdk()->showRewardedVideo();
}

AdsManager::HandlerId AdsManager::addRewardedVideoCallback(RewardHandler handler) {
  handlers_.emplace_back(++lastHandler_, std::move(handler));
  return lastHandler_;
}

void AdsManager::removeRewardedVideoCallback(HandlerId id) {
  std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
}

void AdsManager::onRewardedVideoRewarded(const engine::AdsPlacement& placement) {
  if (handlers_.empty()) {
    engine::logInfo("Reward not given");
    return;
  }
  // Handlers remove themselves as they run: go over a copy.
  const auto handlers = handlers_;
  for (const auto& [id, handler] : handlers)
    if (handler) handler(placement);
}

void AdsManager::onInterstitialLoadFailed(const engine::AdsError&) {
  startRoutine("loadInterstitialSoon", loadInterstitialSoon());
}

void AdsManager::onInterstitialShowSucceeded() {
  startRoutine("loadInterstitialSoon", loadInterstitialSoon());
}

void AdsManager::onInterstitialClosed() {
  startRoutine("loadInterstitialSoon", loadInterstitialSoon());
}

}  // namespace kestrel
