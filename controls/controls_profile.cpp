/*
 * Gathers the bindings, look settings and gyro bias from the one store Profile::store() returns,
 * and writes them back there.
 */
#include "controls/controls_profile.h"

#include "controls/rumble_setting.h"
#include "profile/profile.h"

namespace kestrel::controls {

ControlsProfile ControlsProfile::load() {
  const engine::SettingsStore& store = Profile::store();
  ControlsProfile p;
  p.bindings = Bindings::load(store);
  p.look = LookSettings::load(store);
  p.gyroBias = GyroBias::load(store);
  return p;
}

void ControlsProfile::save() const {
  engine::SettingsStore& store = Profile::store();
  bindings.save(store);
  look.save(store);
  gyroBias.save(store);
}

// Changes the store alone: a ControlsProfile loaded earlier keeps its values, and its save() would
// store them again.
void ControlsProfile::resetToDefaults() {
  engine::SettingsStore& store = Profile::store();
  Bindings::resetStored(store);
  LookSettings::resetStored(store);
  store.deleteKey(kRumbleKey);
}

}  // namespace kestrel::controls
