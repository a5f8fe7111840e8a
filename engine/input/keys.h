#pragma once
// Keyboard keys, mouse buttons and pad buttons, and the names input scripts use for them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

enum class Key : std::uint8_t {
  // clang-format off
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Return, Escape, Tab, Backspace,
  Up, Down, Left, Right,
  LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, Apostrophe, Grave,
  Comma, Period, Slash, CapsLock, Insert, Delete, Home, End, PageUp, PageDown,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  KeypadEnter,
  // clang-format on
  Count
};
inline constexpr int kKeyCount = static_cast<int>(Key::Count);

// X1 and X2 are the side buttons (back and forward).
enum class MouseButton : std::uint8_t { Left, Right, Middle, X1, X2, Count };
inline constexpr int kMouseButtonCount = static_cast<int>(MouseButton::Count);

// "A".."Z", "0".."9", "Space", "Return", "Escape", "Tab", "Backspace", "Up", "Down", "Left",
// "Right", "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt", "F1".."F12",
// then the enumerator's own spelling ("Minus", "PageUp", "Keypad0", "KeypadEnter", ...).
std::string_view keyName(Key key);
// Case-insensitive; empty for an unknown name.
std::optional<Key> keyFromName(std::string_view name);

// "left", "right", "middle", "x1", "x2".
std::string_view mouseButtonName(MouseButton button);
std::optional<MouseButton> mouseButtonFromName(std::string_view name);

// A game controller's buttons by position, in SDL's game controller order: A is the bottom
// face button, B the right, X the left, Y the top, whatever the pad prints on them.
enum class PadButton : std::uint8_t {
  // clang-format off
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight, Misc, Paddle1, Paddle2, Paddle3, Paddle4, Touchpad,
  // clang-format on
  Count
};
inline constexpr int kPadButtonCount = static_cast<int>(PadButton::Count);

// The enumerator's own spelling: "A", "LeftShoulder", "DpadUp", "Paddle1", ...
std::string_view padButtonName(PadButton button);
// Case-insensitive; empty for an unknown name.
std::optional<PadButton> padButtonFromName(std::string_view name);

}  // namespace engine
