/*
 * Runs one asynchronous scene load and shows its progress. loadScene() and loadSceneAt() check the
 * target and pass a build index to begin(), which starts the load with activation held back.
 * update() then drives the bar, the interstitial and the held load until it ends or fails.
 */
#include "menus/loading_ad.h"

#include "ads/ads_manager.h"
#include "engine/ui/graphic.h"

namespace kestrel {

void LoadingAd::reflect(engine::TypeBuilder& t) {
  t.field("LoadingPercentage", &LoadingAd::loadingPercentage)
      .field("LoadingFiller", &LoadingAd::loadingFiller)
      .operation("LoadScene", &LoadingAd::loadScene)
      .operation("LoadSceneAt", &LoadingAd::loadSceneAt);
}

void LoadingAd::start() {
  // A load asked for before start() is kept; this default applies only in the first scene of the
  // build list.
  if (gameObject().scene().buildIndex() == 0 && !asynchOperation_.load) loadScene("MainMenu");
}

void LoadingAd::loadScene(std::string sceneName) {
  const int index = runtime().system<engine::SceneManager>().indexOf(sceneName);
  if (index < 0) {
    engine::logError("LoadingAd '{}': no scene '{}' in the build list", name(), sceneName);
    engine::destroy(&gameObject());
    return;
  }
  begin(index);
}

void LoadingAd::loadSceneAt(int sceneIndex) {
  const auto& scenes = runtime().system<engine::SceneManager>();
  if (sceneIndex < 0 || sceneIndex >= scenes.sceneCount()) {
    engine::logError("LoadingAd '{}': no scene at build index {}", name(), sceneIndex);
    engine::destroy(&gameObject());
    return;
  }
  begin(sceneIndex);
}

void LoadingAd::begin(int buildIndex) {
  auto& scenes = runtime().system<engine::SceneManager>();
  // The interstitial is due for the gameplay scene, whichever way it is named.
  showAds_ = scenes.indexOf("Gameplay") == buildIndex;
  asynchOperation_.load = scenes.loadSceneAsync(buildIndex);
  if (!asynchOperation_.load) {
    engine::destroy(&gameObject());
    return;
  }
  // Holds the loaded scene back from taking over by itself; update() polls the held load each
  // frame.
  asynchOperation_.load->allowSceneActivation = false;
}

void LoadingAd::update() {
  if (!asynchOperation_.load) return;
  if (asynchOperation_.failed()) {
    // With the load cleared, any further update() returns at its first line.
    asynchOperation_.load.reset();
    engine::destroy(&gameObject());
    return;
  }
  // Read once, before poll(), so the bar and the text show the same value.
  const float p = asynchOperation_.load->progress();
  if (loadingFiller) loadingFiller->setFillAmount(p);
  if (p > 0.5f && showAds_) {
    if (AdsManager* ads = AdsManager::current(runtime())) ads->showInterstitial("onloading");
    // Cleared even when there is no AdsManager, so the interstitial is tried once per load.
    showAds_ = false;
  }
  asynchOperation_.poll();
  if (loadingPercentage) loadingPercentage->text = formatLoadPercentage(p);
}

}  // namespace kestrel
