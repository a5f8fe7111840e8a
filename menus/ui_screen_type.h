#pragma once
// The menu's screens and popups by kind, and the scene's button-to-screen pairs.
#include <cstdint>
#include <string>

#include "engine/core/component.h"

namespace engine {
class Button;
}

namespace kestrel {

enum class UIScreenType : int32_t {
  MainMenu = 0,
  Settings = 1,
  LevelSelection = 2,
  WeaponSelection = 3,
  Loading = 4,
  Store = 5,
  SelectMap = 6,
};
inline constexpr int kScreenTypeCount = 7;

enum class UIPopupType : int32_t { OneButtonPopup = 0, TwoButtonPopup = 1, LoadingPopup = 2 };

// The side a popup slides in from.
enum class PopupInEffects : int32_t { Left = 0, Right = 1, Top = 2, Bottom = 3 };

// The player-facing name ("Level Selection"); empty for a value out of range.
std::string screenDisplayName(UIScreenType type);
// The enumerator's own name ("LevelSelection"), for log lines.
std::string screenEnumName(UIScreenType type);

struct NavigationPair {
  engine::Ref<engine::Button> button;
  UIScreenType screen = UIScreenType::MainMenu;
};

}  // namespace kestrel

namespace engine {

// Scene files write screens by name: "screen": "LevelSelection".
template <>
struct FieldCodec<kestrel::UIScreenType> {
  static bool read(kestrel::UIScreenType& out, const Value& v, const FieldContext&,
                   std::string& error);
};
template <>
struct FieldCodec<kestrel::PopupInEffects> {
  static bool read(kestrel::PopupInEffects& out, const Value& v, const FieldContext&,
                   std::string& error);
};
// {"button": {"ref": "play"}, "screen": "WeaponSelection"}
template <>
struct FieldCodec<kestrel::NavigationPair> {
  static bool read(kestrel::NavigationPair& out, const Value& v, const FieldContext& ctx,
                   std::string& error);
};

}  // namespace engine
