#pragma once
// The player's controls as the profile holds them: bindings, look settings
// and the gyro's resting rate.

#include "controls/bindings.h"
#include "controls/gyro.h"
#include "controls/look_settings.h"

namespace kestrel::controls {

struct ControlsProfile {
  Bindings bindings = Bindings::defaults();
  LookSettings look;
  GyroBias gyroBias;

  // From the game's profile (Profile::store()).
  static ControlsProfile load();
  void save() const;
  // Bindings, look settings and the rumble switch back to the defaults; the gyro's bias stays,
  // it belongs to the device, not to a taste.
  static void resetToDefaults();
};

}  // namespace kestrel::controls
