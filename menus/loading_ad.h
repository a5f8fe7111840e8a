#pragma once
// A loading overlay for any scene load: a filling bar and a percentage, and
// one interstitial half-way through a load of the gameplay scene. It removes
// itself when its load fails, so the screen under it stays usable.
#include <string>

#include "engine/core/component.h"
#include "menus/scene_loading.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace kestrel {

class LoadingAd : public engine::Component {
  KESTREL_COMPONENT(LoadingAd)

 public:
  engine::Ref<engine::Text> loadingPercentage;
  engine::Ref<engine::Image> loadingFiller;

  void loadScene(std::string sceneName);
  // By position in the build list.
  void loadSceneAt(int sceneIndex);
  bool showAds() const { return showAds_; }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void start() override;
  void update() override;

 private:
  void begin(int buildIndex);

  HeldSceneLoad asynchOperation_;
  bool showAds_ = false;
};

}  // namespace kestrel
