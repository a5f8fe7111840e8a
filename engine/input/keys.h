#pragma once
// Keyboard keys and mouse buttons, and the names input scripts use for them.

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
  // clang-format on
  Count
};
inline constexpr int kKeyCount = static_cast<int>(Key::Count);

enum class MouseButton : std::uint8_t { Left, Right, Middle, Count };
inline constexpr int kMouseButtonCount = static_cast<int>(MouseButton::Count);

// "A".."Z", "0".."9", "Space", "Return", "Escape", "Tab", "Backspace", "Up", "Down", "Left",
// "Right", "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt", "F1".."F12".
std::string_view keyName(Key key);
// Case-insensitive; empty for an unknown name.
std::optional<Key> keyFromName(std::string_view name);

// "left", "right", "middle".
std::string_view mouseButtonName(MouseButton button);
std::optional<MouseButton> mouseButtonFromName(std::string_view name);

}  // namespace engine
