// Look sensitivities, invert-Y and the gyro's rule and calibration.
#include <gtest/gtest.h>

#include <cmath>

#include "controls/gyro.h"
#include "controls/look_settings.h"
#include "engine/platform/settings_store.h"

namespace kestrel::controls {
namespace {

using engine::Vector2;
using engine::Vector3;

// Checks how stored look settings are read back and how gyro rates become view movement. The
// settings tests write to in-memory stores and load again, covering clamping, fallbacks and reset.
// The gyro tests then use those settings with a GyroBias: gyroLookDegrees subtracts it from the
// measured rate, and GyroCalibration produces it from samples taken at rest.
TEST(LookSettings, StoredValuesAreClampedAndBadOnesFallBack) {
  auto store = engine::SettingsStore::inMemory();
  struct Case {
    float stored, read;
  };
  for (const Case c : {Case{2.5f, 2.5f}, Case{0.0f, kMinSensitivity}, Case{-3, kMinSensitivity},
                       Case{40, kMaxSensitivity}}) {
    store.setFloat("Controls.Mouse.Vertical", c.stored);
    EXPECT_FLOAT_EQ(LookSettings::load(store).of(LookDevice::Mouse).vertical, c.read) << c.stored;
  }
  store.setInt("Controls.GyroMode", 9);
  store.setInt("Controls.InvertY", 1);
  const LookSettings s = LookSettings::load(store);
  EXPECT_EQ(s.gyroMode, GyroMode::WhileAiming) << "an unknown mode keeps the default";
  EXPECT_TRUE(s.invertY);
  // The loop above left 40 stored for the vertical axis; the horizontal one still reads its
  // default of 1.
  EXPECT_FLOAT_EQ(s.of(LookDevice::Mouse).horizontal, 1) << "the other axis is its own";
}

TEST(LookSettings, SaveLoadAndResetRoundTrip) {
  auto store = engine::SettingsStore::inMemory();
  LookSettings s;
  // The order is horizontal, then vertical.
  s.of(LookDevice::Gyro) = {0.5f, 2.0f};
  s.of(LookDevice::Stick).horizontal = 3;
  s.invertY = true;
  s.gyroMode = GyroMode::Always;
  s.save(store);
  const LookSettings back = LookSettings::load(store);
  EXPECT_FLOAT_EQ(back.of(LookDevice::Gyro).vertical, 2.0f);
  EXPECT_FLOAT_EQ(back.of(LookDevice::Stick).horizontal, 3);
  EXPECT_EQ(back.gyroMode, GyroMode::Always);
  LookSettings::resetStored(store);
  const LookSettings reset = LookSettings::load(store);
  EXPECT_FALSE(reset.invertY);
  EXPECT_FLOAT_EQ(reset.of(LookDevice::Gyro).vertical, 1);
}

// The x rate is pitch and y is yaw; z plays no part. Yaw is 1.02 - 0.02 = 1 radian a second, times
// 0.02 s is about 1.146 degrees, times sensitivity 2 is about 2.29, negative because left is
// minus. Pitch gives half of 1.146, about 0.57.
TEST(Gyro, TheRuleTurnsTheViewOnlyWhenItSaysAndLessTheRestingRate) {
  LookSettings s;
  s.of(LookDevice::Gyro) = {2.0f, 0.5f};
  GyroBias bias;
  bias.rate = {0.01f, 0.02f, 0};
  const float dt = 0.02f;
  // One radian a second of yaw (to the left) and of pitch (up), over the bias.
  const Vector3 rate{1.01f, 1.02f, 5.0f};
  const float deg = engine::math::kRadToDeg * dt;
  struct Case {
    GyroMode mode;
    bool aiming, turns;
  };
  for (const Case c :
       {Case{GyroMode::Off, true, false}, Case{GyroMode::Always, false, true},
        Case{GyroMode::WhileAiming, false, false}, Case{GyroMode::WhileAiming, true, true}}) {
    s.gyroMode = c.mode;
    const Vector2 turn = gyroLookDegrees(rate, bias, s, c.aiming, dt);
    EXPECT_NEAR(turn.x, c.turns ? -2.0f * deg : 0, 1e-4f) << static_cast<int>(c.mode);
    EXPECT_NEAR(turn.y, c.turns ? 0.5f * deg : 0, 1e-4f) << static_cast<int>(c.mode);
  }
  s.gyroMode = GyroMode::Always;
  // One NaN axis must zero the whole turn, since a NaN added to a view angle would stay there.
  EXPECT_EQ(gyroLookDegrees({NAN, 0, 0}, bias, s, true, dt), Vector2{});
  EXPECT_EQ(gyroLookDegrees(bias.rate, bias, s, true, dt), Vector2{}) << "resting is still";
}

TEST(Gyro, CalibrationTakesTheRestingMeanAndRefusesAMovedDevice) {
  GyroCalibration cal;
  cal.begin();
  // Fifty-nine samples stay just short of a second, so calibration is still running. They
  // alternate between 0.020 and 0.022, and the sample after the loop makes it thirty of each,
  // hence the mean of 0.021.
  for (int i = 0; i < 59; ++i) cal.addSample({0.02f + (i % 2) * 0.002f, -0.01f, 0}, 1.0f / 60);
  EXPECT_EQ(cal.status(), GyroCalibration::Status::Running);
  cal.addSample({0.022f, -0.01f, 0}, 1.0f / 60 + 0.001f);
  ASSERT_EQ(cal.status(), GyroCalibration::Status::Done);
  EXPECT_NEAR(cal.result().rate.x, 0.021f, 1e-4f);
  EXPECT_NEAR(cal.result().rate.y, -0.01f, 1e-6f);

  // Calling begin again starts afresh after a finished run. The jump to 0.5 then ends this one
  // after 0.2 s, without waiting for the full time.
  cal.begin();
  cal.addSample({0, 0, 0}, 0.1f);
  cal.addSample({0.5f, 0, 0}, 0.1f);  // picked up mid-way
  EXPECT_EQ(cal.status(), GyroCalibration::Status::Moved);

  auto store = engine::SettingsStore::inMemory();
  GyroBias b;
  b.rate = {0.1f, -0.2f, 0.3f};
  b.save(store);
  EXPECT_FLOAT_EQ(GyroBias::load(store).rate.y, -0.2f);
}

}  // namespace
}  // namespace kestrel::controls
