#pragma once
// The one place the controls read the engine's input: whether an input is
// held or went down this frame, how far the mouse, sticks and gyro moved, and
// which kind of device the player used last.

#include <optional>
#include <vector>

#include "controls/input_code.h"
#include "engine/core/math.h"

namespace engine {
class InputState;
}

namespace kestrel::controls {

// What the player is using now, for the controls card and the touch buttons.
enum class ActiveDevice : std::uint8_t { Touch, KeyboardMouse, Pad };

bool inputHeld(const engine::InputState& in, InputCode code);
// Went down this frame. A trigger has no edge of its own: the action's
// state finds it from the held value of the frame before.
bool inputWentDown(const engine::InputState& in, InputCode code);

// Pixels the mouse moved this frame; x right, y up.
engine::Vector2 mouseMotion(const engine::InputState& in);
// The look stick (the pad's right stick, or an on-screen one), -1..1, y up.
engine::Vector2 lookStick(const engine::InputState& in);
// Radians a second about the pad's (or device's) own x, y, z; empty without a gyro.
std::optional<engine::Vector3> gyroRate(const engine::InputState& in);

// Waits for the input a rebinding takes: the first key, mouse button, wheel
// step, pad button or trigger pressed after begin(). What was already held
// at begin() must be let go first, so the click that started it never binds.
class InputCapture {
 public:
  void begin(const engine::InputState& in);
  std::optional<InputCode> poll(const engine::InputState& in);

 private:
  bool fresh(const engine::InputState& in, InputCode code);
  std::vector<InputCode> heldAtBegin_;
};

// The device the player used last, or `previous` when none spoke yet.
ActiveDevice activeDevice(const engine::InputState& in, ActiveDevice previous);

}  // namespace kestrel::controls
