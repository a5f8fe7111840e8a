/*
 * Exercises a weapon inventory on a small rig: choosing and cycling slots with their timing, then
 * throwing grenades off-hand and getting the gun back. Each test adds weapons, adjusts their
 * state, calls begin with a starting slot and settles, then drives simulated time with step and
 * run. Input is a set of flags on the host that stay up until the test lowers them, so how long a
 * flag is up is part of each scenario. Most throw tests also publish a recording projectile source
 * before begin, and read the launch request back from it.
 */
#include <gtest/gtest.h>

#include "combat/projectile_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "tests/player/weapons/weapon_rig.h"

namespace kestrel {
namespace {

using testing::WeaponRig;

// Hands, a pistol (backup), a rifle, a shotgun not owned and a grenade.
struct ArsenalRig : WeaponRig {
  // The order of adding fixes the slot numbers the tests use: hands 0, pistol 1, rifle 2, shotgun
  // 3, grenade 4.
  WeaponBehavior *hands, *pistol, *rifle, *shotgun, *grenade;
  ArsenalRig() {
    hands = &addHands();
    pistol = &addGun("Pistol", 12, 36);
    rifle = &addGun("Rifle", 30, 90);
    shotgun = &addGun("Shotgun", 8, 24);
    // Slot 3 stays in the list but is not owned, which gives the refusal and cycling tests a gap
    // to handle.
    shotgun->haveWeapon = false;
    grenade = &addGrenade("Grenade", 2);
  }
  // Takes a pointer to member so that one helper serves any button flag. The flag is up for a
  // single step, because one left up would be read again on the next.
  void press(bool WeaponHost::*flag) {
    host().*flag = true;
    step();
    host().*flag = false;
  }
};

TEST(WeaponSwitching, WithinTheFirstSecondsTheWeaponComesAtOnceAndSilently) {
  ArsenalRig rig;
  rig.begin(2);
  EXPECT_EQ(rig.inventory->currentWeapon, 2);
  EXPECT_EQ(rig.inHand(), rig.rifle);
  EXPECT_TRUE(rig.rifle->gameObject().activeSelf());
  EXPECT_FALSE(rig.pistol->gameObject().activeSelf());
  EXPECT_EQ(rig.played("switch"), 0);
  EXPECT_EQ(rig.rifle->weaponNumber, 2);
  EXPECT_EQ(rig.inventory->grenadeWeapon, 4);
}

TEST(WeaponSwitching, ASwitchLowersForAFifthOfASecondAndBlocksInputFor087) {
  ArsenalRig rig;
  rig.begin(1);
  rig.settle();
  rig.run(1.0f);
  rig.press(&WeaponHost::selectNextPress);
  // Read after the press, so this is the start of the switch just requested and the limit of the
  // loop below is measured from it.
  const float start = rig.inventory->switchTime;
  EXPECT_EQ(rig.played("switch"), 1);
  EXPECT_EQ(rig.inHand(), rig.pistol) << "still lowering";
  rig.run(0.2f);
  EXPECT_EQ(rig.inHand(), rig.rifle);
  EXPECT_FALSE(rig.pistol->gameObject().activeSelf());
  // Input is ignored while switching.
  while (rig.rt.time().time() < start + 0.85f) {
    EXPECT_TRUE(rig.inventory->switching);
    // The button is asked for on every step of the block. Were one press accepted, the selection
    // would move on from slot 2 and the check after the loop would fail.
    rig.host().selectNextPress = true;
    rig.step();
  }
  // Lowered before the block ends at 0.87 s, otherwise the first free step would start another
  // switch.
  rig.host().selectNextPress = false;
  EXPECT_EQ(rig.inventory->currentWeapon, 2);
  rig.run(0.05f);
  EXPECT_FALSE(rig.inventory->switching);
  // One for the selection made by begin and one for the press; the ignored presses add nothing.
  EXPECT_EQ(rig.inventory->switchesStarted(), 2);
  // The new weapon fires only once the switch and its ready delay are over.
  rig.host().fireHold = true;
  rig.step();
  EXPECT_EQ(rig.rifle->shotsFired(), 1);
  // An ordinary switch carries the long ready delay of 0.6 s; the return from an off-hand throw
  // has 0.24 s instead.
  EXPECT_GE(rig.rifle->state.readyTimeAmt, 0.6f - 1e-6f);
}

// Every row starts with the pistol in slot 1 and asks for another slot, so a refusal shows as an
// unchanged slot and no sound. Slot 9 lies beyond the five slots, 0 to 4. A new rig per row keeps
// the flags of one case out of the next.
TEST(WeaponSwitching, Refusals) {
  struct Case {
    const char* name;
    int slot;
    bool hideWeapon, pulling;
  } cases[] = {
      {"not owned", 3, false, false},    {"not cycle-selectable", 4, false, false},
      {"weapon hidden", 2, true, false}, {"grenade being pulled", 2, false, true},
      {"no such slot", 9, false, false},
  };
  for (const Case& c : cases) {
    ArsenalRig rig;
    rig.begin(1);
    rig.settle();
    rig.host().hideWeapon = c.hideWeapon;
    // Set by hand, so the refusal is tested without a real throw under way.
    rig.inventory->pullGrenadeState = c.pulling;
    rig.inventory->startSelectWeapon(c.slot);
    // Longer than the 0.87 s a switch takes, so one that was wrongly accepted would have shown
    // itself by now.
    rig.run(1.0f);
    EXPECT_EQ(rig.inventory->currentWeapon, 1) << c.name;
    EXPECT_EQ(rig.played("switch"), 0) << c.name;
  }
}

TEST(WeaponSwitching, CyclingWrapsAndSkipsWeaponsNotOwned) {
  ArsenalRig rig;
  rig.begin(2);
  rig.settle();
  rig.press(&WeaponHost::selectNextPress);  // rifle -> (shotgun not owned, grenade not cyclable) ->
                                            // pistol
  rig.run(1.0f);
  EXPECT_EQ(rig.inventory->currentWeapon, 1);
  rig.press(&WeaponHost::selectPrevPress);  // pistol -> hands no longer owned -> wraps to rifle
  rig.run(1.0f);
  EXPECT_EQ(rig.inventory->currentWeapon, 2);
  // Slot 0 is passed over for the same reason as the shotgun: by now the hands do not count as
  // owned.
  EXPECT_FALSE(rig.hands->haveWeapon);
}

// The search goes round all slots and comes back to the pistol. The count stays at the one switch
// from begin, so cycling onto the held weapon does not replay the switch, unlike selecting it
// directly.
TEST(WeaponSwitching, WithOnlyTheBackupOwnedCyclingStaysOnIt) {
  ArsenalRig rig;
  rig.rifle->haveWeapon = false;
  rig.begin(1);
  rig.settle();
  for (bool WeaponHost::*flag : {&WeaponHost::selectNextPress, &WeaponHost::selectPrevPress}) {
    rig.press(flag);
    rig.run(1.0f);
    EXPECT_EQ(rig.inventory->currentWeapon, 1);
  }
  EXPECT_EQ(rig.inventory->switchesStarted(), 1);
}

TEST(WeaponSwitching, SelectingTheWeaponInHandReplaysTheSwitch) {
  ArsenalRig rig;
  rig.begin(2);
  rig.settle();
  rig.inventory->startSelectWeapon(2);
  rig.run(0.3f);
  EXPECT_EQ(rig.played("switch"), 1);
  // The weapon is lowered for 0.2 s and then raised again, so its start time trails the switch
  // time by that much. The tolerance is a little over a sixtieth of a second.
  EXPECT_NEAR(rig.rifle->state.startTime, rig.inventory->switchTime + 0.2f, 0.02f);
}

TEST(WeaponSwitching, DyingDropsTheBackupAndLeavesEmptyHands) {
  ArsenalRig rig;
  rig.begin(1);
  rig.settle();
  // Nothing else is told of the death: the inventory has to notice the zero while time runs.
  rig.host().hitPoints = 0;
  rig.run(1.5f);
  EXPECT_TRUE(rig.inventory->deadDropped);
  EXPECT_FALSE(rig.pistol->haveWeapon);
  EXPECT_EQ(rig.inventory->currentWeapon, 0);
  rig.run(1.0f);
  EXPECT_EQ(rig.inventory->currentWeapon, 0) << "one drop only";
}

// ---- grenades ----

// Hands out real bodies, as the pool would, and keeps what it was asked.
class ThrowRecord : public engine::Component, public ProjectileSource {
  KESTREL_COMPONENT(ThrowRecord)
 public:
  int count = 0;
  // Overwritten by each request and meaningful only once count is above zero, which is why the
  // tests assert the count before reading it.
  ProjectileRequest last;
  // Makes a new object per call in the active scene. The collider and rigidbody let the thrower
  // launch it and the test read its speed.
  engine::GameObject* takeProjectile(const ProjectileRequest& r) override {
    ++count;
    last = r;
    engine::GameObject& g = runtime().activeScene().createObject("Thrown");
    g.transform().setPositionAndRotation(r.position, r.rotation);
    g.addComponent<engine::SphereCollider>();
    g.addComponent<engine::Rigidbody>();
    return &g;
  }
  static void reflect(engine::TypeBuilder&) {}
};

// Call it before begin, as the throw tests do, so that the source is in place when a throw asks
// for a body.
ThrowRecord& installProjectiles(WeaponRig& rig) {
  auto& record = rig.rt.activeScene().createObject("Throws").addComponent<ThrowRecord>();
  rig.rt.publish<ProjectileSource>(record, record);
  return record;
}

TEST(GrenadeThrow, AFullHoldGivesTheShortestFuseAndReturnsToTheGunInHand) {
  ArsenalRig rig;
  ThrowRecord& thrown = installProjectiles(rig);
  rig.begin(2);
  rig.settle();
  rig.run(1.0f);
  rig.host().grenadeHold = true;
  rig.step();
  EXPECT_TRUE(rig.inventory->pullGrenadeState);
  // The slot to return to is noted as the pull begins, while the rifle is still the selected gun.
  EXPECT_EQ(rig.inventory->prevWepToGrenIndex, 2);
  rig.run(0.25f);
  EXPECT_EQ(rig.inHand(), rig.grenade) << "selected as an off-hand throw";
  rig.run(3.2f);
  EXPECT_FLOAT_EQ(rig.grenade->state.fireHoldMult, 1.0f);
  rig.host().grenadeHold = false;
  rig.run(0.6f);  // the release animation
  ASSERT_EQ(thrown.count, 1);
  // A full hold has a multiplier of 1: the fuse is 2 * (1 - 1) + 0.2 = 0.2 s and the strength 12 *
  // 1 + 1.5 = 13.5.
  EXPECT_NEAR(thrown.last.fuseTime, 0.2f, 1e-6f);
  EXPECT_NEAR(rig.grenade->state.lastLaunchStrength, 12 + 1.5f, 1e-5f);
  EXPECT_EQ(rig.grenade->ammo, 1);
  ASSERT_TRUE(rig.grenade->state.lastProjectile);
  // The tolerance is wide because physics has already acted on the body for some steps since the
  // launch.
  EXPECT_NEAR(
      rig.grenade->state.lastProjectile->getComponent<engine::Rigidbody>()->velocity().magnitude(),
      13.5f, 0.5f);
  rig.run(0.3f);
  EXPECT_EQ(rig.inHand(), rig.rifle) << "back to the weapon that was in hand";
  EXPECT_NEAR(rig.rifle->state.readyTimeAmt, 0.24f, 1e-6f);
  EXPECT_FALSE(rig.inventory->offhandThrowActive);
}

// A quick tap of the grenade button, or a flash-bang armed and let go at once, ends the hold
// before the grenade is in hand; it must still leave the hand and give the gun back.
TEST(GrenadeThrow, AHoldLetGoBeforeTheGrenadeIsInHandStillThrowsAndTheGunFiresAgain) {
  // One step, a point halfway through the 0.2 s lowering, and a point just after it.
  for (float hold : {1.0f / 60, 0.1f, 0.25f}) {
    ArsenalRig rig;
    ThrowRecord& thrown = installProjectiles(rig);
    rig.begin(2);
    rig.settle();
    rig.host().grenadeHold = true;
    rig.run(hold);
    rig.host().grenadeHold = false;
    rig.run(2.0f);
    EXPECT_EQ(thrown.count, 1) << hold;
    EXPECT_EQ(rig.grenade->ammo, 1) << hold;
    EXPECT_EQ(rig.inHand(), rig.rifle) << hold;
    EXPECT_FALSE(rig.inventory->offhandThrowActive) << hold;
    // Firing shows that the throw left no block behind on the gun, which the slot alone would not
    // prove.
    rig.host().fireHold = true;
    rig.run(0.5f);
    rig.host().fireHold = false;
    EXPECT_GT(rig.rifle->shotsFired(), 0) << hold;
    // And the next throw starts as the first did.
    rig.host().grenadeHold = true;
    rig.run(1.0f);
    rig.host().grenadeHold = false;
    rig.run(2.0f);
    EXPECT_EQ(thrown.count, 2) << hold;
    EXPECT_EQ(rig.inHand(), rig.rifle) << hold;
  }
}

TEST(GrenadeThrow, TheFuseShortensWithTheHold) {
  for (float hold : {0.6f, 1.5f}) {
    ArsenalRig rig;
    ThrowRecord& thrown = installProjectiles(rig);
    rig.begin(2);
    rig.settle();
    rig.host().grenadeHold = true;
    // The extra 0.2 s pays for lowering the rifle, so that hold roughly counts time with the
    // grenade in hand.
    rig.run(0.2f + hold);
    const float mult = rig.grenade->state.fireHoldMult;
    EXPECT_GT(mult, 0.0f);
    EXPECT_LT(mult, 1.0f);
    rig.host().grenadeHold = false;
    rig.run(1.2f);
    ASSERT_EQ(thrown.count, 1) << hold;
    // Expected values come from the multiplier read before release, not from hold. With 0.5 the
    // fuse would be 2 * 0.5 + 0.2 = 1.2 s and the strength 12 * 0.5 + 1.5 = 7.5.
    EXPECT_NEAR(thrown.last.fuseTime, 2 * (1 - mult) + 0.2f, 1e-4f) << hold;
    EXPECT_NEAR(rig.grenade->state.lastLaunchStrength, 12 * mult + 1.5f, 1e-4f) << hold;
  }
}

TEST(GrenadeThrow, NoHoldTimeMeansAFullThrowNotNaN) {
  ArsenalRig rig;
  ThrowRecord& thrown = installProjectiles(rig);
  rig.grenade->maxHoldTime = 0;
  rig.begin(2);
  rig.settle();
  rig.host().grenadeHold = true;
  rig.run(1.0f);
  // An exact comparison also catches NaN, which is equal to nothing, itself included.
  EXPECT_EQ(rig.grenade->state.fireHoldMult, 1.0f);
  rig.host().grenadeHold = false;
  rig.run(1.2f);
  ASSERT_EQ(thrown.count, 1);
  EXPECT_NEAR(thrown.last.fuseTime, 0.2f, 1e-6f);
}

TEST(GrenadeThrow, TheLastGrenadeIsThrownAndNoMoreThrowsStart) {
  ArsenalRig rig;
  ThrowRecord& thrown = installProjectiles(rig);
  rig.grenade->ammo = 1;
  rig.begin(1);
  rig.settle();
  // Both passes give the same input. The first uses up the only grenade, so the second must change
  // neither the count nor the weapon in hand.
  for (int i = 0; i < 2; ++i) {
    rig.host().grenadeHold = true;
    rig.run(1.0f);
    rig.host().grenadeHold = false;
    rig.run(1.5f);
  }
  EXPECT_EQ(thrown.count, 1);
  EXPECT_EQ(rig.grenade->ammo, 0);
  EXPECT_EQ(rig.inHand(), rig.pistol);
}

TEST(GrenadeThrow, WithNothingLeftToThrowTheGrenadePutsAwayOnlyItsOwnModel) {
  ArsenalRig rig;
  engine::GameObject& model = rig.rt.activeScene().createObject("Model");
  // The model is a child of the weapon, so it can be hidden while the weapon object itself stays
  // in hand.
  model.transform().setParent(&rig.grenade->transform(), false);
  rig.grenade->ammo = 0;
  rig.begin(4);
  rig.settle();
  ASSERT_EQ(rig.inHand(), rig.grenade);
  EXPECT_FALSE(model.activeSelf());
  EXPECT_FALSE(rig.grenade->state.canShoot);
  EXPECT_FALSE(rig.host().hideWeapon) << "the body keeps its hands free for the next weapon";
  // Restocking alone brings the model back within one step, with no new selection.
  rig.grenade->ammo = 1;
  rig.step();
  EXPECT_TRUE(model.activeSelf());
}

}  // namespace
}  // namespace kestrel
