#pragma once
// The health bar that floats on screen over a terrorist and shows for a
// while after each hit. The bar lives under the scene's "MainCanvas"; it goes
// with its character whatever removes it, and hides while the character is
// inactive or behind the camera.

#include <string>

#include "engine/core/component.h"

namespace engine {
class Camera;
class CanvasGroup;
class Image;
}  // namespace engine

namespace kestrel {

class EnemyLocator : public engine::Component {
  KESTREL_COMPONENT(EnemyLocator)

 public:
  std::string healthPanel;          // bar template, relative to data/
  float healthPanelOffset = 0.35f;  // m above the character's origin
  engine::Ref<engine::GameObject> HP;
  engine::Ref<engine::GameObject> canvas;
  engine::Ref<engine::Image> Bar;
  engine::Ref<engine::CanvasGroup> CG;
  bool isUpdate = false;
  bool isStar = true;
  engine::Ref<engine::Camera> View;
  float timeToStay = 2;  // s
  float timer = 0;       // s

  void updateBarValue(float value);
  void DestroyHealthBar();
  void changeMainCamera(engine::Camera* cam);
  // The bar's opacity, 0 without a bar.
  float opacity() const;
  // Whether the bar is drawn at all this frame (in front of the camera, its character active).
  bool barVisible() const;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;
  void start() override;
  void onDisable() override;
  void lateUpdate() override;
  void onDestroy() override;

 private:
  // True once the bar is made, or can never be (no template, a broken one).
  bool makeBar();
  bool made_ = false;
};

}  // namespace kestrel
