#pragma once
// The menu's loading screen: an interstitial at once, a 2-second wait, then
// the gameplay scene loads behind a filling bar and a percentage.
#include <string>

#include "engine/core/component.h"
#include "menus/scene_loading.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace kestrel {

class UILoading : public engine::Component {
  KESTREL_COMPONENT(UILoading)

 public:
  static constexpr float kLoadDelay = 2;  // s after Init

  engine::Ref<engine::Image> imgLoading;
  engine::Ref<engine::Text> txtPercentage;
  std::string sceneName = "Gameplay";

  void init();
  void loadScene();
  bool isLoading() const { return syn_.pending(); }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override { show(0); }
  void update() override;

 private:
  void show(float progress);
  void giveUp();

  HeldSceneLoad syn_;
};

}  // namespace kestrel
