/*
 * Turns gyro rates into view rotation and measures the resting bias taken off them. GyroBias
 * travels through the settings store under three keys, one per axis; gyroLookDegrees subtracts it
 * before scaling. GyroCalibration is a small state machine: begin must come first, addSample then
 * feeds it until it ends in Done or Moved.
 */
#include "controls/gyro.h"

#include <cmath>

#include "engine/platform/settings_store.h"

namespace kestrel::controls {
namespace {

constexpr std::string_view kBiasKeys[3] = {"Controls.GyroBiasX", "Controls.GyroBiasY",
                                           "Controls.GyroBiasZ"};

float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

GyroBias GyroBias::load(const engine::SettingsStore& store) {
  GyroBias b;
  b.rate = {finiteOrZero(store.getFloat(kBiasKeys[0])), finiteOrZero(store.getFloat(kBiasKeys[1])),
            finiteOrZero(store.getFloat(kBiasKeys[2]))};
  return b;
}

void GyroBias::save(engine::SettingsStore& store) const {
  store.setFloat(kBiasKeys[0], rate.x);
  store.setFloat(kBiasKeys[1], rate.y);
  store.setFloat(kBiasKeys[2], rate.z);
}

engine::Vector2 gyroLookDegrees(engine::Vector3 rate, const GyroBias& bias,
                                const LookSettings& settings, bool aiming, float deltaTime) {
  if (settings.gyroMode == GyroMode::Off) return {};
  if (settings.gyroMode == GyroMode::WhileAiming && !aiming) return {};
  // Written as a negated test so that a NaN frame time is refused along with zero and negative
  // ones.
  if (!(deltaTime > 0) || !rate.isFinite()) return {};
  const engine::Vector3 r = rate - bias.rate;
  const Sensitivity& s = settings.of(LookDevice::Gyro);
  const float toDegrees = engine::math::kRadToDeg * deltaTime;
  // Turning the device to the left (positive yaw) turns the view left.
  return {-r.y * toDegrees * s.horizontal, r.x * toDegrees * s.vertical};
}

void GyroCalibration::begin() {
  status_ = Status::Running;
  sum_ = first_ = {};
  elapsed_ = 0;
  samples_ = 0;
}

void GyroCalibration::addSample(engine::Vector3 rate, float deltaTime) {
  if (status_ != Status::Running || !rate.isFinite()) return;
  if (samples_ == 0) first_ = rate;
  // Compared with the first reading, not the previous one, so a slow creep that adds up also ends
  // in Moved.
  if ((rate - first_).magnitude() > kRestTolerance) {
    status_ = Status::Moved;
    return;
  }
  sum_ = sum_ + rate;
  ++samples_;
  elapsed_ += deltaTime > 0 ? deltaTime : 0;
  if (elapsed_ >= kSeconds) {
    // At least one sample has been counted by now, so the division is never by zero.
    result_.rate = sum_ / static_cast<float>(samples_);
    status_ = Status::Done;
  }
}

}  // namespace kestrel::controls
