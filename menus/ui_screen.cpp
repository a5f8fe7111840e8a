#include "menus/ui_screen.h"

#include <cmath>
#include <utility>

#include "engine/core/math.h"
#include "engine/ui/canvas.h"
#include "engine/ui/widgets.h"
#include "menus/ui_manager.h"

namespace kestrel {

void UIScreen::reflect(engine::TypeBuilder& t) {
  t.field("visibility", &UIScreen::visibility)
      .field("timeToFade", &UIScreen::timeToFade)
      .field("screenID", &UIScreen::screenID)
      .field("ButtonToScreenList", &UIScreen::ButtonToScreenList)
      .field("backButton", &UIScreen::backButton)
      .field("OnShow", &UIScreen::OnShow)
      .field("OnHide", &UIScreen::OnHide)
      .operation("ToggleInteractivity", &UIScreen::ToggleInteractivity);
}

void UIScreen::awake() {
  engine::Runtime& rt = runtime();
  for (const NavigationPair& pair : ButtonToScreenList) {
    if (!pair.button) continue;
    const UIScreenType target = pair.screen;
    pair.button->onClick.addListener([&rt, target] {
      if (UIManager* manager = UIManager::instance(rt)) manager->GoToScreen(target);
    });
  }
  if (backButton) {
    backButton->onClick.addListener([&rt] {
      if (UIManager* manager = UIManager::instance(rt)) manager->GoBack();
    });
  }
}

engine::CanvasGroup* UIScreen::group() const { return getComponent<engine::CanvasGroup>(); }

float UIScreen::alpha() const {
  const engine::CanvasGroup* g = group();
  return g ? g->alpha : (visibility ? 1.0f : 0.0f);
}

void UIScreen::fadeTo(float target) {
  targetAlpha_ = target;
  isFading_ = true;
}

void UIScreen::Show(Action postFadeAction) {
  visibility = true;
  fadeTo(1);
  ToggleInteractivity(true);
  postFadeAction_ = std::move(postFadeAction);
  OnShow.invoke();
}

void UIScreen::Hide(Action postFadeAction) {
  visibility = false;
  fadeTo(0);
  // A screen on its way out takes no touches.
  ToggleInteractivity(false);
  postFadeAction_ = std::move(postFadeAction);
  OnHide.invoke();
}

void UIScreen::setVisible(bool value) {
  visibility = value;
  fadeTo(value ? 1.0f : 0.0f);
}

void UIScreen::ToggleInteractivity(bool on) {
  if (engine::CanvasGroup* g = group()) {
    g->interactable = on;
    g->blocksRaycasts = on;
  }
}

void UIScreen::update() {
  if (!isFading_) return;
  engine::CanvasGroup* g = group();
  float a = g ? g->alpha : targetAlpha_;
  a = engine::math::smoothDamp(a, targetAlpha_, currentVelocity_, timeToFade, time().deltaTime());
  if (std::fabs(a - targetAlpha_) < 0.01f) {
    a = targetAlpha_;
    isFading_ = false;
    currentVelocity_ = 0;
  }
  if (g) g->alpha = a;
  if (!isFading_ && postFadeAction_) {
    // The action may start the next fade (and set a new action) on this screen.
    Action action = std::move(postFadeAction_);
    postFadeAction_ = nullptr;
    action();
  }
}

}  // namespace kestrel
