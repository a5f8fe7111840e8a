#pragma once
// Gyro aiming: the device's turn rate turns the view, less the rate it reads
// at rest (every gyro drifts a little), on always or only while aiming.

#include "controls/look_settings.h"
#include "engine/core/math.h"

namespace engine {
class SettingsStore;
}

namespace kestrel::controls {

// The rate the gyro reads lying still, radians a second per axis (x pitch,
// y yaw, z roll, the controller's own axes). Stored in the profile.
struct GyroBias {
  engine::Vector3 rate;
  static GyroBias load(const engine::SettingsStore& store);
  void save(engine::SettingsStore& store) const;
};

// The view's turn this frame from the gyro, degrees: x yaw (right positive),
// y pitch (up positive). Zero when the rule says the gyro is off.
engine::Vector2 gyroLookDegrees(engine::Vector3 rate, const GyroBias& bias,
                                const LookSettings& settings, bool aiming, float deltaTime);

// Takes the resting rate as zero: fed the rate of every frame for one second
// while the device lies still, it gives the mean as the new bias. A device
// moved during the second fails the calibration, and the old bias stays.
class GyroCalibration {
 public:
  static constexpr float kSeconds = 1.0f;
  // Samples further than this from the first reading mean the device moved.
  static constexpr float kRestTolerance = 0.15f;  // radians a second

  enum class Status { Idle, Running, Done, Moved };

  void begin();
  void addSample(engine::Vector3 rate, float deltaTime);
  Status status() const { return status_; }
  // The bias found; valid once the status is Done.
  GyroBias result() const { return result_; }

 private:
  Status status_ = Status::Idle;
  engine::Vector3 sum_, first_;
  float elapsed_ = 0;
  int samples_ = 0;
  GyroBias result_;
};

}  // namespace kestrel::controls
