/*
 * Reads and writes the rumble switch, and checks it in the player's profile on each request, so a
 * changed setting applies from the next shake; a shake already running is not stopped here.
 */
#include "controls/rumble_setting.h"

#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/platform/settings_store.h"
#include "profile/profile.h"

namespace kestrel::controls {

bool rumbleEnabled(const engine::SettingsStore& store) { return store.getInt(kRumbleKey, 1) != 0; }

void setRumbleEnabled(engine::SettingsStore& store, bool enabled) {
  store.setInt(kRumbleKey, enabled ? 1 : 0);
}

bool requestRumble(engine::Runtime& runtime, const engine::Rumble& rumble) {
  if (!rumbleEnabled(Profile::store())) return false;
  runtime.system<engine::InputSystem>().rumble(rumble);
  return true;
}

}  // namespace kestrel::controls
