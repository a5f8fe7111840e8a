// The camera on the player rig with the arsenal in hand: the walk sways it on
// its rig, a jump's and a landing's moves tilt it and end where they began.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "player/weapons/ironsights.h"
#include "tests/player/body/player_rig.h"

namespace kestrel::test {
namespace {

using engine::Vector3;
namespace m = engine::math;

// Builds the rig, hangs the arsenal template under the weapon holder and keeps pointers to the
// camera and its animation component. The fatal assertions in the setup stop it before a null
// pointer is used.
class CameraOnTheRig : public PlayerWorld {
 protected:
  void SetUp() override {
    floor();
    spawn({0, 0, 0});
    engine::Transform* holder = root->transform().find("CameraRig/MainCamera/WeaponHolder");
    ASSERT_NE(holder, nullptr);
    auto arsenal = engine::instantiateTemplate(
        rt.activeScene(), engine::dataPath("templates/weapons/arsenal.json"), holder);
    ASSERT_TRUE(arsenal.ok) << arsenal.error;
    camera = &rt.findWithTag("MainCamera")->transform();
    anims = camera->gameObject().getComponent<CamAndWeapAnims>();
    ASSERT_NE(anims, nullptr);
    // Lets the rig and the weapon settle, so their first movements do not count in the
    // measurements.
    run(3);
  }
  // Starts inside out, so the first value sets both ends. With nothing added the range is
  // negative, which passes an upper limit but fails a lower one.
  struct Spread {
    float lo = 1e9f, hi = -1e9f;
    void add(float v) { lo = std::min(lo, v), hi = std::max(hi, v); }
    float range() const { return hi - lo; }
  };
  // Turns an angle such as 359 degrees into -1, so a small sway around level does not read as a
  // range of almost 360.
  float roll() const { return m::deltaAngle(0, camera->localEulerAngles().z); }
  float pitch() const { return m::deltaAngle(0, camera->localEulerAngles().x); }

  engine::Transform* camera = nullptr;
  CamAndWeapAnims* anims = nullptr;
};

TEST_F(CameraOnTheRig, WalkingSwaysTheCameraOnItsRigAndStandingStillHardlyDoes) {
  Spread stillHeight, walkHeight, walkRoll;
  for (int i = 0; i < 120; ++i) {
    rt.step(kFrame);
    stillHeight.add(camera->localPosition().y);
  }
  stick->moveY = 1;
  // Skips the start of the walk, so only the steady sway is measured.
  run(1);
  for (int i = 0; i < 120; ++i) {
    rt.step(kFrame);
    walkHeight.add(camera->localPosition().y);
    walkRoll.add(roll());
  }
  EXPECT_GT(walkHeight.range(), 0.02f);
  EXPECT_LT(walkHeight.range(), 0.12f);
  EXPECT_LT(stillHeight.range(), 0.01f);
  // A sway the player feels, not a lurch.
  EXPECT_GT(walkRoll.range(), 0.2f);
  EXPECT_LT(walkRoll.range(), 4.0f);
}

TEST_F(CameraOnTheRig, AJumpAndItsLandingTiltTheViewThenLeaveItLevel) {
  const float before = pitch();
  input->jumpPress = true;
  rt.step(kFrame);
  input->jumpPress = false;
  Spread tilt;
  bool moved = false;
  for (int i = 0; i < 90; ++i) {
    rt.step(kFrame);
    tilt.add(pitch());
    // Remembered across frames, because the angles are back at zero once the move has played out.
    moved = moved || anims->cameraAnglesAnim.sqrMagnitude() > 0;
  }
  EXPECT_TRUE(moved);
  EXPECT_GT(tilt.range(), 0.5f);
  EXPECT_LT(tilt.range(), 8.0f);
  run(1.5f);
  EXPECT_EQ(anims->cameraAnglesAnim, Vector3{}) << "the played-out move leaves nothing behind";
  EXPECT_EQ(anims->cameraPosAnim, Vector3{});
  EXPECT_NEAR(pitch(), before, 0.2f);
  EXPECT_LT(camera->localPosition().magnitude(), 0.01f);
}

}  // namespace
}  // namespace kestrel::test
