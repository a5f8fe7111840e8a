/*
 * Fills, shows and hides the shared popup. Both show() overloads clear the previous use with
 * reset(), write the content with fill() and then take touches. The one with an effect slides in
 * at full size by a tween, while the other leaves update() to grow the scale towards targetScale_.
 * dismiss() turns that target to 0, and update() calls reset() once the popup has shrunk away.
 * Scale and transparency change together through setScale().
 */
#include "menus/ui_popup.h"

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tween.h"
#include "engine/ui/widgets.h"

namespace kestrel {

namespace {

// Looks at direct children only and returns the first match, or null.
engine::GameObject* childNamed(engine::GameObject& parent, std::string_view name) {
  for (engine::Transform* c : parent.transform().children())
    if (c->gameObject().name() == name) return &c->gameObject();
  return nullptr;
}

engine::Text* labelOf(engine::Button* button) {
  if (!button || button->transform().children().empty()) return nullptr;
  return button->transform().children().front()->gameObject().getComponent<engine::Text>();
}

}  // namespace

void UIPopup::reflect(engine::TypeBuilder& t) {
  t.field("visibility", &UIPopup::visibility)
      .field("timeToScale", &UIPopup::timeToScale)
      .operation("Dismiss", &UIPopup::dismiss);
}

void UIPopup::awake() {
  engine::GameObject& self = gameObject();
  canvasGroup_ = getComponent<engine::CanvasGroup>();
  if (engine::GameObject* t = childNamed(self, "Title")) title_ = t->getComponent<engine::Text>();
  if (engine::GameObject* d = childNamed(self, "Description"))
    description_ = d->getComponent<engine::Text>();
  if (engine::GameObject* b = childNamed(self, "Buttons")) {
    buttons_ = b;
    if (engine::GameObject* b1 = childNamed(*b, "Button1"))
      button1_ = b1->getComponent<engine::Button>();
    if (engine::GameObject* b2 = childNamed(*b, "Button2"))
      button2_ = b2->getComponent<engine::Button>();
  }
  button1Text_ = labelOf(button1_.get());
  button2Text_ = labelOf(button2_.get());
  // The position laid out in the scene is where slides end and where dismiss() puts the popup
  // back, so it is read before anything moves the rect.
  if (auto* rect = getComponent<engine::RectTransform>()) restPosition_ = rect->anchoredPosition;
  // It starts away, to be shown by the manager.
  visibility = false;
  setScale(0);
  lockTouches(false);
}

// True makes the popup take touches, false lets them pass to what lies behind. This is needed
// because a dismissed popup stays an active object at scale 0.
void UIPopup::lockTouches(bool taking) {
  if (!canvasGroup_) return;
  canvasGroup_->interactable = taking;
  canvasGroup_->blocksRaycasts = taking;
}

void UIPopup::setScale(float s) {
  transform().setLocalScale({s, s, s});
  if (canvasGroup_) canvasGroup_->alpha = s;
}

void UIPopup::playSound() {
  if (auto* audio = getComponent<engine::AudioSource>()) audio->play();
}

// Undoes what fill() may have hidden and drops the old listeners; without that a button would also
// run the actions of earlier popups.
void UIPopup::reset() {
  if (buttons_) buttons_->setActive(true);
  for (engine::Button* b : {button1_.get(), button2_.get()}) {
    if (!b) continue;
    b->gameObject().setActive(true);
    b->onClick.removeAllListeners();
  }
  lockTouches(false);
}

void UIPopup::bindButton(int index, const PopupButton& entry) {
  engine::Button* b = index == 0 ? button1_.get() : button2_.get();
  engine::Text* label = index == 0 ? button1Text_.get() : button2Text_.get();
  if (label) label->text = entry.label;
  // An entry without an action adds no listener, so its button shows the label and does nothing.
  if (b && entry.action) b->onClick.addListener(entry.action);
}

void UIPopup::fill(UIPopupType type, const std::string& title, const std::string& description,
                   const PopupButtons& buttons) {
  if (title_) title_->text = title;
  if (description_) description_->text = description;
  switch (type) {
    case UIPopupType::OneButtonPopup:
      if (!buttons.empty()) bindButton(0, buttons[0]);
      if (button2_) button2_->gameObject().setActive(false);
      break;
    case UIPopupType::TwoButtonPopup:
      // Fewer pairs than buttons leave the spare button without an action.
      for (int i = 0; i < 2 && i < static_cast<int>(buttons.size()); ++i)
        bindButton(i, buttons[static_cast<size_t>(i)]);
      break;
    case UIPopupType::LoadingPopup:
      // Entries passed for this type are ignored; with the button row hidden, the popup stays
      // until some caller dismisses it.
      if (buttons_) buttons_->setActive(false);
      break;
  }
}

void UIPopup::show(PopupInEffects effect, UIPopupType type, const std::string& title,
                   const std::string& description, const PopupButtons& buttons) {
  reset();
  // Without a canvas the start stays at the rest position, so the popup simply appears in place.
  engine::Vector2 start = restPosition_;
  auto* rect = getComponent<engine::RectTransform>();
  if (auto* canvas = runtime().findObjectOfType<engine::Canvas>(); canvas && rect) {
    const engine::Vector2 size = canvas->size();
    // Starts one full canvas size away from the centre line. On a 1920 by 1080 canvas, Left begins
    // at (-1920, 0) and Top at (0, 1080).
    switch (effect) {
      case PopupInEffects::Left:
        start = {-size.x, 0};
        break;
      case PopupInEffects::Right:
        start = {size.x, 0};
        break;
      case PopupInEffects::Top:
        start = {0, size.y};
        break;
      case PopupInEffects::Bottom:
        start = {0, -size.y};
        break;
    }
  }
  fill(type, title, description, buttons);
  auto& tweens = runtime().system<engine::TweenSystem>();
  // Stops a slide still running from an earlier show, which would go on moving the same rect.
  tweens.killAll(gameObject());
  if (rect) {
    rect->anchoredPosition = start;
    // OutBack runs slightly past the rest position before settling on it.
    tweens.moveAnchoredTo(*rect, restPosition_, kSlideTime, engine::Ease::OutBack);
  }
  visibility = true;
  // Switches off the scaling in update(). A shrink left over from dismiss() would otherwise run on
  // and end in reset(), stripping the buttons just bound.
  isScaling_ = false;
  targetScale_ = 1;
  setScale(1);
  lockTouches(true);
  playSound();
}

void UIPopup::show(UIPopupType type, const std::string& title, const std::string& description,
                   const PopupButtons& buttons) {
  reset();
  fill(type, title, description, buttons);
  if (auto* rect = getComponent<engine::RectTransform>()) {
    runtime().system<engine::TweenSystem>().killAll(gameObject());
    rect->anchoredPosition = restPosition_;
  }
  visibility = true;
  // Growth starts from the current scale: 0 after a finished dismissal, or perhaps 0.4 when shown
  // again in the middle of a shrink.
  isScaling_ = true;
  targetScale_ = 1;
  playSound();
  lockTouches(true);
}

void UIPopup::dismiss() {
  // The next slide-in starts again from the edge.
  runtime().system<engine::TweenSystem>().killAll(gameObject());
  if (auto* rect = getComponent<engine::RectTransform>()) rect->anchoredPosition = restPosition_;
  visibility = false;
  isScaling_ = true;
  targetScale_ = 0;
  // Touches are released at once, while the popup is still shrinking; its listeners stay until
  // update() calls reset().
  lockTouches(false);
}

void UIPopup::update() {
  if (!isScaling_) return;
  float s = transform().localScale().x;
  s = engine::math::smoothDamp(s, targetScale_, currentVelocity_, timeToScale, time().deltaTime());
  // Smoothing only creeps towards its target, so the last hundredth is skipped: growing to 1, a
  // scale of 0.992 becomes exactly 1 and the movement ends. The velocity is cleared so that the
  // next movement starts from rest.
  if (std::fabs(s - targetScale_) < 0.01f) {
    s = targetScale_;
    isScaling_ = false;
    currentVelocity_ = 0;
  }
  setScale(s);
  // Waits for the end of the shrink, so hidden buttons do not reappear while the popup can still
  // be seen.
  if (!isScaling_ && targetScale_ == 0) reset();
}

// Dismissing does not clear the texts, so these still return the last content afterwards;
// isVisible() tells whether it is being shown.
std::string UIPopup::titleText() const { return title_ ? title_->text : ""; }
std::string UIPopup::descriptionText() const { return description_ ? description_->text : ""; }

engine::Button* UIPopup::button(int index) const {
  return index == 0 ? button1_.get() : button2_.get();
}

std::string UIPopup::buttonLabel(int index) const {
  engine::Button* b = button(index);
  engine::Text* label = index == 0 ? button1Text_.get() : button2Text_.get();
  // activeInHierarchy() covers both a button hidden alone and the whole row hidden for a loading
  // popup.
  if (!b || !label || !b->gameObject().activeInHierarchy()) return "";
  return label->text;
}

}  // namespace kestrel
