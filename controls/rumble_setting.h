#pragma once
// Whether the pad may shake: one stored switch ("Controls.Rumble", on unless
// the player turned it off) that every shake of the game goes through.

#include <string_view>

#include "engine/input/input_state.h"

namespace engine {
class Runtime;
class SettingsStore;
}  // namespace engine

namespace kestrel::controls {

inline constexpr std::string_view kRumbleKey = "Controls.Rumble";

bool rumbleEnabled(const engine::SettingsStore& store);
void setRumbleEnabled(engine::SettingsStore& store, bool enabled);

// Asks the input system for the shake unless the profile says no; true when asked.
bool requestRumble(engine::Runtime& runtime, const engine::Rumble& rumble);

}  // namespace kestrel::controls
