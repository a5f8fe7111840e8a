#pragma once
// What the player can do, whatever the device: each action has a name that
// the settings screen shows and a profile key that holds its bindings.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrel::controls {

enum class Action : std::uint8_t {
  MoveForward,
  MoveBack,
  MoveLeft,
  MoveRight,
  Fire,
  Aim,
  Reload,
  Grenade,
  FlashBang,
  Use,
  Pause,
  Map,
  Crouch,
  Jump,
  Sprint,
  NextWeapon,
  PreviousWeapon,
  Weapon1,
  Weapon2,
  Weapon3,
  Weapon4,
  Weapon5,
  Weapon6,
  Weapon7,
  Weapon8,
  Weapon9,
  Count
};
inline constexpr int kActionCount = static_cast<int>(Action::Count);
inline constexpr int kNumberedWeapons = 9;

// Every action, in the order the controls page lists them.
std::array<Action, kActionCount> allActions();

// "Fire", "Move Forward", "Weapon 3", ...: the label of the controls page.
std::string_view actionLabel(Action action);
// The profile key of its bindings, "Controls.Fire" etc. Stored profiles
// depend on these texts: never rename one.
std::string_view actionKey(Action action);
std::optional<Action> actionFromKey(std::string_view key);

// Weapon1 for 1 .. Weapon9 for 9; empty outside 1..9.
std::optional<Action> numberedWeapon(int number);

}  // namespace kestrel::controls
