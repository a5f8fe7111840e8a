/*
 * Runs weapon reloads frame by frame and checks the rounds in the gun against the reserve. A
 * reload starts either by a one-frame press or by itself once an empty weapon is raised, and from
 * there the tests follow it to its end, a sprint or a shot. Magazine guns get their rounds in one
 * go when the reload time is over; round-by-round guns get them in timed steps. Counts are set
 * before the weapons begin, because set-up clamps them, as the last test shows.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/physics/physics_types.h"
#include "tests/player/weapons/weapon_rig.h"

namespace kestrel {
namespace {

using testing::WeaponRig;

// A rig settled past the level start with one gun ready in slot 1.
struct ReloadRig : WeaponRig {
  WeaponBehavior* gun = nullptr;
  // With perStep equal to perClip the gun reloads as a magazine, with a smaller one in steps. The
  // run at the end carries the rig past the level start, so a test can press or fire at once.
  ReloadRig(int perClip, int perStep, int left, int reserve) {
    addHands();
    gun = &addGun("Gun", perClip, reserve);
    gun->bulletsToReload = perStep;
    gun->bulletsLeft = left;
    // An empty magazine would reload by itself while the rig settles: keep
    // the weapon lowered for a sprint until the test starts it.
    if (left == 0) sprint(true);
    begin(1);
    settle();
    run(1.0f);
  }
  // Raises an empty weapon; its reload starts by itself.
  void raiseEmpty() {
    sprint(false);
    // The first frame raises the weapon and the reload can start in the next, hence two steps.
    step();
    step();
  }
  // Holds the button for exactly one frame, so one call asks for one reload.
  void pressReload() {
    host().reloadPress = true;
    step();
    host().reloadPress = false;
  }
  void sprint(bool on) {
    host().sprintActive = on;
    // The sprint flag goes with forward input, and both are cleared together when it ends.
    host().inputY = on ? 1.0f : 0.0f;
  }
};

// What moves is the smaller of the missing rounds and the reserve. With 12 of 30 left and 10 in
// reserve, 18 are missing but only 10 move, giving 22 and 0; with 1 of 30 and 90 in reserve, 29
// move and 61 remain.
TEST(MagazineReload, CountsAfterAFullReload) {
  struct Case {
    int perClip, left, reserve, leftAfter, reserveAfter;
  } cases[] = {
      {30, 12, 10, 22, 0},  // the reserve is short
      {30, 1, 90, 30, 61},
      {30, 29, 1, 30, 0},
      {7, 3, 100, 7, 96},
  };
  for (const Case& c : cases) {
    ReloadRig rig(c.perClip, c.perClip, c.left, c.reserve);
    rig.pressReload();
    EXPECT_TRUE(rig.gun->reloading());
    // The two runs bracket the end of the reload between 1.7 and 1.8 s after the press.
    rig.run(1.7f);
    EXPECT_EQ(rig.gun->bulletsLeft, c.left) << "not before the reload time";
    rig.run(0.1f);
    EXPECT_FALSE(rig.gun->reloading());
    EXPECT_EQ(rig.gun->bulletsLeft, c.leftAfter);
    EXPECT_EQ(rig.gun->ammo, c.reserveAfter);
  }
}

// Each rig has just one reason to refuse: nothing missing, nothing in reserve, or the trigger
// held. The last is asked without a frame in between, so no shot changes the count first.
TEST(MagazineReload, RefusedWhenFullOrWithoutReserveOrWithTheTriggerDown) {
  ReloadRig full(30, 30, 30, 90);
  EXPECT_FALSE(full.gun->checkForReload());
  ReloadRig dry(30, 30, 10, 0);
  EXPECT_FALSE(dry.gun->checkForReload());
  ReloadRig firing(30, 30, 10, 90);
  firing.host().fireHold = true;
  EXPECT_FALSE(firing.gun->checkForReload());
}

TEST(MagazineReload, AnEmptyMagazineReloadsByItselfOnceRaisedAndReady) {
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& gun = rig.addGun("Gun", 30, 60);
  gun.bulletsLeft = 0;
  rig.host().sprintActive = true;  // lowered for a sprint from the start
  rig.host().inputY = 1;
  rig.begin(1);
  rig.settle();
  rig.run(1.0f);
  // A whole second with an empty but lowered weapon must not start the reload.
  EXPECT_FALSE(gun.reloading());
  rig.host().sprintActive = false;
  rig.host().inputY = 0;
  rig.step();  // raised
  rig.step();
  EXPECT_TRUE(gun.reloading());
  rig.run(1.8f);
  EXPECT_EQ(gun.bulletsLeft, 30);
  EXPECT_EQ(gun.ammo, 30);
}

TEST(MagazineReload, AMagazineOfNoRoundsNeverReloads) {
  ReloadRig rig(0, 0, 0, 90);
  rig.raiseEmpty();
  // Looks every half second for 4 s, so a reload that starts late is caught and its time reported.
  for (int i = 0; i < 8; ++i) {
    rig.run(0.5f);
    EXPECT_FALSE(rig.gun->reloading()) << "at " << 0.5f * (i + 1) << " s";
  }
  EXPECT_EQ(rig.gun->ammo, 90);
}

// The reload takes a little under 1.8 s, so a sprint after 1.0 s is past half and one after 0.5 s
// is not. Past half, a reload that started by itself still delivers its rounds, 0 to 30 with 60
// left. One started by the button is dropped even then and stays at 10 and 90.
TEST(MagazineReload, SprintInterruptionCompletesAfterHalfTimeAndAbandonsBefore) {
  struct Case {
    const char* name;
    bool byButton;
    float sprintAfter;
    int leftAfter, reserveAfter;
  } cases[] = {
      {"automatic, after half time", false, 1.0f, 30, 60},
      {"automatic, before half time", false, 0.5f, 0, 90},
      {"by the button, after half time", true, 1.0f, 10, 90},
  };
  for (const Case& c : cases) {
    ReloadRig rig(30, 30, c.byButton ? 10 : 0, 90);
    if (c.byButton) {
      rig.pressReload();
    } else {
      rig.raiseEmpty();
    }
    ASSERT_TRUE(rig.gun->reloading()) << c.name;
    rig.run(c.sprintAfter);
    rig.sprint(true);
    // One frame of sprinting decides the outcome, before the long run below.
    rig.step();
    EXPECT_FALSE(rig.gun->reloading()) << c.name;
    EXPECT_EQ(rig.gun->bulletsLeft, c.leftAfter) << c.name;
    EXPECT_EQ(rig.gun->ammo, c.reserveAfter) << c.name;
    rig.run(2.0f);  // still sprinting: nothing more happens
    EXPECT_EQ(rig.gun->bulletsLeft, c.leftAfter) << c.name;
  }
}

TEST(RoundByRoundReload, StepsArePacedAndTheLastPlaysItsOwnSound) {
  // Five missing, one per step: the first step at once, then 1.75 s apart.
  ReloadRig rig(8, 1, 3, 20);
  rig.pressReload();
  const float first = rig.rt.time().time();
  EXPECT_EQ(rig.gun->bulletsLeft, 4);
  for (int stepNo = 2; stepNo <= 5; ++stepNo) {
    // Due times count from the first step, not from the previous one, so small delays can't add up
    // unseen: step 3 is due at 3.5 s and step 5 at 7 s.
    const float due = first + 1.75f * static_cast<float>(stepNo - 1);
    while (rig.rt.time().time() < due - 0.05f) rig.step();
    // Checked 0.05 s before and after each due time. The gun began with 3, so before step 2 it
    // holds 4 and after it 5.
    EXPECT_EQ(rig.gun->bulletsLeft, 3 + stepNo - 1) << "step " << stepNo << " early";
    while (rig.rt.time().time() < due + 0.05f) rig.step();
    EXPECT_EQ(rig.gun->bulletsLeft, 3 + stepNo) << "step " << stepNo;
  }
  EXPECT_EQ(rig.gun->ammo, 15);
  EXPECT_EQ(rig.gun->reloadSteps(), 5);
  EXPECT_EQ(rig.gun->lastStepClip(), "reload_last");
  EXPECT_EQ(rig.played("reload"), 4);
  EXPECT_EQ(rig.played("reload_last"), 1);
  // One more pass finds nothing missing and ends.
  rig.run(2.0f);
  EXPECT_FALSE(rig.gun->reloading());
  EXPECT_EQ(rig.gun->reloadSteps(), 5);
  EXPECT_EQ(rig.gun->bulletsLeft, 8);
}

// Steps of two from a reserve of three bring 2 and then 1, so the gun stops at 3 of 8 with the
// reserve at 0.
TEST(RoundByRoundReload, AShortReserveEndsTheReload) {
  ReloadRig rig(8, 2, 0, 3);
  rig.raiseEmpty();
  rig.run(4.0f);
  EXPECT_EQ(rig.gun->bulletsLeft, 3);
  EXPECT_EQ(rig.gun->ammo, 0);
  EXPECT_FALSE(rig.gun->reloading());
}

TEST(RoundByRoundReload, FiringInterruptsOnlyOnceTwoStepsAreIn) {
  ReloadRig rig(8, 1, 0, 20);
  // Semi-automatic, so the trigger held throughout gives one shot and the count below can be
  // exact.
  rig.gun->semiAuto = true;
  rig.raiseEmpty();  // the reload starts by itself, first round at once
  ASSERT_TRUE(rig.gun->reloading());
  rig.host().fireHold = true;
  rig.run(1.0f);
  EXPECT_EQ(rig.gun->shotsFired(), 0) << "one round in: the trigger waits";
  // 1.0 + 2.7 = 3.7 s, just past the second round at 1.75 s and the step time after it, which ends
  // at 3.5 s.
  rig.run(2.7f);  // the second round at 1.75 s, then a full step time
  EXPECT_EQ(rig.gun->shotsFired(), 1);
  EXPECT_FALSE(rig.gun->reloading());
  // The shot also clears the count of loaded rounds, so the next reload has to bring in two steps
  // of its own before it can be interrupted.
  EXPECT_EQ(rig.gun->state.bulletsReloaded, 0);
}

TEST(RoundByRoundReload, AStepOfNoRoundsEnds) {
  // Declared before the rig so that messages from its set-up are caught as well.
  engine::LogCapture log;
  ReloadRig rig(8, 0, 2, 20);
  // Passes whether the check refuses or merely starts nothing; what matters is that no reload is
  // under way.
  EXPECT_FALSE(rig.gun->checkForReload() && rig.gun->reloading());
  rig.run(2.0f);
  EXPECT_FALSE(rig.gun->reloading());
  EXPECT_EQ(rig.gun->bulletsLeft, 2);
  EXPECT_EQ(rig.gun->ammo, 20);
  EXPECT_GE(log.count("reloads 0 rounds per step"), 1u);
}

TEST(WeaponSetUp, CountsAreClampedAndUnsetFieldsStartAtZero) {
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& w = rig.addSlot("Odd");
  w.bulletsPerClip = 10;
  w.bulletsLeft = 50;
  w.ammo = 2000;
  w.maxAmmo = 999;
  w.bulletMask = engine::layerBit(0) | engine::layerBit(18);
  // Slot 0 is begun, so the odd gun is set up without being the one in hand.
  rig.begin(0);
  EXPECT_EQ(w.bulletsLeft, 10);
  EXPECT_EQ(w.ammo, 999);
  // The test sets no step size; set-up leaves it at the clip size, which makes this a magazine
  // gun.
  EXPECT_EQ(w.bulletsToReload, 10);
  // Of the two layers in the bullet mask, 18 is taken out and 0 stays.
  EXPECT_EQ(w.state.liquidMask, engine::layerBit(0));
  // The one time that starts at -1 and not at 0, so it can't be mistaken for a shot at time zero.
  EXPECT_EQ(w.state.shootStartTime, -1);
  for (float v :
       {w.state.damageAmt, w.state.rangeAmt, w.state.fireHoldTimer, w.state.fireHoldMult,
        w.state.shotSpreadAmt, w.state.recoveryTime, w.state.startTime, w.state.readyTimeAmt,
        w.state.reloadStartTime, w.state.reloadEndTime, w.state.reloadLastStartTime,
        w.state.randZkick, w.state.pullTimer, w.state.releaseTimer, w.state.oldTime})
    EXPECT_EQ(v, 0.0f);
  for (int v : {w.state.bulletsNeeded, w.state.bulletsReloaded, w.state.burstShotsFired,
                w.state.bulletsJustFired, w.state.hitCount})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(w.state.nextFireTime, 0.0);
  EXPECT_EQ(w.state.lastFireTime, 0.0);
}

}  // namespace
}  // namespace kestrel
