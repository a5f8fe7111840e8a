/*
 * Turns an InputCode, a device and a small number, into the matching question to the engine's
 * input state. inputHeld() and inputWentDown() check the number's range first and then switch on
 * the device; ActionState::read() builds its actions from these two answers. InputCapture uses
 * them as well: begin() notes what is held, then poll() is called until it returns a new input.
 */
#include "controls/device_query.h"

#include <algorithm>

#include "engine/input/input_state.h"

namespace kestrel::controls {
namespace {

engine::Key asKey(InputCode c) { return static_cast<engine::Key>(c.code); }
engine::MouseButton asButton(InputCode c) { return static_cast<engine::MouseButton>(c.code); }
engine::PadButton asPad(InputCode c) { return static_cast<engine::PadButton>(c.code); }

// A wheel at rest is 0 and matches neither direction.
bool wheelStepped(const engine::InputState& in, InputCode c) {
  // Positive rolls away from the player: the wheel's "up".
  return c.code == static_cast<std::uint8_t>(WheelStep::Up) ? in.wheel() > 0 : in.wheel() < 0;
}

bool triggerHeld(const engine::InputState& in, InputCode c) {
  const auto axis = c.code == static_cast<std::uint8_t>(Trigger::Left)
                        ? engine::axes::kPadLeftTrigger
                        : engine::axes::kPadRightTrigger;
  // The trigger is an axis, so it counts as held only above the threshold; a value equal to it
  // does not.
  return in.axis(axis) > kTriggerPressed;
}

// The code is a bare number that gets cast to an engine enum, so it is checked against its
// device's count before any cast. Wheel and trigger have two values each, 0 and 1.
bool valid(InputCode c) {
  switch (c.device) {
    case Device::Keyboard:
      return c.code < engine::kKeyCount;
    case Device::Mouse:
      return c.code < engine::kMouseButtonCount;
    case Device::Wheel:
    case Device::PadTrigger:
      return c.code < 2;
    case Device::Pad:
      return c.code < engine::kPadButtonCount;
  }
  return false;
}

// Every input a player could press, in the order a capture prefers them.
std::vector<InputCode> everyInput() {
  std::vector<InputCode> all;
  for (int k = 0; k < engine::kKeyCount; ++k) all.push_back(InputCode::key(engine::Key(k)));
  for (int b = 0; b < engine::kMouseButtonCount; ++b)
    all.push_back(InputCode::mouse(engine::MouseButton(b)));
  all.push_back(InputCode::wheel(WheelStep::Up));
  all.push_back(InputCode::wheel(WheelStep::Down));
  for (int b = 0; b < engine::kPadButtonCount; ++b)
    all.push_back(InputCode::pad(engine::PadButton(b)));
  all.push_back(InputCode::trigger(Trigger::Left));
  all.push_back(InputCode::trigger(Trigger::Right));
  return all;
}

}  // namespace

bool inputHeld(const engine::InputState& in, InputCode code) {
  if (!valid(code)) return false;
  switch (code.device) {
    case Device::Keyboard:
      return in.key(asKey(code));
    case Device::Mouse:
      return in.mouseButton(asButton(code));
    case Device::Wheel:
      return wheelStepped(in, code);
    case Device::Pad:
      return in.padButton(asPad(code));
    case Device::PadTrigger:
      return triggerHeld(in, code);
  }
  return false;
}

bool inputWentDown(const engine::InputState& in, InputCode code) {
  if (!valid(code)) return false;
  switch (code.device) {
    case Device::Keyboard:
      return in.keyDown(asKey(code));
    case Device::Mouse:
      return in.mouseButtonDown(asButton(code));
    // A wheel step has no held phase, so both queries give the same answer for it.
    case Device::Wheel:
      return wheelStepped(in, code);
    case Device::Pad:
      return in.padButtonDown(asPad(code));
    // ActionState::read() still sees the pull as a press: held is true now and was false in its
    // previous read.
    case Device::PadTrigger:
      return false;
  }
  return false;
}

engine::Vector2 mouseMotion(const engine::InputState& in) { return in.mouseMotion(); }

engine::Vector2 lookStick(const engine::InputState& in) {
  return {in.axis(engine::axes::kLookX), in.axis(engine::axes::kLookY)};
}

std::optional<engine::Vector3> gyroRate(const engine::InputState& in) {
  if (!in.hasGyro()) return std::nullopt;
  return in.gyroRate();
}

// Starting again discards the inputs noted by an earlier capture.
void InputCapture::begin(const engine::InputState& in) {
  heldAtBegin_.clear();
  for (InputCode c : everyInput())
    if (inputHeld(in, c)) heldAtBegin_.push_back(c);
}

// An input noted at begin() passes through three stages. While the left button is still down it
// gives false; on the poll that finds it up it leaves the list and still gives false; the next
// press counts. The went-down test also catches a tap that ended within the frame.
bool InputCapture::fresh(const engine::InputState& in, InputCode code) {
  auto it = std::find(heldAtBegin_.begin(), heldAtBegin_.end(), code);
  if (it == heldAtBegin_.end()) return inputHeld(in, code) || inputWentDown(in, code);
  if (!inputHeld(in, code)) heldAtBegin_.erase(it);  // let go: from now on it counts
  return false;
}

// Stops at the first fresh input, so with two pressed in the same frame the order of everyInput()
// decides: a key wins over a pad button. Without begin() the list is empty and an input already
// held would be returned at once.
std::optional<InputCode> InputCapture::poll(const engine::InputState& in) {
  for (InputCode c : everyInput())
    if (fresh(in, c)) return c;
  return std::nullopt;
}

// Keyboard and mouse count as one device, so moving between them changes nothing.
ActiveDevice activeDevice(const engine::InputState& in, ActiveDevice previous) {
  switch (in.lastDevice()) {
    case engine::InputDevice::Touch:
      return ActiveDevice::Touch;
    case engine::InputDevice::Mouse:
    case engine::InputDevice::Keyboard:
      return ActiveDevice::KeyboardMouse;
    case engine::InputDevice::Pad:
      return ActiveDevice::Pad;
    case engine::InputDevice::None:
      break;
  }
  return previous;
}

}  // namespace kestrel::controls
