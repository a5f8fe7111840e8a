/*
 * Places a UI element at startPos when enabled and schedules animateElement, which starts the
 * tween to moveToPos and keeps its id in tween_. A slide thus has two stages, a pending call and a
 * running tween, and cancelSlide ends whichever exists, on disable and before a new start.
 */
#include "hud/effects/ui_element_animation_controller.h"

#include "engine/core/runtime.h"
#include "engine/ui/canvas.h"

namespace kestrel {

void UIElementAnimationController::reflect(engine::TypeBuilder& t) {
  t.field("startPos", &UIElementAnimationController::startPos)
      .field("moveToPos", &UIElementAnimationController::moveToPos)
      .field("speed", &UIElementAnimationController::speed)
      .field("startWait", &UIElementAnimationController::startWait)
      .field("type", &UIElementAnimationController::type)
      .operation("animateElement", &UIElementAnimationController::animateElement);
}

void UIElementAnimationController::cancelSlide() {
  cancelCalls("animateElement");
  if (tween_) runtime().system<engine::TweenSystem>().kill(tween_);
  tween_ = 0;
}

void UIElementAnimationController::onEnable() {
  // Must come before the placement below, or a tween left running would pull the element away from
  // startPos.
  cancelSlide();
  if (auto* rect = getComponent<engine::RectTransform>())
    rect->anchoredPosition = {startPos.x, startPos.y};
  callLater("animateElement", startWait);
}

void UIElementAnimationController::onDisable() { cancelSlide(); }

void UIElementAnimationController::animateElement() {
  auto* rect = getComponent<engine::RectTransform>();
  // An object without a RectTransform has no anchored position to move, so no tween starts.
  if (!rect) return;
  tween_ = runtime().system<engine::TweenSystem>().moveAnchoredTo(*rect, {moveToPos.x, moveToPos.y},
                                                                  speed, type);
}

}  // namespace kestrel
