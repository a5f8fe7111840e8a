/*
 * Drives one image's alpha with two coroutines on unscaled time, both started on enable. fadeIn
 * raises it to 1; fadeOut waits kHold, stops fadeIn by its routine name, lowers alpha to 0 and
 * deactivates the parent, or its own object without one.
 */
#include "hud/effects/flash_effect_controller.h"

#include "engine/core/math.h"
#include "engine/ui/graphic.h"

namespace kestrel {

void FlashEffectController::reflect(engine::TypeBuilder&) {}

void FlashEffectController::onEnable() {
  stopAllRoutines();
  if (auto* image = getComponent<engine::Image>()) image->raycastTarget = false;
  startRoutine("fadeIn", fadeIn());
  startRoutine("fadeOut", fadeOut());
}

engine::TimedRoutine FlashEffectController::fadeIn() {
  auto* image = getComponent<engine::Image>();
  if (!image) co_return;
  // At 60 frames a second one step is 100 / 60 = 1.67, so the first already reaches 1.
  while (image->color.a < 1) {
    image->color.a =
        engine::math::moveTowards(image->color.a, 1, kFadeInRate * time().unscaledDeltaTime());
    if (image->color.a < 1) co_await engine::waitFrame();
  }
}

engine::TimedRoutine FlashEffectController::fadeOut() {
  co_await engine::waitRealSeconds(kHold);
  // A fadeIn still running would push alpha back up against the loop below.
  stopRoutine("fadeIn");
  auto* image = getComponent<engine::Image>();
  if (!image) co_return;
  while (image->color.a > 0) {
    co_await engine::waitFrame();
    image->color.a =
        engine::math::moveTowards(image->color.a, 0, kFadeOutRate * time().unscaledDeltaTime());
  }
  engine::Transform* parent = transform().parent();
  (parent ? parent->gameObject() : gameObject()).setActive(false);
}

}  // namespace kestrel
