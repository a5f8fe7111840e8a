/*
 * Maps keys, mouse buttons and pad buttons to the names scripts use, and back. Each table lists
 * its names in the order of its enum, so the enumerator's value is the index and both directions
 * read the same table. Names are matched whatever their case; an unknown one gives nullopt, and a
 * value with no name gives an empty view.
 */
#include "engine/input/keys.h"

#include <array>

namespace engine {
namespace {

// clang-format off
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Space", "Return", "Escape", "Tab", "Backspace",
    "Up", "Down", "Left", "Right",
    "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Minus", "Equals", "LeftBracket", "RightBracket", "Backslash", "Semicolon", "Apostrophe",
    "Grave", "Comma", "Period", "Slash", "CapsLock", "Insert", "Delete", "Home", "End",
    "PageUp", "PageDown", "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5",
    "Keypad6", "Keypad7", "Keypad8", "Keypad9", "KeypadEnter",
};
// clang-format on

static_assert(!kKeyNames.back().empty(), "a name for every key");

// Keep the order of MouseButton, as with the other tables. A forgotten name shifts the rest and
// leaves the last entry empty, which the assert below catches; two swapped names compile
// unnoticed.
constexpr std::array<std::string_view, kMouseButtonCount> kMouseButtonNames = {
    "left", "right", "middle", "x1", "x2"};

// clang-format off
constexpr std::array<std::string_view, kPadButtonCount> kPadButtonNames = {
    "A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick", "RightStick",
    "LeftShoulder", "RightShoulder", "DpadUp", "DpadDown", "DpadLeft", "DpadRight",
    "Misc", "Paddle1", "Paddle2", "Paddle3", "Paddle4", "Touchpad",
};
// clang-format on

static_assert(!kMouseButtonNames.back().empty() && !kPadButtonNames.back().empty());

// ASCII letters only: 'A' is 65 and 'a' is 97, hence 32. Other bytes pass unchanged, whatever the
// locale.
constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  // Equal sizes let one index serve both views below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Gives the index of the first match, or -1.
template <std::size_t N>
int findName(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (equalsIgnoreCase(names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::string_view keyName(Key key) {
  const int i = static_cast<int>(key);
  // Count and values beyond it fall to the empty view here instead of reading past the table.
  return i >= 0 && i < kKeyCount ? kKeyNames[static_cast<std::size_t>(i)] : std::string_view{};
}

std::optional<Key> keyFromName(std::string_view name) {
  for (int i = 0; i < kKeyCount; ++i) {
    // For example "a" matches index 0, Key::A, and "5" matches index 31, Key::Num5.
    if (equalsIgnoreCase(kKeyNames[static_cast<std::size_t>(i)], name)) return static_cast<Key>(i);
  }
  return std::nullopt;
}

std::string_view mouseButtonName(MouseButton button) {
  const int i = static_cast<int>(button);
  return i >= 0 && i < kMouseButtonCount ? kMouseButtonNames[static_cast<std::size_t>(i)]
                                         : std::string_view{};
}

std::optional<MouseButton> mouseButtonFromName(std::string_view name) {
  for (int i = 0; i < kMouseButtonCount; ++i) {
    if (equalsIgnoreCase(kMouseButtonNames[static_cast<std::size_t>(i)], name)) {
      return static_cast<MouseButton>(i);
    }
  }
  return std::nullopt;
}

std::string_view padButtonName(PadButton button) {
  const int i = static_cast<int>(button);
  return i >= 0 && i < kPadButtonCount ? kPadButtonNames[static_cast<std::size_t>(i)]
                                       : std::string_view{};
}

std::optional<PadButton> padButtonFromName(std::string_view name) {
  const int i = findName(kPadButtonNames, name);
  if (i < 0) return std::nullopt;
  return static_cast<PadButton>(i);
}

}  // namespace engine
