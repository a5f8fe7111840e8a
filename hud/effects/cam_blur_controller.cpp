/*
 * Freezes the rendered picture into a texture of the window's size and shows it on quadObj.
 * blurScreen just raises updateTexture; lateUpdate later refits the texture, asks the render
 * system for the capture, lowers the flag and activates the object. disableBlur hides the object
 * but keeps the texture for reuse, and onDestroy frees it.
 */
#include "hud/effects/cam_blur_controller.h"

#include <cmath>

#include "engine/core/runtime.h"

namespace kestrel {

void CamBlurController::reflect(engine::TypeBuilder& t) {
  t.field("updateTexture", &CamBlurController::updateTexture)
      .field("quadObj", &CamBlurController::quadObj)
      .field("blurRadius", &CamBlurController::blurRadius)
      .operation("blurScreen", &CamBlurController::blurScreen)
      .operation("disableBlur", &CamBlurController::disableBlur);
}

void CamBlurController::awake() { fitTexture(); }

void CamBlurController::fitTexture() {
  auto& render = runtime().system<engine::RenderSystem>();
  const engine::Vector2 screen = render.screenSize();
  if (outputTexture_ && screen.x == textureSize_.x && screen.y == textureSize_.y) return;
  if (outputTexture_) render.destroyTexture(outputTexture_);
  outputTexture_ = {};
  // The size is stored even when no target is made. An empty handle fails the test above, so the
  // next call tries again.
  textureSize_ = screen;
  const int width = static_cast<int>(std::lround(screen.x));
  const int height = static_cast<int>(std::lround(screen.y));
  if (width > 0 && height > 0) outputTexture_ = render.createRenderTarget(width, height);
}

void CamBlurController::blurScreen() { updateTexture = true; }

void CamBlurController::lateUpdate() {
  if (!updateTexture) return;
  // The window may have changed size since awake.
  fitTexture();
  if (outputTexture_)
    runtime().system<engine::RenderSystem>().captureBackdrop(outputTexture_, blurRadius);
  updateTexture = false;
  if (quadObj) quadObj->setActive(true);
}

void CamBlurController::disableBlur() {
  if (quadObj) quadObj->setActive(false);
}

void CamBlurController::onDestroy() {
  if (outputTexture_) runtime().system<engine::RenderSystem>().destroyTexture(outputTexture_);
  outputTexture_ = {};
}

}  // namespace kestrel
