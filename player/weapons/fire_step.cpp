/*
 * Decides whether a weapon fires this frame and what the shot does, without touching a scene.
 * fireStep turns the trigger and burst state into at most one fireRequest, which runs the gates,
 * picks a clock, checks the schedule and then has planShot take the round and compute the kick.
 * WeaponState carries everything between frames, so the order of its updates matters. Random
 * numbers come only through FireTrace, and an added or reordered draw shifts the results of all
 * later ones.
 */
#include "player/weapons/fire_step.h"

#include <cmath>

namespace kestrel {

using engine::Vector3;

// The tracerEvery test comes first so the remainder is never taken by zero. With tracerEvery 3,
// shots 0, 3 and 6 carry a tracer.
bool shotCarriesTracer(int tracerEvery, int shotInBurst) {
  return tracerEvery > 0 && shotInBurst >= 0 && shotInBurst % tracerEvery == 0;
}

// Stays at 1.2 until the burst outlasts shotsBeforeRecoil. With shotsBeforeRecoil 4 and increase
// 1.2 the exponent is 1, so 5 bullets give 2 and 7 give 4. A larger increase means slower growth.
// The negated comparison also catches NaN.
float recoilGrowth(int bulletsJustFired, int shotsBeforeRecoil, float increase) {
  if (bulletsJustFired <= shotsBeforeRecoil || !(increase > 0)) return 1.2f;
  return std::pow(static_cast<float>(bulletsJustFired + 1 - shotsBeforeRecoil), 1.2f / increase);
}

Vector3 sprayLocal(const WeaponTuning& tuning, WeaponState& state, const FireCommand& cmd,
                   const FireTrace& trace, int bulletsJustFired) {
  const float stance = cmd.crouched ? 0.75f : 1.0f;
  const bool selectableSemi = tuning.fireModeSelectable && tuning.semiAuto;
  float spread;
  if (!cmd.zoomed || tuning.isMelee())
    spread = selectableSemi ? tuning.shotSpread * 0.5f : tuning.shotSpread;
  else
    spread = tuning.shotSpread / (selectableSemi ? 5.0f : 3.0f);
  state.shotSpreadAmt = stance * spread;
  const float m =
      tuning.useRecoilIncrease
          ? recoilGrowth(bulletsJustFired, tuning.shotsBeforeRecoil, tuning.aimDirRecoilIncrease)
          : 1.0f;
  // Draws of 0.5 hit dead centre, and 0 or 1 reach the edge. Since z is 1, x and y act as slopes:
  // an aimed automatic with shotSpread 0.3 stays within 0.1 per unit of distance, before stance
  // and growth.
  const float r1 = trace.value();
  const float r2 = trace.value();
  return {m * state.shotSpreadAmt * (1 - 2 * r1), m * state.shotSpreadAmt * (1 - 2 * r2), 1};
}

FireKick fireKick(const WeaponTuning& tuning, WeaponState& state, const FireCommand& cmd,
                  const FireTrace& trace) {
  const bool melee = tuning.isMelee();
  const bool aimingGun = cmd.zoomed && !melee;
  float up, side, roll;
  // Standing with kickUp 2, the hip factor gives 3.5, so the draw below lies between 5.25 and 7
  // degrees. Aimed or prone guns use the tuning values unscaled, and there the roll is not halved.
  if ((!aimingGun && !cmd.prone) || melee) {
    const float factor = (cmd.crouched && cmd.moving) ? 2.75f : 1.75f;
    up = tuning.kickUp * factor;
    side = tuning.kickSide * factor;
    roll = tuning.kickRoll * 0.5f;
  } else {
    up = tuning.kickUp;
    side = tuning.kickSide;
    roll = tuning.kickRoll;
  }
  FireKick kick;
  kick.side = state.lastKickSide = trace.range(-2 * side, 2 * side);
  kick.up = state.lastKickUp = trace.range(1.5f * up, 2 * up);
  // The sign is drawn first, then a size between half and full roll, so a shot always rolls
  // visibly when roll is not zero. Dead-zone aiming skips both draws and leaves the previous
  // randZkick in place.
  if (!cmd.dzAiming) {
    const float rollKick =
        trace.value() < 0.5f ? trace.range(-roll, -roll * 0.5f) : trace.range(roll * 0.5f, roll);
    state.randZkick = 1.5f * rollKick;
  }
  if (!tuning.useViewClimb || cmd.dzAiming) return kick;
  // Each part of the lasting climb applies only when its factor is positive.
  const float climbUp = tuning.viewClimbUp > 0 ? kick.up * 0.125f * tuning.viewClimbUp : 0;
  const float climbRight = tuning.viewClimbRight > 0 ? tuning.viewClimbRight : 0;
  const float climbSide = tuning.viewClimbSide > 0 ? kick.side * 0.25f * tuning.viewClimbSide : 0;
  if (!tuning.useRecoilIncrease) {
    kick.recoilY = climbUp;
    kick.recoilX = climbRight + climbSide;
  } else {
    // bulletsJustFired has not yet counted this shot. Below the recoil threshold g is 1.2, which
    // leaves a fifth of climbUp; prone replaces the growth with a flat 0.5.
    const float g = cmd.prone ? 0.5f
                              : recoilGrowth(state.bulletsJustFired, tuning.shotsBeforeRecoil,
                                             tuning.viewKickIncrease);
    kick.recoilY = (g / 6) * climbUp;
    kick.recoilX = g * 0.5f * climbRight + g * 0.5f * climbSide;
  }
  return kick;
}

ShotPlan planShot(const WeaponTuning& tuning, WeaponStock& stock, WeaponState& state,
                  const FireCommand& cmd, const FireTrace& trace) {
  ShotPlan plan;
  plan.melee = tuning.isMelee();
  // Copied before fireRequest raises the count, so the first shot of a run carries 0.
  plan.bulletsJustFired = state.bulletsJustFired;
  state.hitCount = 0;
  if (plan.melee) return plan;
  if (tuning.useWeaponKick) {
    plan.kicked = true;
    plan.kick = fireKick(tuning, state, cmd, trace);
  }
  // Magazine weapons pay from bulletsLeft, the others straight from ammo. Nothing is checked here;
  // the first gate has already required at least one round.
  if (tuning.doReload)
    --stock.bulletsLeft;
  else
    --stock.ammo;
  ++state.burstShotsFired;
  return plan;
}

namespace {

FireOutcome refused(WeaponState& state) {
  // A burst a gate refuses ends there; it never fires on later without the trigger.
  if (state.burstState) {
    state.burstState = false;
    state.burstShotsFired = 0;
  }
  // The returned outcome is new, so a caller that has already set a flag on its own must put it
  // back afterwards.
  ++state.refusals;
  FireOutcome o;
  o.gate = FireGate::Refused;
  return o;
}

// Gates 1-7: rounds, camera, water, reload, raised, recovered, ready.
// Returns false with `out` set when the request ends here.
bool passGates(const WeaponTuning& tuning, const WeaponStock& stock, WeaponState& state,
               const FireCommand& cmd, FireOutcome& out) {
  const bool melee = tuning.isMelee();
  if (!melee && (tuning.doReload ? stock.bulletsLeft < 1 : stock.ammo < 1)) {
    out = refused(state);
    return false;
  }
  // Held is not a refusal: it neither raises the refusal count nor ends a burst.
  if (tuning.semiAuto && state.semiState) {
    out.gate = FireGate::Held;
    return false;
  }
  if (cmd.cameraRotating) {
    out = refused(state);
    return false;
  }
  if (cmd.holdingBreath && !melee && (!tuning.fireableUnderwater || cmd.lowerGunForSwim)) {
    // Only the first refusal under water clicks. The flag also keeps fireStep from asking on the
    // trigger's behalf until it is cleared.
    const bool click = !state.waterFireState;
    state.waterFireState = true;
    out = refused(state);
    out.waterClick = click;
    return false;
  }
  if (cmd.reloading) {
    // With bulletsToReload 1, two rounds must be in, and reloadTime must have passed since
    // reloadEndTime, before a shot may break in.
    if (tuning.reloadsRoundByRound() && state.bulletsReloaded >= 2 * tuning.bulletsToReload &&
        cmd.now - state.reloadEndTime >= tuning.reloadTime) {
      out.interruptReload = true;
    } else {
      out = refused(state);
      return false;
    }
  }
  // Release fire and melee skip the canShoot, switching and recovery checks, but still wait for
  // the weapon to be ready.
  const bool exempt = (tuning.fireOnRelease && state.doReleaseFire) || melee;
  const bool recovering = cmd.now - state.recoveryTime < state.recoveryTimeAmt;
  const bool ready = cmd.now - state.startTime > state.readyTimeAmt;
  if ((!exempt && (!state.canShoot || cmd.switching || recovering)) || !ready) {
    // refused builds a new outcome, so the interrupt is carried over: the reload still gives way
    // even though this shot does not go.
    const bool interrupt = out.interruptReload;
    out = refused(state);
    out.interruptReload = interrupt;
    return false;
  }
  return true;
}

}  // namespace

FireOutcome fireRequest(const WeaponTuning& tuning, WeaponStock& stock, WeaponState& state,
                        const FireCommand& cmd, const FireTrace& trace) {
  FireOutcome out;
  if (!passGates(tuning, stock, state, cmd, out)) return out;
  out.gate = FireGate::Waiting;

  // 8. The shot clock: the audio clock unless it stalled or the weapon is slow.
  const bool audioStalled = state.oldTimeChecked && cmd.audioClock <= double(state.oldTime);
  const bool useAudio = !audioStalled && tuning.fireRate < 0.3f;
  if (useAudio != state.lastClockWasAudio) {
    // The two clocks differ; a schedule on one means nothing on the other.
    state.nextFireTime = 0;
    state.lastFireTime = 0;
  }
  state.lastClockWasAudio = useAudio;
  state.usedAudioClock = useAudio;
  state.clockTime = useAudio ? cmd.audioClock : cmd.gameClock;

  // 9. The schedule.
  const double fireRate = tuning.fireRate;
  // A hard floor under the grid: at a fireRate of 0.1 s, a shot at 10.0 blocks everything before
  // 10.08.
  if (state.clockTime < state.lastFireTime + 0.8 * fireRate) return out;
  // A pause restarts the grid; one long frame while the trigger stays down is no pause.
  const double frame = useAudio ? cmd.audioFrame : cmd.gameFrame;
  if (state.clockTime - state.lastFireTime > state.firingPauseMinimumTime + frame)
    state.nextFireTime = state.clockTime;
  // In slow motion the shot must also wait a full fireRate of game time, because the audio clock
  // is not scaled.
  const bool paced = cmd.timeScale >= 1 || cmd.now - state.shootStartTime >= tuning.fireRate;
  // schedulingTime lets a shot go early so its sound can be placed exactly: due at 10.1 with 0.02
  // s of lead, it is released once the clock passes 10.08.
  if (!paced || !(state.nextFireTime - tuning.schedulingTime < state.clockTime)) return out;

  // 10. Release.
  out.gate = FireGate::Released;
  const bool melee = tuning.isMelee();
  state.firePitch = trace.range(0.96f, 1.0f);
  out.onAudioGrid = !melee && cmd.timeScale == 1 && useAudio;
  out.scheduledAt = state.nextFireTime;
  state.silentShots = melee ? true : tuning.silentShots;  // a swing is never heard
  // The grid time is stored, not the clock time, so late frames do not add up. A shot due at 10.1
  // but released at 10.107 still puts the next at 10.2.
  state.lastFireTime = state.nextFireTime;
  state.nextFireTime += fireRate;
  state.shotTimes.push_back(state.lastFireTime);
  if (state.shotTimes.size() > 64) state.shotTimes.erase(state.shotTimes.begin());
  if (tuning.reloadsRoundByRound()) state.bulletsReloaded = 0;
  ++state.shotsFired;
  if (tuning.semiAuto) state.semiState = true;
  // Must run before bulletsJustFired is raised, since the kick and the plan both use the count
  // before this shot.
  out.shot = planShot(tuning, stock, state, cmd, trace);
  if (!melee) ++state.bulletsJustFired;
  if (!cmd.holdingObject) {
    state.shootStartTime = cmd.now;
    state.shooting = true;
    state.doReleaseFire = false;
  }
  return out;
}

FireOutcome fireStep(const WeaponTuning& tuning, WeaponStock& stock, WeaponState& state,
                     const FireCommand& cmd, const FireTrace& trace) {
  FireOutcome out;
  const bool triggerDown = tuning.fireOnRelease ? state.doReleaseFire : cmd.fireHold;
  if (triggerDown && !state.offhandMeleeActive && !state.waterFireState) {
    // A burst weapon only arms the burst here; its first shot is requested further down in the
    // same frame.
    if (tuning.fireOnRelease || (!tuning.semiAuto && !tuning.burstFire)) {
      out = fireRequest(tuning, stock, state, cmd, trace);
    } else if (tuning.semiAuto) {
      if (!state.semiState) out = fireRequest(tuning, stock, state, cmd, trace);
    } else if (!state.burstState) {
      state.burstState = true;
      state.burstShotsFired = 0;
    }
  }
  if (!state.burstState) return out;
  // A shot or a reload interrupted for it ends the reload.
  const bool reloading = cmd.reloading && out.gate != FireGate::Released && !out.interruptReload;
  const bool ready = cmd.now - state.startTime > state.readyTimeAmt;
  if (!state.canShoot || reloading || cmd.switching || !ready) {
    state.burstState = false;
    state.burstShotsFired = 0;
  } else if (state.burstShotsFired < tuning.burstShots) {
    // The gate test keeps a frame to one request. planShot counts the rounds, so a burst of 3
    // closes on the frame its third shot is released, whether or not the trigger is still down.
    if (out.gate == FireGate::NotRequested) out = fireRequest(tuning, stock, state, cmd, trace);
    if (state.burstShotsFired >= tuning.burstShots) state.burstState = false;
  } else {
    state.burstState = false;
  }
  return out;
}

}  // namespace kestrel
