/*
 * Lets a game controller work the menu by keeping one button highlighted. update() first gives way
 * to another input device or a rebinding in progress, then drops a focus that can no longer be
 * pressed, and only then handles B, movement and A. Movement goes from readStep() to move(), which
 * scores the reachable buttons and hands the best to setFocus(). setFocus() is the one place that
 * changes focus_ and the tint, so the old colour is given back.
 */
#include "menus/pad_menu_navigator.h"

#include <cmath>
#include <limits>

#include "controls/device_query.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "menus/controls_page.h"
#include "menus/ui_manager.h"

namespace kestrel {

using engine::PadButton;
using engine::Vector2;

namespace {

Vector2 centreOf(const engine::Button& b, const engine::UISystem& ui) {
  return ui.placementOf(b.transform()).screenRect().center();
}

}  // namespace

void PadMenuNavigator::reflect(engine::TypeBuilder&) {}

engine::Button* PadMenuNavigator::focused() const { return focus_.get(); }

// A D-pad press wins over the stick. The stick counts beyond 0.6 on either axis and the larger
// axis decides: x 0.7 with y 0.65 gives Right, and a tie goes to up or down.
PadMenuNavigator::Step PadMenuNavigator::readStep(const engine::InputState& in) {
  if (in.padButtonDown(PadButton::DpadUp)) return Step::Up;
  if (in.padButtonDown(PadButton::DpadDown)) return Step::Down;
  if (in.padButtonDown(PadButton::DpadLeft)) return Step::Left;
  if (in.padButtonDown(PadButton::DpadRight)) return Step::Right;
  const float x = in.axis(engine::axes::kPadLeftX), y = in.axis(engine::axes::kPadLeftY);
  Step stick = Step::None;
  if (std::fabs(x) > 0.6f || std::fabs(y) > 0.6f)
    stick = std::fabs(x) > std::fabs(y) ? (x > 0 ? Step::Right : Step::Left)
                                        : (y > 0 ? Step::Up : Step::Down);
  // Unscaled time, so the repeat also works while game time is paused.
  const float now = runtime().time().unscaledTime();
  // A new direction moves at once and restarts the wait: held from 10.0 s, it steps at 10.0, 10.3
  // and 10.6. Centring the stick resets held_, so the next push counts as new.
  if (stick == Step::None || stick != held_) {
    held_ = stick;
    nextRepeat_ = now + kRepeatSeconds;
    return stick;
  }
  if (now < nextRepeat_) return Step::None;
  nextRepeat_ = now + kRepeatSeconds;
  return stick;
}

bool PadMenuNavigator::reachable(engine::Button& button) const {
  const auto* ui = runtime().findSystem<engine::UISystem>();
  if (!ui || !button.isInteractable()) return false;
  // What a finger at its middle would press: covered or faded-out buttons take nothing.
  const engine::GameObject* hit = ui->raycast(centreOf(button, *ui));
  // The hit may be a child of the button, such as its label, so the parents are searched too.
  for (const engine::Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
    if (&t->gameObject() == &button.gameObject()) return true;
  return false;
}

void PadMenuNavigator::move(Step step) {
  const auto* ui = runtime().findSystem<engine::UISystem>();
  if (!ui) return;
  engine::Button* current = focus_.get();
  if (current && !reachable(*current)) current = nullptr;
  // With no focus the search starts at the top left corner; y grows upwards, so that is the
  // screen's full height.
  const Vector2 from = current ? centreOf(*current, *ui) : Vector2{0, ui->screenSize().y};
  engine::Button* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (engine::Button* b : runtime().findObjectsOfType<engine::Button>()) {
    if (b == current || !reachable(*b)) continue;
    const Vector2 d = centreOf(*b, *ui) - from;
    float along = 0, across = 0;
    switch (current ? step : Step::None) {
      case Step::Up:
        along = d.y, across = d.x;
        break;
      case Step::Down:
        along = -d.y, across = d.x;
        break;
      case Step::Right:
        along = d.x, across = d.y;
        break;
      case Step::Left:
        along = -d.x, across = d.y;
        break;
      case Step::None:
        // A constant along keeps every button in play and leaves the distance to decide, since the
        // score is then 1 + 2 * distance.
        along = 1, across = d.magnitude();
        break;  // nearest the top left
    }
    // Buttons behind or exactly level with the current one are not in the direction asked for.
    if (along <= 0) continue;
    // Sideways distance counts double: a button 100 ahead and 60 aside scores 220 and loses to one
    // 200 straight ahead.
    const float score = along + 2 * std::fabs(across);
    if (score < bestScore) bestScore = score, best = b;
  }
  if (best) setFocus(best);
}

void PadMenuNavigator::setFocus(engine::Button* button) {
  // The old colour goes back before the new one is read, so focusing the same button twice does
  // not lighten it twice.
  if (engine::Button* old = focus_.get())
    if (auto* image = old->getComponent<engine::Image>()) image->color = focusColor_;
  focus_ = button;
  if (!button) return;
  if (auto* image = button->getComponent<engine::Image>()) {
    focusColor_ = image->color;
    image->color = engine::Color::lerp(image->color, engine::Color::white(), 0.45f);
  }
}

void PadMenuNavigator::goBack() {
  // An open controls page takes the B press; the UIManager goes back only when there is none.
  if (ControlsPage* page = runtime().findObjectOfType<ControlsPage>(); page && page->isOpen()) {
    page->close();
    return;
  }
  if (UIManager* manager = UIManager::instance(runtime())) manager->goBack();
}

void PadMenuNavigator::update() {
  const engine::InputState& in = runtime().system<engine::InputSystem>().state();
  if (in.lastDevice() != engine::InputDevice::Pad) {
    setFocus(nullptr);  // a finger or the mouse took over
    return;
  }
  // A rebinding waits for this very button press.
  if (ControlsPage* page = runtime().findObjectOfType<ControlsPage>(); page && page->capturing())
    return;
  if (engine::Button* f = focus_.get(); f && !reachable(*f)) setFocus(nullptr);
  if (in.padButtonDown(PadButton::B)) {
    goBack();
    return;
  }
  // Taken before move() can set a focus, so the A press that brings up the highlight does not also
  // click. Without a focus the direction is ignored and the search starts from the corner.
  const bool hadFocus = focus_.get() != nullptr;
  if (const Step step = readStep(in); step != Step::None || (!hadFocus && in.anyPadButton()))
    move(hadFocus ? step : Step::None);
  // The first press only shows where the highlight is.
  if (hadFocus && in.padButtonDown(PadButton::A))
    if (engine::Button* f = focus_.get()) f->click();
}

// update() cannot give the colour back once the component is disabled, so it is done here.
void PadMenuNavigator::onDisable() { setFocus(nullptr); }

}  // namespace kestrel
