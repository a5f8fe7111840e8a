// The firing rules without a scene: gates, the shot clock, modes and bursts,
// the spread and the kick, each from a table of cases.
#include <gtest/gtest.h>

#include "player/weapons/fire_step.h"

namespace kestrel {
namespace {

// Draws that sit at one end of every range: value() gives `at`, range() the
// low end (at 0) or the high end (at 1).
FireTrace endsTrace(float at) {
  // Replaces chance with a fixed end of each range, so the expected spread and kick can be written
  // as exact numbers.
  return {[at] { return at; }, [at](float lo, float hi) { return at < 0.5f ? lo : hi; }};
}

// A rifle raised and ready, ten seconds in, the audio clock at 5 s.
struct Fixture {
  // Tuning, stock, state and command are what the rules work on. A test changes one or two fields
  // of this ready rifle, and any other result then comes from that change.
  WeaponTuning tuning;
  WeaponStock stock;
  WeaponState state;
  FireCommand cmd;
  Fixture() {
    stock.bulletsLeft = 30;
    stock.ammo = 90;
    tuning.bulletsPerClip = tuning.bulletsToReload = 30;
    // The "just selected" case starts at 9.5, only 0.5 s before the present 10, and so falls
    // inside this 0.6 s.
    state.readyTimeAmt = 0.6f;
    cmd.now = 10;
    // The audio and game clocks differ on purpose: a shot time of 5 or 10 tells which of them was
    // used.
    cmd.audioClock = 5;
    cmd.gameClock = 10;
    cmd.audioFrame = cmd.gameFrame = 1.0 / 60;
  }
  // One direct request for a shot, with no trigger involved; `step` runs the whole frame rule,
  // which reads `fireHold` and carries on bursts.
  FireOutcome request() { return fireRequest(tuning, stock, state, cmd, endsTrace(1)); }
  FireOutcome step() { return fireStep(tuning, stock, state, cmd, endsTrace(1)); }
};

TEST(FireStep, EachGateRefusesOrHoldsTheShot) {
  struct Case {
    const char* name;
    void (*set)(Fixture&);
    FireGate gate;
    bool counted;  // a refusal is counted
  } cases[] = {
      {"ready", [](Fixture&) {}, FireGate::Released, false},
      {"empty magazine", [](Fixture& f) { f.stock.bulletsLeft = 0; }, FireGate::Refused, true},
      {"no rounds without magazine",
       [](Fixture& f) {
         f.tuning.doReload = false;
         f.stock.ammo = 0;
       },
       FireGate::Refused, true},
      {"semi-automatic, trigger still down",
       [](Fixture& f) {
         // The weapon still remembers the last shot's trigger press, so the request is held. That
         // is not counted as a refusal.
         f.tuning.semiAuto = true;
         f.state.semiState = true;
       },
       FireGate::Held, false},
      {"camera rotating", [](Fixture& f) { f.cmd.cameraRotating = true; }, FireGate::Refused, true},
      {"under water",
       [](Fixture& f) {
         f.cmd.holdingBreath = true;
         f.tuning.fireableUnderwater = false;
       },
       FireGate::Refused, true},
      {"magazine reload running", [](Fixture& f) { f.cmd.reloading = true; }, FireGate::Refused,
       true},
      {"lowered", [](Fixture& f) { f.state.canShoot = false; }, FireGate::Refused, true},
      {"lowered but a melee swing",
       [](Fixture& f) {
         // Lowered as in the case before, but a swing delay marks a melee weapon, which may strike
         // from that pose.
         f.state.canShoot = false;
         f.tuning.meleeSwingDelay = 0.2f;
       },
       FireGate::Released, false},
      {"switching", [](Fixture& f) { f.cmd.switching = true; }, FireGate::Refused, true},
      {"just raised", [](Fixture& f) { f.state.recoveryTime = 9.8f; }, FireGate::Refused, true},
      {"just selected", [](Fixture& f) { f.state.startTime = 9.5f; }, FireGate::Refused, true},
      {"too soon after the last shot", [](Fixture& f) { f.state.lastFireTime = 4.95; },
       FireGate::Waiting, false},
      {"slow motion, within the fire interval",
       [](Fixture& f) {
         // In slow motion the wait is measured on game time: 10 - 9.95 = 0.05 s since the last
         // shot. `lastFireTime` stays untouched, so it cannot be what holds this shot.
         f.cmd.timeScale = 0.5f;
         f.state.shootStartTime = 9.95f;
       },
       FireGate::Waiting, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.set(f);
    // Taken before the request so that the check looks at the change and not at the total.
    const int refusals = f.state.refusals;
    const FireOutcome o = f.request();
    EXPECT_EQ(o.gate, c.gate);
    EXPECT_EQ(f.state.refusals - refusals, c.counted ? 1 : 0);
    EXPECT_EQ(f.state.shotsFired, c.gate == FireGate::Released ? 1 : 0);
  }
}

TEST(FireStep, AReleasedShotSitsOnTheGridAndTakesItsRound) {
  struct Case {
    const char* name;
    float fireRate, timeScale;
    bool audioStalled;
    bool onAudioGrid;
    double scheduledAt;  // the clock the shot is placed on
  } cases[] = {
      {"automatic rifle", 0.097f, 1, false, true, 5},
      {"slow weapon on game time", 0.5f, 1, false, false, 10},
      {"stalled audio clock", 0.097f, 1, true, false, 10},
      {"slow motion plays at once", 0.097f, 0.5f, false, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.tuning.fireRate = c.fireRate;
    f.cmd.timeScale = c.timeScale;
    if (c.audioStalled) {
      // The last look at the audio clock also read 5, so it has not moved since. The rules then
      // take the clock for stalled and place the shot on game time at 10.
      f.state.oldTimeChecked = true;
      f.state.oldTime = 5;
    }
    const FireOutcome o = f.request();
    ASSERT_EQ(o.gate, FireGate::Released);
    EXPECT_EQ(o.onAudioGrid, c.onAudioGrid);
    EXPECT_DOUBLE_EQ(o.scheduledAt, c.scheduledAt);
    // The next shot is counted from this scheduled time and not from the frame, which keeps the
    // spacing even.
    EXPECT_DOUBLE_EQ(f.state.lastFireTime, c.scheduledAt);
    EXPECT_NEAR(f.state.nextFireTime, c.scheduledAt + c.fireRate, 1e-6);
    EXPECT_EQ(f.stock.bulletsLeft, 29);
    EXPECT_EQ(f.state.bulletsJustFired, 1);
    EXPECT_TRUE(f.state.shooting);
    EXPECT_FLOAT_EQ(f.state.shootStartTime, 10);
    EXPECT_GE(f.state.firePitch, 0.96f);
  }
}

TEST(FireStep, HeldTriggerFollowsTheGridAndAPauseRestartsIt) {
  Fixture f;
  f.cmd.fireHold = true;
  std::vector<double> shots;
  // Uneven frames of 10 and 25 ms on the audio clock for half a second.
  for (int i = 0; f.cmd.audioClock < 5.5; ++i) {
    // Frames alternate so that shots fall at irregular points within them. Taking the frame's own
    // time would make the gaps vary by many milliseconds.
    const double frame = i % 2 ? 0.025 : 0.010;
    f.cmd.audioClock += frame;
    f.cmd.audioFrame = frame;
    f.cmd.now += static_cast<float>(frame);
    // `lastFireTime` holds the shot's place on the grid, which is why the gaps can be checked to
    // 1e-9.
    if (f.step().gate == FireGate::Released) shots.push_back(f.state.lastFireTime);
  }
  // Half a second at about 0.1 s a shot gives at least five, enough gaps to compare.
  ASSERT_GE(shots.size(), 5u);
  for (size_t i = 1; i < shots.size(); ++i)
    EXPECT_NEAR(shots[i] - shots[i - 1], double(f.tuning.fireRate), 1e-9);
  // Up for longer than the interval: the next press fires on the clock at once.
  f.cmd.audioClock += 0.3;
  f.cmd.now += 0.3f;
  const FireOutcome o = f.step();
  ASSERT_EQ(o.gate, FireGate::Released);
  // The grid starts again at the present clock; the rounds missed during the pause are not made
  // up.
  EXPECT_DOUBLE_EQ(o.scheduledAt, f.cmd.audioClock);
}

TEST(FireStep, ABurstFromOneTapFiresItsRoundsUnlessTheWeaponIsLowered) {
  struct Case {
    const char* name;
    int lowerAfter;  // frames; -1 never
    int shots;
  } cases[] = {{"tap", -1, 3}, {"lowered after the first", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.tuning.burstFire = true;
    int shots = 0;
    for (int frame = 0; frame < 60; ++frame) {
      // Down on frame 0 only, so the second and third rounds can come only from the remembered
      // burst.
      f.cmd.fireHold = frame == 0;  // one tap
      // Lowered before frame 1 is stepped, after the first round has left. The burst must be
      // dropped and not merely paused, as the check on `burstState` shows.
      if (frame == c.lowerAfter) f.state.canShoot = false;
      f.cmd.audioClock += 1.0 / 60;
      f.cmd.now += 1.0f / 60;
      if (f.step().gate == FireGate::Released) ++shots;
    }
    EXPECT_EQ(shots, c.shots);
    EXPECT_FALSE(f.state.burstState);
  }
}

TEST(FireStep, ARoundByRoundReloadGivesWayOnceTwoStepsAreIn) {
  struct Case {
    int reloaded;
    float sinceStep;
    FireGate gate;
    bool interrupt;
  } cases[] = {{2, 2, FireGate::Released, true},
               {1, 2, FireGate::Refused, false},
               {2, 1, FireGate::Refused, false}};
  for (const Case& c : cases) {
    Fixture f;
    // Fewer rounds per step than the magazine holds makes this a round-by-round reload.
    f.tuning.bulletsToReload = 1;
    f.tuning.reloadTime = 1.75f;
    f.cmd.reloading = true;
    f.state.bulletsReloaded = c.reloaded;
    // Two conditions are needed: two rounds in, and more than the 1.75 s reload time since the
    // last step. The first case meets both, and each of the others misses one.
    f.state.reloadEndTime = f.cmd.now - c.sinceStep;
    const FireOutcome o = f.request();
    EXPECT_EQ(o.gate, c.gate) << c.reloaded << " loaded, " << c.sinceStep << " s";
    EXPECT_EQ(o.interruptReload, c.interrupt);
  }
}

TEST(FireStep, UnderWaterTheEmptyClickPlaysOncePerPress) {
  Fixture f;
  f.cmd.holdingBreath = true;
  f.cmd.lowerGunForSwim = true;
  EXPECT_TRUE(f.request().waterClick);
  // The first request has set a latch in the state, so the same press stays silent.
  EXPECT_FALSE(f.request().waterClick);
  f.state.waterFireState = false;  // the trigger came up
  EXPECT_TRUE(f.request().waterClick);
}

TEST(FireStep, SpreadFollowsAimStanceAndMode) {
  struct Case {
    const char* name;
    bool zoomed, crouched, selectableSemi;
    float expected;  // shotSpreadAmt for a base spread of 0.06
  } cases[] = {
      {"hip", false, false, false, 0.06f},
      {"aimed", true, false, false, 0.02f},
      {"crouched", false, true, false, 0.045f},
      {"aimed and crouched", true, true, false, 0.015f},
      {"hip, selectable semi", false, false, true, 0.03f},
      {"aimed, selectable semi", true, false, true, 0.012f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.tuning.shotSpread = 0.06f;
    // Both flags are needed for the tighter semi-automatic spread: half at the hip (0.03) and a
    // fifth when aimed (0.012). Otherwise aiming divides by 3 and crouching takes three quarters,
    // so both together give 0.06 / 3 * 0.75 = 0.015.
    f.tuning.semiAuto = f.tuning.fireModeSelectable = c.selectableSemi;
    f.cmd.zoomed = c.zoomed;
    f.cmd.crouched = c.crouched;
    const engine::Vector3 d = sprayLocal(f.tuning, f.state, f.cmd, endsTrace(0), 0);
    EXPECT_NEAR(f.state.shotSpreadAmt, c.expected, 1e-6f);
    EXPECT_NEAR(d.x, c.expected, 1e-6f) << "a draw of 0 puts the pellet at the edge";
    // The direction keeps a forward part of exactly 1 and is not scaled to unit length.
    EXPECT_FLOAT_EQ(d.z, 1);
  }
}

TEST(FireStep, KickAndViewClimbByStance) {
  struct Case {
    const char* name;
    bool zoomed, crouched, moving, useViewClimb;
    float up, side;  // camera kick at the high end of the draws
    float recoilY;   // lasting climb added to the look
  } cases[] = {
      {"hip", false, false, false, false, 7 * 1.75f * 2, 2 * 1.75f * 2, 0},
      {"crouched and moving", false, true, true, false, 7 * 2.75f * 2, 2 * 2.75f * 2, 0},
      {"aimed", true, false, false, false, 7 * 2, 2 * 2, 0},
      {"aimed with view climb", true, false, false, true, 14, 4, 14 * 0.125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.tuning.useViewClimb = c.useViewClimb;
    f.cmd.zoomed = c.zoomed;
    f.cmd.crouched = c.crouched;
    f.cmd.moving = c.moving;
    // The high draw doubles the base kick. At the hip that is 7 * 1.75 * 2 = 24.5 up and 2 * 1.75
    // * 2 = 7 to the side; view climb then adds an eighth of the upward kick, 14 * 0.125 = 1.75.
    const FireKick k = fireKick(f.tuning, f.state, f.cmd, endsTrace(1));
    EXPECT_FLOAT_EQ(k.up, c.up);
    EXPECT_FLOAT_EQ(k.side, c.side);
    EXPECT_FLOAT_EQ(k.recoilY, c.recoilY);
    EXPECT_FLOAT_EQ(f.state.lastKickUp, c.up);
  }
}

}  // namespace
}  // namespace kestrel
