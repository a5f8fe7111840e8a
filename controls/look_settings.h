#pragma once
// How far each device turns the view: a horizontal and a vertical
// sensitivity per device, one invert-Y for all, and when the gyro aims.
// Stored in the profile ("Controls.Mouse.Horizontal", "Controls.InvertY", ...).

#include <array>
#include <cstdint>
#include <string_view>

namespace engine {
class SettingsStore;
}

namespace kestrel::controls {

enum class LookDevice : std::uint8_t { Touch, Mouse, Stick, Gyro, Count };
inline constexpr int kLookDeviceCount = static_cast<int>(LookDevice::Count);
std::string_view lookDeviceName(LookDevice device);  // "Touch", "Mouse", "Stick", "Gyro"

enum class GyroMode : std::int32_t { Off = 0, Always = 1, WhileAiming = 2 };

// At sensitivity 1: the view turns this many degrees per mouse pixel.
inline constexpr float kMouseDegreesPerPixel = 0.1f;
// At sensitivity 1: a stick pushed fully turns the view this many degrees a second.
inline constexpr float kStickDegreesPerSecond = 120.0f;
// Sensitivities are kept within this range; a stored value outside it is clamped.
inline constexpr float kMinSensitivity = 0.1f, kMaxSensitivity = 5.0f;

struct Sensitivity {
  float horizontal = 1, vertical = 1;
};

struct LookSettings {
  std::array<Sensitivity, kLookDeviceCount> devices{};
  bool invertY = false;
  GyroMode gyroMode = GyroMode::WhileAiming;

  Sensitivity& of(LookDevice d) { return devices[static_cast<std::size_t>(d)]; }
  const Sensitivity& of(LookDevice d) const { return devices[static_cast<std::size_t>(d)]; }

  // Absent, unreadable or out-of-range stored values fall back or clamp; nothing fails.
  static LookSettings load(const engine::SettingsStore& store);
  void save(engine::SettingsStore& store) const;
  static void resetStored(engine::SettingsStore& store);
};

// The profile keys, for the settings screen and docs.
std::string_view sensitivityKey(LookDevice device, bool vertical);
inline constexpr std::string_view kInvertYKey = "Controls.InvertY";
inline constexpr std::string_view kGyroModeKey = "Controls.GyroMode";

}  // namespace kestrel::controls
