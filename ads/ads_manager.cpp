#include "ads/ads_manager.h"

#include <algorithm>
#include <exception>

#include "engine/core/data_path.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_system.h"
#include "engine/platform/build_settings.h"
#include "engine/scene/scene_file.h"
#include "engine/ui/canvas.h"
#include "profile/game_configuration.h"

namespace kestrel {

using GC = GameConfiguration;

void AdsManager::reflect(engine::TypeBuilder& t) {
  t.field("AppKey", &AdsManager::AppKey)
      .field("CanvasObj", &AdsManager::canvasObj)
      .field("AdLoader", &AdsManager::adLoader)
      .operation("LoadInterStitials", &AdsManager::loadInterstitials)
      .operation("ShowInterstitialTest", &AdsManager::showInterstitialTest)
      .operation("ShowBanner", &AdsManager::showBanner)
      .operation("HideBanner", &AdsManager::hideBanner)
      .operation("ShowRewardedAd", &AdsManager::showRewardedAd)
      .operation("SetConsent", &AdsManager::setConsent);
}

engine::AdsSdk* AdsManager::sdk() const { return &runtime().system<engine::AdsSystem>().sdk(); }

AdsManager* AdsManager::current(engine::Runtime& runtime) {
#ifdef KESTREL_NO_ADS
  (void)runtime;
  return nullptr;
#else
  return runtime.published<AdsManager>();
#endif
}

bool AdsManager::builtIn() {
#ifdef KESTREL_NO_ADS
  return false;
#else
  return true;
#endif
}

void AdsManager::awake() {
  if (!builtIn()) return;
  if (AdsManager* first = current(runtime()); first && first != this) {
    engine::destroy(&gameObject());
    return;
  }
  runtime().publish(*this);
}

void AdsManager::onEnable() {
  if (current(runtime()) == this) sdk()->addListener(*this);
}

void AdsManager::onDisable() {
  if (builtIn()) sdk()->removeListener(*this);
}

void AdsManager::start() {
  if (current(runtime()) != this) return;
  std::string key = AppKey;
  if (key.empty())
    key = engine::loadBuildSettings(engine::dataPath("build_settings.json")).settings.adsAppKey;
  // The answer the player already gave reaches the SDK before it starts.
  passStoredConsent();
  sdk()->initialize(key);
  startRoutine("loadInterstitialSoon", loadInterstitialSoon());
  startRoutine("loadBannerSoon", loadBannerSoon());
}

// The menus store the consent answer in the profile; it reaches the SDK
// whenever it changes, whoever stored it.
void AdsManager::update() {
  if (current(runtime()) == this) passStoredConsent();
}

void AdsManager::passStoredConsent() {
  if (GC::getStringGameKeyValue("ConsentReceived") != "true") return;
  const std::string answer = GC::getStringGameKeyValue("UserConsent");
  if (consentGiven_ == answer) return;
  consentGiven_ = answer;
  sdk()->setConsent(answer == "True");
}

void AdsManager::setConsent(bool consent) {
  GC::setStringGameKeyValue("UserConsent", consent ? "True" : "False");
  GC::setStringGameKeyValue("ConsentReceived", "true");
  engine::logInfo("Consent Received");
  passStoredConsent();
}

engine::TimedRoutine AdsManager::loadInterstitialSoon() {
  co_await engine::waitRealSeconds(1);
  loadInterstitials();
}

engine::TimedRoutine AdsManager::loadBannerSoon() {
  co_await engine::waitRealSeconds(1);
  sdk()->loadBanner(engine::BannerSize::Standard, engine::BannerPosition::Top);
}

void AdsManager::loadInterstitials() { sdk()->loadInterstitial(); }
void AdsManager::showBanner() { sdk()->showBanner(); }
void AdsManager::hideBanner() { sdk()->hideBanner(); }

void AdsManager::showInterstitial(const std::string& placement, bool isSceneSwitch) {
  engine::AdsSdk* s = sdk();
  if (!s->isInterstitialReady()) return;
  if (isSceneSwitch) {
    s->showInterstitial(placement);
    return;
  }
  // Every other show goes without a placement, behind the loader overlay.
  showLoader();
  s->showInterstitial();
  startRoutine("removeLoaderLater", removeLoaderLater());
}

void AdsManager::showInterstitialTest(const std::string& placement) {
  if (sdk()->isInterstitialReady()) sdk()->showInterstitial(placement);
}

void AdsManager::showLoader() {
  if (loaderObj || adLoader.empty()) return;  // an empty template: no loader wanted
  engine::Transform* parent = nullptr;
  if (canvasObj)
    parent = &canvasObj->transform();
  else if (auto* canvas = runtime().findObjectOfType<engine::Canvas>())
    parent = &canvas->transform();
  if (!parent) return;  // nowhere to draw it
  engine::BuildResult built =
      engine::instantiateTemplate(gameObject().scene(), engine::dataPath(adLoader), parent);
  if (!built.ok) {
    engine::logError("ads: loader overlay: {}", built.error);
    return;
  }
  loaderObj = built.root;
}

// Real time: the game may be paused at time scale 0 behind the ad.
engine::TimedRoutine AdsManager::removeLoaderLater() {
  co_await engine::waitRealSeconds(kLoaderSeconds);
  if (loaderObj) engine::destroy(loaderObj.get());
  loaderObj = nullptr;
}

bool AdsManager::hasRewardedVideo() const { return sdk()->isRewardedVideoAvailable(); }

void AdsManager::showRewardedAd() {
  if (hasRewardedVideo()) sdk()->showRewardedVideo();
}

AdsManager::HandlerId AdsManager::requestRewardedVideo(engine::Runtime& runtime, RewardHandler paid,
                                                       UnpaidHandler unpaid) {
  AdsManager* ads = current(runtime);
  return ads ? ads->requestRewardedVideo(std::move(paid), std::move(unpaid)) : 0;
}

AdsManager::HandlerId AdsManager::requestRewardedVideo(RewardHandler paid, UnpaidHandler unpaid) {
  if (!paid || !hasRewardedVideo()) return 0;
  // A request still waiting for its video keeps it: one video, one payee.
  for (const Handler& h : handlers_)
    if (h.oneVideo) return 0;
  // The last video's grace has no request of its own left; it must not take this one.
  stopRoutine("dropUnpaidRequestsLater");
  handlers_.push_back({++lastHandler_, std::move(paid), true, std::move(unpaid)});
  sdk()->showRewardedVideo();
  return lastHandler_;
}

AdsManager::HandlerId AdsManager::addRewardedVideoCallback(RewardHandler handler) {
  handlers_.push_back({++lastHandler_, std::move(handler), false, {}});
  return lastHandler_;
}

void AdsManager::removeRewardedVideoCallback(HandlerId id) {
  std::erase_if(handlers_, [id](const Handler& h) { return h.id == id; });
}

int AdsManager::rewardedVideoCallbackCount() const { return static_cast<int>(handlers_.size()); }

void AdsManager::onRewardedVideoRewarded(const engine::AdsPlacement& placement) {
  stopRoutine("dropUnpaidRequestsLater");
  if (handlers_.empty()) {
    engine::logInfo("Reward not given");
    return;
  }
  // One-video handlers leave before they grant; everyone runs from a copy,
  // since standing handlers may remove themselves as they run.
  const std::vector<Handler> due = handlers_;
  std::erase_if(handlers_, [](const Handler& h) { return h.oneVideo; });
  for (const Handler& h : due) {
    if (!h.oneVideo && std::none_of(handlers_.begin(), handlers_.end(),
                                    [&](const Handler& live) { return live.id == h.id; }))
      continue;  // removed by an earlier handler of this reward
    try {
      if (h.run) h.run(placement);
    } catch (const std::exception& e) {
      engine::logInfo("Reward not given");
      engine::logWarning("ads: a reward handler failed: {}", e.what());
    } catch (...) {
      engine::logInfo("Reward not given");
    }
  }
}

void AdsManager::dropOneVideoHandlers() {
  std::vector<UnpaidHandler> told;
  for (Handler& h : handlers_)
    if (h.oneVideo && h.unpaid) told.push_back(std::move(h.unpaid));
  std::erase_if(handlers_, [](const Handler& h) { return h.oneVideo; });
  for (const UnpaidHandler& unpaid : told) {
    try {
      unpaid();
    } catch (const std::exception& e) {
      engine::logWarning("ads: an unpaid handler failed: {}", e.what());
    } catch (...) {
      engine::logWarning("ads: an unpaid handler failed");
    }
  }
}

// A reward may arrive just after the close; past that, the video paid nothing
// and its requests must not wait for the next one.
void AdsManager::onRewardedVideoClosed() {
  startRoutine("dropUnpaidRequestsLater", dropUnpaidRequestsLater());
}

engine::TimedRoutine AdsManager::dropUnpaidRequestsLater() {
  co_await engine::waitRealSeconds(kRewardGraceSeconds);
  dropOneVideoHandlers();
}

void AdsManager::onRewardedVideoShowFailed(const engine::AdsError&) { dropOneVideoHandlers(); }

void AdsManager::onInterstitialLoadFailed(const engine::AdsError&) {
  startRoutine("loadInterstitialSoon", loadInterstitialSoon());
}

void AdsManager::onInterstitialShowSucceeded() {
  startRoutine("loadInterstitialSoon", loadInterstitialSoon());
}

// A failed show used up the loaded one too: load again, or none is ever ready.
void AdsManager::onInterstitialShowFailed(const engine::AdsError&) {
  startRoutine("loadInterstitialSoon", loadInterstitialSoon());
}

void AdsManager::onInterstitialClosed() {
  startRoutine("loadInterstitialSoon", loadInterstitialSoon());
}

}  // namespace kestrel
