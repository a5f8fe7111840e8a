// The pad's shakes from the player's gun and from blasts near the player, as
// the input system records the requests, and the switch that turns them off.

#include <gtest/gtest.h>

#include "combat/weapon_effects.h"
#include "controls/rumble_setting.h"
#include "engine/input/input_system.h"
#include "player/weapons/weapon_rumble.h"
#include "profile/profile.h"
#include "tests/player/weapons/weapon_rig.h"

namespace kestrel {
namespace {

using testing::WeaponRig;

// A rig with hands in slot 0 and one gun in slot 1, already drawn and past the switch timings when
// the constructor returns, so a test can take its first count at once.
struct RumbleRig {
  explicit RumbleRig(float kickUp = 4) {
    // The rig member is built before this body runs, but no weapon has started yet. The reset
    // drops a switch setting left by an earlier test.
    Profile::reset();
    rig.addHands();
    // A hundred rounds cover the shots of each test here, so no reload comes between them.
    gun = &rig.addGun("Gun", 100, 0);
    gun->kickUp = kickUp;
    effects = &rig.rt.activeScene().createObject("World Effects").addComponent<WeaponEffects>();
    rig.begin(1);
    rig.settle();
    rig.run(1.0f);
  }
  engine::InputSystem& input() { return rig.rt.system<engine::InputSystem>(); }
  void shoot(int shots) {
    const int target = gun->shotsFired() + shots;
    rig.host().fireHold = true;
    // Stops at the step that reaches the target and then lets go of the trigger. The cap of 1000
    // steps, about 16.7 s, ends the loop if the gun never fires, and the caller's count check
    // fails instead of the test hanging.
    for (int i = 0; i < 1000 && gun->shotsFired() < target; ++i) rig.step();
    rig.host().fireHold = false;
  }

  WeaponRig rig;
  WeaponBehavior* gun = nullptr;
  WeaponEffects* effects = nullptr;
};

TEST(WeaponRumble, EveryShotPulsesLightlyAndAHarderKickPulsesHarder) {
  // Each rig has its own runtime and input system, so the two counts do not mix.
  RumbleRig soft(3), hard(12);
  const int before = soft.input().rumbleCount();
  soft.shoot(5);
  EXPECT_EQ(soft.input().rumbleCount(), before + 5) << "one pulse a shot";
  const engine::Rumble light = soft.input().lastRumble();
  EXPECT_GT(light.high, 0);
  EXPECT_LT(light.seconds, 0.1f) << "short enough to part the shots of a burst";
  EXPECT_LT(light.low, light.high) << "the light motor carries a shot";
  hard.shoot(1);
  EXPECT_GT(hard.input().lastRumble().high, light.high);
  EXPECT_GT(hard.input().lastRumble().low, light.low);

  const int idle = soft.input().rumbleCount();
  soft.rig.run(0.5f);
  EXPECT_EQ(soft.input().rumbleCount(), idle) << "nothing while the gun is quiet";
}

TEST(WeaponRumble, ABlastNearThePlayerShakesHardOneFarAwayNotAtAll) {
  RumbleRig t;
  const engine::Vector3 eye = t.rig.camera->transform().position();
  int count = t.input().rumbleCount();
  t.effects->explosionEffect(eye + engine::Vector3{0, 0, 4});
  t.rig.step();
  ASSERT_EQ(t.input().rumbleCount(), count + 1);
  // A copy, because the shot below replaces lastRumble().
  const engine::Rumble near = t.input().lastRumble();
  EXPECT_GT(near.low, 0.7f) << "the heavy motor";
  EXPECT_GT(near.seconds, 0.4f);
  t.shoot(1);
  EXPECT_GT(near.low, t.input().lastRumble().low) << "stronger than a shot";

  // Taken again, as the shot above added a pulse of its own.
  count = t.input().rumbleCount();
  // Beyond the range no request is made at all, not even one of zero strength, so the count must
  // stand still.
  t.effects->explosionEffect(eye + engine::Vector3{0, 0, kBlastRumbleRange + 5});
  t.rig.step();
  EXPECT_EQ(t.input().rumbleCount(), count) << "too far to feel";
  t.effects->explosionEffect(eye + engine::Vector3{kBlastRumbleRange - 1, 0, 0});
  t.rig.step();
  ASSERT_EQ(t.input().rumbleCount(), count + 1);
  EXPECT_LT(t.input().lastRumble().low, near.low) << "weaker further off";
}

TEST(WeaponRumble, TheStoredSwitchTurnsEveryShakeOff) {
  RumbleRig t;
  EXPECT_TRUE(controls::rumbleEnabled(Profile::store())) << "on for a new profile";
  controls::setRumbleEnabled(Profile::store(), false);
  // The switch is turned on a running rig, so it has to be read at each request and not just at
  // the start.
  const int count = t.input().rumbleCount();
  t.shoot(3);
  t.effects->explosionEffect(t.rig.camera->transform().position());
  t.rig.step();
  EXPECT_EQ(t.input().rumbleCount(), count);
  EXPECT_FALSE(controls::requestRumble(t.rig.rt, {1, 1, 1}));

  controls::setRumbleEnabled(Profile::store(), true);
  t.shoot(1);
  // Still measured from the count before the silent shots: exactly one more shows that the refused
  // shakes were dropped, not saved up.
  EXPECT_EQ(t.input().rumbleCount(), count + 1);
}

TEST(WeaponRumble, ShapesStayInRangeForAnyInput) {
  for (float kick : {-20.0f, 0.0f, 1e9f, std::numeric_limits<float>::quiet_NaN()}) {
    const engine::Rumble r = shotRumble(kick);
    // Written with >= and <= because a NaN fails both, so a NaN result is caught as well as one
    // out of range.
    EXPECT_TRUE(r.low >= 0 && r.low <= 1 && r.high >= 0 && r.high <= 1) << kick;
  }
  // A negative or NaN distance gives a shake of no length.
  EXPECT_EQ(blastRumble(-1).seconds, 0.0f);
  EXPECT_EQ(blastRumble(std::numeric_limits<float>::quiet_NaN()).seconds, 0.0f);
  EXPECT_GT(blastRumble(0).low, blastRumble(kBlastRumbleRange).low);
}

}  // namespace
}  // namespace kestrel
