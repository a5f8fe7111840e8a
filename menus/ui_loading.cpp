#include "menus/ui_loading.h"

#include "ads/ads_manager.h"
#include "engine/ui/graphic.h"
#include "menus/ui_manager.h"

namespace kestrel {

void UILoading::reflect(engine::TypeBuilder& t) {
  t.field("img_Loading", &UILoading::img_Loading)
      .field("txt_Percentage", &UILoading::txt_Percentage)
      .field("sceneName", &UILoading::sceneName)
      .operation("Init", &UILoading::Init)
      .operation("LoadScene", &UILoading::LoadScene);
}

void UILoading::Init() {
  if (AdsManager* ads = AdsManager::current(runtime())) ads->showInterstitial();
  show(0);
  callLater("LoadScene", kLoadDelay);
}

void UILoading::LoadScene() {
  if (syn_.pending()) return;
  syn_.load = runtime().system<engine::SceneManager>().loadSceneAsync(sceneName);
  if (!syn_.load) {
    giveUp();
    return;
  }
  syn_.load->allowSceneActivation = false;
}

void UILoading::show(float progress) {
  if (img_Loading) img_Loading->setFillAmount(progress);
  if (txt_Percentage) txt_Percentage->text = formatLoadPercentage(progress);
}

// The scene manager has logged why; the player gets the screen they came from.
void UILoading::giveUp() {
  syn_.load.reset();
  show(0);
  UIManager* manager = UIManager::instance(runtime());
  if (manager && manager->GetActiveScreen() == UIScreenType::Loading) manager->GoBack();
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
