/*
 * Fades one menu screen in and out and routes its buttons to the UIManager. show, hide and
 * setVisible just record a target alpha; update then moves the CanvasGroup towards it frame by
 * frame and, when the fade ends, runs the action stored by show or hide.
 */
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
      .field("screenID", &UIScreen::screenId)
      .field("ButtonToScreenList", &UIScreen::buttonToScreenList)
      .field("backButton", &UIScreen::backButton)
      .field("OnShow", &UIScreen::onShow)
      .field("OnHide", &UIScreen::onHide)
      .operation("ToggleInteractivity", &UIScreen::toggleInteractivity);
}

void UIScreen::awake() {
  engine::Runtime& rt = runtime();
  for (const NavigationPair& pair : buttonToScreenList) {
    if (!pair.button) continue;
    const UIScreenType target = pair.screen;
    // The target is copied and the manager is looked up at click time, so the listener needs
    // neither this list nor a manager that already exists during awake.
    pair.button->onClick.addListener([&rt, target] {
      if (UIManager* manager = UIManager::instance(rt)) manager->goToScreen(target);
    });
  }
  if (backButton) {
    backButton->onClick.addListener([&rt] {
      if (UIManager* manager = UIManager::instance(rt)) manager->goBack();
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

// Replaces any action still waiting from an earlier fade, even with an empty one, so an
// interrupted hide never runs its action.
void UIScreen::show(Action postFadeAction) {
  visibility = true;
  fadeTo(1);
  toggleInteractivity(true);
  postFadeAction_ = std::move(postFadeAction);
  onShow.invoke();
}

void UIScreen::hide(Action postFadeAction) {
  visibility = false;
  fadeTo(0);
  // A screen on its way out takes no touches.
  toggleInteractivity(false);
  postFadeAction_ = std::move(postFadeAction);
  onHide.invoke();
}

void UIScreen::setVisible(bool value) {
  visibility = value;
  fadeTo(value ? 1.0f : 0.0f);
}

void UIScreen::toggleInteractivity(bool on) {
  if (engine::CanvasGroup* g = group()) {
    g->interactable = on;
    g->blocksRaycasts = on;
  }
}

void UIScreen::update() {
  if (!isFading_) return;
  engine::CanvasGroup* g = group();
  // Without a CanvasGroup the fade starts at its target, so it ends on the next update and the
  // action still runs.
  float a = g ? g->alpha : targetAlpha_;
  a = engine::math::smoothDamp(a, targetAlpha_, currentVelocity_, timeToFade, time().deltaTime());
  // Smoothing slows down near the target, so the last step is a snap: 0.995 on the way to 1
  // becomes exactly 1 and ends the fade.
  if (std::fabs(a - targetAlpha_) < 0.01f) {
    a = targetAlpha_;
    isFading_ = false;
    currentVelocity_ = 0;
  }
  if (g) g->alpha = a;
  if (!isFading_ && postFadeAction_) {
    // The action may start the next fade (and set a new action) on this screen.
    Action action = std::move(postFadeAction_);
    // A moved-from std::function has no guaranteed state, so it is cleared here, before the call,
    // which may store a new action.
    postFadeAction_ = nullptr;
    action();
  }
}

}  // namespace kestrel
