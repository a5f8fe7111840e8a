/*
 * Moves a CanvasGroup's alpha towards a target at constant speed. setAlpha() sets the target and
 * speed, update() takes the steps, and apply() keeps the touch flags in line with the alpha.
 */
#include "menus/menu_fade.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/ui/canvas.h"

namespace kestrel {

void MenuFade::reflect(engine::TypeBuilder&) {}

void MenuFade::awake() { apply(alpha()); }

float MenuFade::alpha() const {
  const auto* g = getComponent<engine::CanvasGroup>();
  // Without a group the alpha reads as 0 and apply() does nothing.
  return g ? g->alpha : 0.0f;
}

void MenuFade::apply(float a) {
  auto* g = getComponent<engine::CanvasGroup>();
  if (!g) return;
  g->alpha = a;
  g->blocksRaycasts = a > 0;
  g->interactable = a > 0;
}

void MenuFade::setAlpha(float target, float seconds) {
  target_ = std::clamp(target, 0.0f, 1.0f);
  if (seconds <= 0) {
    apply(target_);
    speed_ = 0;
    return;
  }
  // The speed is fixed here from the current alpha: 0 to 0.8 in 0.4 s gives 2 per second, so a 0.1
  // s frame moves it by 0.2.
  speed_ = std::fabs(target_ - alpha()) / seconds;
  // Touches are blocked from the start of a dim, released at the end of an undim.
  if (target_ > 0) {
    if (auto* g = getComponent<engine::CanvasGroup>()) g->blocksRaycasts = true;
  }
}

void MenuFade::update() {
  const float a = alpha();
  if (a == target_) return;
  apply(engine::math::moveTowards(a, target_, speed_ * time().deltaTime()));
}

}  // namespace kestrel
