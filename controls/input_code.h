#pragma once
// One physical input an action can be bound to: a key, a mouse button, a
// wheel direction or a pad button (the triggers count as buttons).
//
// Text form, as the profile stores it: "Key:R", "Mouse:left", "Wheel:up",
// "Pad:RightTrigger".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input/keys.h"

namespace kestrel::controls {

// The pad's triggers bind like buttons: pulled past half way is held.
enum class Trigger : std::uint8_t { Left, Right };
inline constexpr float kTriggerPressed = 0.5f;

enum class WheelStep : std::uint8_t { Up, Down };

// The device an input belongs to; also what the player used last.
enum class Device : std::uint8_t { Keyboard, Mouse, Wheel, Pad, PadTrigger };

struct InputCode {
  Device device = Device::Keyboard;
  std::uint8_t code = 0;

  static InputCode key(engine::Key k) { return {Device::Keyboard, static_cast<std::uint8_t>(k)}; }
  static InputCode mouse(engine::MouseButton b) {
    return {Device::Mouse, static_cast<std::uint8_t>(b)};
  }
  static InputCode wheel(WheelStep s) { return {Device::Wheel, static_cast<std::uint8_t>(s)}; }
  static InputCode pad(engine::PadButton b) { return {Device::Pad, static_cast<std::uint8_t>(b)}; }
  static InputCode trigger(Trigger t) { return {Device::PadTrigger, static_cast<std::uint8_t>(t)}; }

  bool isPad() const { return device == Device::Pad || device == Device::PadTrigger; }
  bool operator==(const InputCode&) const = default;
};

// "Key:R" etc.; parsing is case-insensitive and refuses unknown names and
// codes out of range.
std::string formatInputCode(InputCode code);
std::optional<InputCode> parseInputCode(std::string_view text);

// What the controls page and card show: "R", "Left Mouse", "Wheel Up", "Pad A".
std::string inputCodeLabel(InputCode code);

}  // namespace kestrel::controls
