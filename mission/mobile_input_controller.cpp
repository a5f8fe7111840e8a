/*
 * Turns the on-screen stick, the HUD buttons and free fingers into fields of the shared
 * InputControl record, once a frame. The button handlers keep their push in buttonMoveY_ and
 * runHeld_; update applies it after readStick has run, so a steering stick wins over the buttons.
 * Look values stay in the record until something rewrites them, so touchLooked_ remembers that a
 * drag set them and they are cleared when it stops. Without an InputControl, update does nothing.
 */
#include "mission/mobile_input_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/ui/touch_joystick.h"
#include "engine/ui/ui_system.h"
#include "player/body/input_control.h"
#include "profile/profile.h"

namespace kestrel {

void MobileInputController::reflect(engine::TypeBuilder& t) {
  // After the pad has written the input record, before the auto-walk.
  t.order(kTouchInputOrder)
      .field("input", &MobileInputController::input)
      .field("walker", &MobileInputController::walker)
      .operation("updateSensitivity", &MobileInputController::updateSensitivity)
      .operation("zoomBtnOnClick", &MobileInputController::zoomBtnOnClick)
      .operation("walkBtnPreseed", &MobileInputController::walkBtnPressed)
      .operation("walkBtnUnPressed", &MobileInputController::walkBtnUnPressed)
      .operation("runBtnPressed", &MobileInputController::runBtnPressed)
      .operation("runBtnUnPressed", &MobileInputController::runBtnUnPressed)
      .operation("selectGrenade", &MobileInputController::selectGrenade)
      .operation("deselectGrenade", &MobileInputController::deselectGrenade)
      .operation("selectNextGrenade", &MobileInputController::selectNextGrenade)
      .operation("disableSelectGrenade", &MobileInputController::disableSelectGrenade)
      .operation("decreaseRunInput", &MobileInputController::decreaseRunInput);
}

void MobileInputController::start() {
  if (!input) input = runtime().findObjectOfType<InputControl>();
  updateSensitivity();
}

void MobileInputController::updateSensitivity() {
  // clamp passes NaN through, because its comparisons with NaN are false, so a damaged setting
  // still needs the check below. An infinite one is already brought into 0.2..1 here.
  sensitivity = std::clamp(Profile::store().getFloat("Sensitivity", 0.5f), 0.2f, 1.0f);
  if (!std::isfinite(sensitivity)) sensitivity = 0.5f;
}

void MobileInputController::zoomBtnOnClick() {
  // A toggle: one click holds the zoom until the next click.
  if (input) input->zoomHold = !input->zoomHold;
}

void MobileInputController::walkBtnPressed() {
  // A ramp still running from a released run button would pull buttonMoveY_ back to 0 under the
  // held walk button.
  stopRoutine("decreaseRunInput");
  buttonMoveY_ = 1;
}

void MobileInputController::walkBtnUnPressed() {
  buttonMoveY_ = 0;
  // update skips a zero buttonMoveY_, so the forward push already in the record has to be cleared
  // here.
  if (input) input->moveY = 0;
}

void MobileInputController::runBtnPressed() {
  stopRoutine("decreaseRunInput");
  runHeld_ = true;
  buttonMoveY_ = 1;
  if (input) input->sprintHold = true;
}

// Sprinting ends at once, while the forward push fades out in decreaseRunInput.
void MobileInputController::runBtnUnPressed() {
  runHeld_ = false;
  if (input) input->sprintHold = false;
  startRoutine("decreaseRunInput", decreaseRunInput());
}

engine::TimedRoutine MobileInputController::decreaseRunInput() {
  while (buttonMoveY_ > 0) {
    // At 5 units a second a full push of 1 takes 0.2 s to fade, about 12 frames at 60 fps.
    buttonMoveY_ = engine::math::moveTowards(buttonMoveY_, 0, 5 * time().deltaTime());
    if (input) input->moveY = buttonMoveY_;
    co_await engine::waitFrame();
  }
}

void MobileInputController::selectGrenade() {
  if (input) input->grenadeHold = true;
}

void MobileInputController::deselectGrenade() {
  if (input) input->grenadeHold = false;
}

void MobileInputController::selectNextGrenade() {
  if (input) input->selectGrenPress = true;
  // Holds the press for 0.1 s, then drops it through the operation registered in reflect.
  callLater("disableSelectGrenade", 0.1f);
}

void MobileInputController::disableSelectGrenade() {
  if (input) input->selectGrenPress = false;
}

engine::Vector2 MobileInputController::fixedTouchDelta(const engine::Touch& touch) const {
  // A finger that moved 6 px over 0.008 s counts as 12 px in a 0.016 s frame. A touch time of zero
  // makes the quotient infinite or NaN, and the raw change is used.
  float factor = time().deltaTime() / touch.deltaTime;
  if (!std::isfinite(factor)) factor = 1;
  return touch.deltaPosition * factor;
}

void MobileInputController::update() {
  if (!input) return;
  readStick();
  // On the frame the stick is let go, readStick zeroes moveY and the sprint flag; a button still
  // held puts them back here.
  if (!stickSteered_ && buttonMoveY_ != 0) {
    input->moveY = buttonMoveY_;
    if (runHeld_) input->sprintHold = true;
  }
  readLook();
}

void MobileInputController::readStick() {
  if (!walker) return;
  const float x = walker->horizontal(), y = walker->vertical();
  const bool steering = walker->isHeld() || x != 0 || y != 0;
  // A stick at rest leaves the record to the pad, the keys and the walk and run
  // buttons; only its own release brings the player to a stop.
  if (!steering && !stickSteered_) return;
  stickSteered_ = steering;
  // Doubled, so a stick halfway out at 0.5 already writes 1. Sprint looks at the undoubled y and
  // needs more than 0.9 forward or back.
  input->moveX = 2 * x;
  input->moveY = 2 * y;
  input->sprintHold = y > 0.9f || y < -0.9f;
}

void MobileInputController::readLook() {
  const auto touches = runtime().system<engine::InputSystem>().state().touches();
  if (touches.empty()) {
    // A look left over from the last drag would turn the view on its own.
    if (touchLooked_) input->lookX = input->lookY = 0;
    touchLooked_ = false;
    return;
  }
  const engine::UISystem* ui = runtime().findSystem<engine::UISystem>();
  auto overWidget = [ui](const engine::Touch& t) {
    return ui && ui->isPointerOverWidget(t.fingerId);
  };
  // The last finger off the widgets looks; with none off them, the first finger.
  const engine::Touch* chosen = &touches.front();
  for (const engine::Touch& t : touches)
    if (!overWidget(t)) chosen = &t;

  switch (chosen->phase) {
    case engine::TouchPhase::Moved: {
      if (overWidget(*chosen)) return;
      const engine::Vector2 d = fixedTouchDelta(*chosen);
      // Each axis has its own dead zone. A 10 px change at sensitivity 0.5 gives 10 * 0.08 * 0.5 =
      // 0.4.
      input->lookX = std::abs(d.x) > kDragThreshold ? d.x * kLookScale * sensitivity : 0.0f;
      input->lookY = std::abs(d.y) > kDragThreshold ? d.y * kLookScale * sensitivity : 0.0f;
      touchLooked_ = true;
      break;
    }
    // A finger resting still looks nowhere; a lifted or cancelled one neither.
    case engine::TouchPhase::Stationary:
    case engine::TouchPhase::Ended:
    case engine::TouchPhase::Cancelled:
      // Cleared only after a drag, so look values written by another device survive a resting
      // finger.
      if (touchLooked_) input->lookX = input->lookY = 0;
      touchLooked_ = false;
      break;
    case engine::TouchPhase::Began:
      break;
  }
}

void MobileInputController::onDisable() {
  if (input) input->lookX = input->lookY = 0;
  // Forgets held buttons and the stick, so enabling again starts from rest. The zero push also
  // meets the end condition of decreaseRunInput.
  touchLooked_ = stickSteered_ = runHeld_ = false;
  buttonMoveY_ = 0;
}

}  // namespace kestrel
