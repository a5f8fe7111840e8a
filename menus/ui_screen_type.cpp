/*
 * Turns screen types into text and reads the menu's enum and navigation fields from scene values.
 * One name table serves both log text and scene parsing, so a renamed entry changes what scene
 * files must contain.
 */
#include "menus/ui_screen_type.h"

#include <array>

#include "engine/ui/widgets.h"

namespace kestrel {

namespace {
// Both tables are indexed by the enum's value, so their order must follow UIScreenType. A table
// that is too short still compiles and leaves null entries at its end.
constexpr std::array<const char*, kScreenTypeCount> kEnumNames = {
    "MainMenu", "Settings", "LevelSelection", "WeaponSelection", "Loading", "Store", "SelectMap"};
constexpr std::array<const char*, kScreenTypeCount> kDisplayNames = {
    "Main Menu", "Settings", "Level Selection", "Weapon Selection",
    "Loading",   "Store",    "Map Select"};

bool inRange(UIScreenType type) {
  const auto i = static_cast<int32_t>(type);
  return i >= 0 && i < kScreenTypeCount;
}
}  // namespace

std::string screenDisplayName(UIScreenType type) {
  return inRange(type) ? kDisplayNames[static_cast<size_t>(type)] : "";
}

// A value outside the enum comes back as its number, so 9 gives "9" and a log line still shows
// what was stored.
std::string screenEnumName(UIScreenType type) {
  return inRange(type) ? kEnumNames[static_cast<size_t>(type)]
                       : std::to_string(static_cast<int32_t>(type));
}

}  // namespace kestrel

namespace engine {

bool FieldCodec<kestrel::UIScreenType>::read(kestrel::UIScreenType& out, const Value& v,
                                             const FieldContext&, std::string& error) {
  return readEnumName(out, v, kestrel::kEnumNames, error);
}

bool FieldCodec<kestrel::PopupInEffects>::read(kestrel::PopupInEffects& out, const Value& v,
                                               const FieldContext&, std::string& error) {
  // Listed in the enumerators' numeric order, Left = 0 to Bottom = 3.
  static constexpr std::array<const char*, 4> names = {"Left", "Right", "Top", "Bottom"};
  return readEnumName(out, v, names, error);
}

bool FieldCodec<kestrel::NavigationPair>::read(kestrel::NavigationPair& out, const Value& v,
                                               const FieldContext& ctx, std::string& error) {
  if (!v.isMap()) return error = "expected {\"button\": ..., \"screen\": ...}", false;
  const ValueMap& m = v.asMap();
  // Unknown keys are refused before the required ones are looked up, so a misspelt key is reported
  // by its own name.
  for (const auto& [key, value] : m) {
    if (key != "button" && key != "screen") return error = "unknown key '" + key + "'", false;
  }
  auto button = m.find("button");
  auto screen = m.find("screen");
  if (button == m.end() || screen == m.end())
    return error = "a navigation pair needs \"button\" and \"screen\"", false;
  // Filled as a local and copied at the end, so a failed read leaves out unchanged.
  kestrel::NavigationPair pair;
  if (!FieldCodec<Ref<Button>>::read(pair.button, button->second, ctx, error)) {
    error = "button: " + error;
    return false;
  }
  if (!FieldCodec<kestrel::UIScreenType>::read(pair.screen, screen->second, ctx, error)) {
    error = "screen: " + error;
    return false;
  }
  out = pair;
  return true;
}

}  // namespace engine
