#pragma once
// The frozen, blurred backdrop behind a paused screen: the next rendered
// frame is copied into a screen-sized texture and the backdrop object is
// shown. The texture follows the window: a resized window gets a new one.
#include "engine/core/component.h"
#include "engine/render/render_system.h"

namespace kestrel {

class CamBlurController : public engine::Component {
  KESTREL_COMPONENT(CamBlurController)

 public:
  bool updateTexture = false;
  engine::Ref<engine::GameObject> quadObj;
  float blurRadius = 8;  // pixels

  void blurScreen();
  void disableBlur();
  engine::TextureHandle outputTexture() const { return outputTexture_; }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void lateUpdate() override;
  void onDestroy() override;

 private:
  // A texture of the screen's size now, made anew when the size changed.
  void fitTexture();

  engine::TextureHandle outputTexture_;
  engine::Vector2 textureSize_;
};

}  // namespace kestrel
