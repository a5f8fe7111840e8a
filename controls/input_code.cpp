/*
 * Translates an InputCode to and from its stored text, and to the label a player reads. The code
 * byte means something different for each device, so every function picks its table or engine
 * lookup by device first. The tables here are indexed by enum values, so their order must follow
 * those enums. Unknown text parses to nullopt, and codes beyond a local table give an empty name.
 */
#include "controls/input_code.h"

#include <array>

namespace kestrel::controls {
namespace {

// In the order of engine::PadButton. Leaving out an entry still compiles and gives an empty label
// at the end, while one too many does not compile.
constexpr std::array<std::string_view, engine::kPadButtonCount> kPadLabels = {
    "Pad A",      "Pad B",      "Pad X",        "Pad Y",       "Pad Back",     "Pad Guide",
    "Pad Start",  "Left Stick", "Right Stick",  "Left Bumper", "Right Bumper", "D-Pad Up",
    "D-Pad Down", "D-Pad Left", "D-Pad Right",  "Pad Misc",    "Paddle 1",     "Paddle 2",
    "Paddle 3",   "Paddle 4",   "Pad Touchpad",
};
constexpr std::array<std::string_view, 2> kTriggerNames = {"LeftTrigger", "RightTrigger"};
constexpr std::array<std::string_view, 2> kTriggerLabels = {"Left Trigger", "Right Trigger"};

// Indexed by Device. Pad buttons and triggers share "Pad", so parseInputCode has to tell them
// apart by name.
constexpr std::array<std::string_view, 5> kDevicePrefixes = {"Key", "Mouse", "Wheel", "Pad", "Pad"};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Ignores case for ASCII letters only; other bytes must match exactly.
bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string_view wheelName(std::uint8_t code) { return code == 0 ? "up" : "down"; }

}  // namespace

std::string formatInputCode(InputCode code) {
  std::string out(kDevicePrefixes[static_cast<std::size_t>(code.device)]);
  out += ':';
  switch (code.device) {
    case Device::Keyboard:
      out += engine::keyName(static_cast<engine::Key>(code.code));
      break;
    case Device::Mouse:
      out += engine::mouseButtonName(static_cast<engine::MouseButton>(code.code));
      break;
    case Device::Wheel:
      out += wheelName(code.code);
      break;
    case Device::Pad:
      out += engine::padButtonName(static_cast<engine::PadButton>(code.code));
      break;
    case Device::PadTrigger:
      out += code.code < kTriggerNames.size() ? kTriggerNames[code.code] : std::string_view{};
      break;
  }
  return out;
}

std::optional<InputCode> parseInputCode(std::string_view text) {
  const std::size_t colon = text.find(':');
  // Text is split at the first colon, so a later colon belongs to the name.
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view prefix = text.substr(0, colon), name = text.substr(colon + 1);
  if (sameText(prefix, "Key")) {
    if (auto k = engine::keyFromName(name)) return InputCode::key(*k);
  } else if (sameText(prefix, "Mouse")) {
    if (auto b = engine::mouseButtonFromName(name)) return InputCode::mouse(*b);
  } else if (sameText(prefix, "Wheel")) {
    if (sameText(name, "up")) return InputCode::wheel(WheelStep::Up);
    if (sameText(name, "down")) return InputCode::wheel(WheelStep::Down);
  } else if (sameText(prefix, "Pad")) {
    // Button names are tried first, then trigger names: "Pad:RightTrigger" matches no button,
    // reaches index 1 of kTriggerNames and becomes Trigger::Right.
    if (auto b = engine::padButtonFromName(name)) return InputCode::pad(*b);
    for (std::size_t i = 0; i < kTriggerNames.size(); ++i)
      if (sameText(name, kTriggerNames[i])) return InputCode::trigger(static_cast<Trigger>(i));
  }
  // Reached with an unknown prefix, and also with a known prefix whose name was not recognised.
  return std::nullopt;
}

std::string inputCodeLabel(InputCode code) {
  switch (code.device) {
    case Device::Keyboard:
      return std::string(engine::keyName(static_cast<engine::Key>(code.code)));
    case Device::Mouse: {
      constexpr std::array<std::string_view, 5> kLabels = {
          "Left Mouse", "Right Mouse", "Middle Mouse", "Mouse Back", "Mouse Forward"};
      // In the order of engine::MouseButton; a code of 5 or more gives an empty label.
      return code.code < kLabels.size() ? std::string(kLabels[code.code]) : std::string();
    }
    case Device::Wheel:
      return code.code == 0 ? "Wheel Up" : "Wheel Down";
    case Device::Pad:
      return code.code < kPadLabels.size() ? std::string(kPadLabels[code.code]) : std::string();
    case Device::PadTrigger:
      return code.code < kTriggerLabels.size() ? std::string(kTriggerLabels[code.code])
                                               : std::string();
  }
  return {};
}

}  // namespace kestrel::controls
