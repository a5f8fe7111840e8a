/*
 * Moves LookSettings between memory and the settings store. Load, save and resetStored share the
 * same keys, with kKeys holding the sensitivity pair of each device in LookDevice order. Load
 * starts from the struct's defaults and replaces them only with usable values, so a damaged
 * profile still yields working settings.
 */
#include "controls/look_settings.h"

#include <cmath>

#include "engine/core/math.h"
#include "engine/platform/settings_store.h"

namespace kestrel::controls {
namespace {

// clang-format off
constexpr std::array<std::array<std::string_view, 2>, kLookDeviceCount> kKeys = {{
    {"Controls.Touch.Horizontal", "Controls.Touch.Vertical"},
    {"Controls.Mouse.Horizontal", "Controls.Mouse.Vertical"},
    {"Controls.Stick.Horizontal", "Controls.Stick.Vertical"},
    {"Controls.Gyro.Horizontal", "Controls.Gyro.Vertical"},
}};
// clang-format on

float readSensitivity(const engine::SettingsStore& store, std::string_view key) {
  const float v = store.getFloat(key, 1.0f);
  // Checked before the clamp, since NaN compares false with both limits and could pass through it.
  if (!std::isfinite(v)) return 1.0f;
  // A stored 9 becomes 5, and a stored 0 becomes 0.1, so a device cannot be silenced this way.
  return engine::math::clamp(v, kMinSensitivity, kMaxSensitivity);
}

}  // namespace

std::string_view lookDeviceName(LookDevice device) {
  constexpr std::array<std::string_view, kLookDeviceCount> kNames = {"Touch", "Mouse", "Stick",
                                                                     "Gyro"};
  const auto i = static_cast<std::size_t>(device);
  return i < kNames.size() ? kNames[i] : std::string_view{};
}

std::string_view sensitivityKey(LookDevice device, bool vertical) {
  // There is no range check here: the device must be below LookDevice::Count.
  return kKeys[static_cast<std::size_t>(device)][vertical ? 1 : 0];
}

LookSettings LookSettings::load(const engine::SettingsStore& store) {
  LookSettings s;
  for (int i = 0; i < kLookDeviceCount; ++i) {
    const auto d = static_cast<LookDevice>(i);
    s.of(d).horizontal = readSensitivity(store, sensitivityKey(d, false));
    s.of(d).vertical = readSensitivity(store, sensitivityKey(d, true));
  }
  s.invertY = store.getInt(kInvertYKey, 0) != 0;
  const std::int32_t mode = store.getInt(kGyroModeKey, static_cast<std::int32_t>(s.gyroMode));
  // Any other number keeps the default, WhileAiming, instead of casting to a mode that does not
  // exist.
  if (mode >= 0 && mode <= 2) s.gyroMode = static_cast<GyroMode>(mode);
  return s;
}

void LookSettings::save(engine::SettingsStore& store) const {
  for (int i = 0; i < kLookDeviceCount; ++i) {
    const auto d = static_cast<LookDevice>(i);
    store.setFloat(sensitivityKey(d, false), of(d).horizontal);
    store.setFloat(sensitivityKey(d, true), of(d).vertical);
  }
  store.setInt(kInvertYKey, invertY ? 1 : 0);
  store.setInt(kGyroModeKey, static_cast<std::int32_t>(gyroMode));
}

// Deletes the keys instead of writing defaults, so the next load falls back to whatever the
// defaults are then. LookSettings objects already in memory do not change.
void LookSettings::resetStored(engine::SettingsStore& store) {
  for (const auto& pair : kKeys)
    for (std::string_view key : pair) store.deleteKey(key);
  store.deleteKey(kInvertYKey);
  store.deleteKey(kGyroModeKey);
}

}  // namespace kestrel::controls
