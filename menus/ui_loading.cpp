/*
 * Shows an empty bar, waits, then loads the gameplay scene. init() schedules loadScene() by the
 * name registered in reflect(), so those two strings must match; update() then polls the held load
 * each frame. A load that cannot start or fails ends in giveUp().
 */
#include "menus/ui_loading.h"

#include "ads/ads_manager.h"
#include "engine/ui/graphic.h"
#include "menus/ui_manager.h"

namespace kestrel {

void UILoading::reflect(engine::TypeBuilder& t) {
  t.field("img_Loading", &UILoading::imgLoading)
      .field("txt_Percentage", &UILoading::txtPercentage)
      .field("sceneName", &UILoading::sceneName)
      .operation("Init", &UILoading::init)
      .operation("LoadScene", &UILoading::loadScene);
}

void UILoading::init() {
  if (AdsManager* ads = AdsManager::current(runtime())) ads->showInterstitial();
  show(0);
  callLater("LoadScene", kLoadDelay);
}

void UILoading::loadScene() {
  // A repeated call while a load is pending changes nothing.
  if (syn_.pending()) return;
  syn_.load = runtime().system<engine::SceneManager>().loadSceneAsync(sceneName);
  if (!syn_.load) {
    giveUp();
    return;
  }
  syn_.load->allowSceneActivation = false;
}

void UILoading::show(float progress) {
  if (imgLoading) imgLoading->setFillAmount(progress);
  if (txtPercentage) txtPercentage->text = formatLoadPercentage(progress);
}

// The scene manager has logged why; the player gets the screen they came from.
void UILoading::giveUp() {
  syn_.load.reset();
  show(0);
  UIManager* manager = UIManager::instance(runtime());
  // Goes back only if the loading screen is still the active one, so a late failure leaves any
  // other screen alone.
  if (manager && manager->getActiveScreen() == UIScreenType::Loading) manager->goBack();
}

void UILoading::update() {
  if (!syn_.load) return;
  if (syn_.failed()) {
    giveUp();
    return;
  }
  show(syn_.poll());
}

}  // namespace kestrel
