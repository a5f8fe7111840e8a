/*
 * Holds one table with a label and a profile key for each action and answers lookups in both
 * directions from it. An action's numeric value is its row, so the table has to follow the order
 * of the Action enum. The bindings walk allActions() and use actionKey() to find each action's
 * entry in the profile.
 */
#include "controls/action.h"

namespace kestrel::controls {
namespace {

// A row missing at the end of the table still compiles and leaves the last action with empty
// texts; one missing in the middle shifts every later action to the wrong texts.
struct ActionNames {
  std::string_view label, key;
};

// clang-format off
constexpr std::array<ActionNames, kActionCount> kNames = {{
    {"Move Forward", "Controls.MoveForward"}, {"Move Back", "Controls.MoveBack"},
    {"Move Left", "Controls.MoveLeft"},       {"Move Right", "Controls.MoveRight"},
    {"Fire", "Controls.Fire"},                {"Aim", "Controls.Aim"},
    {"Reload", "Controls.Reload"},            {"Grenade", "Controls.Grenade"},
    {"Flash-Bang", "Controls.FlashBang"},     {"Use", "Controls.Use"},
    {"Pause", "Controls.Pause"},              {"Map", "Controls.Map"},
    {"Crouch", "Controls.Crouch"},            {"Jump", "Controls.Jump"},
    {"Sprint", "Controls.Sprint"},            {"Next Weapon", "Controls.NextWeapon"},
    {"Previous Weapon", "Controls.PreviousWeapon"},
    {"Weapon 1", "Controls.Weapon1"}, {"Weapon 2", "Controls.Weapon2"},
    {"Weapon 3", "Controls.Weapon3"}, {"Weapon 4", "Controls.Weapon4"},
    {"Weapon 5", "Controls.Weapon5"}, {"Weapon 6", "Controls.Weapon6"},
    {"Weapon 7", "Controls.Weapon7"}, {"Weapon 8", "Controls.Weapon8"},
    {"Weapon 9", "Controls.Weapon9"},
}};
// clang-format on

std::size_t at(Action a) { return static_cast<std::size_t>(a); }

}  // namespace

std::array<Action, kActionCount> allActions() {
  std::array<Action, kActionCount> all{};
  for (int i = 0; i < kActionCount; ++i) all[static_cast<std::size_t>(i)] = static_cast<Action>(i);
  return all;
}

std::string_view actionLabel(Action action) {
  return at(action) < kNames.size() ? kNames[at(action)].label : std::string_view{};
}

std::string_view actionKey(Action action) {
  return at(action) < kNames.size() ? kNames[at(action)].key : std::string_view{};
}

std::optional<Action> actionFromKey(std::string_view key) {
  for (Action a : allActions())
    if (actionKey(a) == key) return a;
  return std::nullopt;
}

// Counts up from Weapon1, so the weapon values must stay consecutive in the enum: 3 gives Weapon1
// + 2, which is Weapon3.
std::optional<Action> numberedWeapon(int number) {
  if (number < 1 || number > kNumberedWeapons) return std::nullopt;
  return static_cast<Action>(static_cast<int>(Action::Weapon1) + number - 1);
}

}  // namespace kestrel::controls
