/*
 * Works out how a first-person body crouches, jumps, sprints, climbs and falls from plain values,
 * and returns what the caller has to apply. prepareWalker seeds the state and comes first.
 * walkerFrame then eases the eye height and turns presses into crouching, standing and jumping,
 * while walkerStep shapes the input, speeds and capsule and ends in a velocity change. The two
 * meet in WalkerState: grounded and rayTooSteep, found late in walkerStep, gate the jump in
 * walkerFrame, whose crouched and jumping flags steer the next step. The world is asked through
 * WalkerTrace callbacks, and an empty one skips its test.
 */
#include "player/body/walker_step.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

using engine::Vector3;
namespace math = engine::math;

namespace {

// Body-relative (x right, z forward) into world space for a body facing `yaw` degrees.
Vector3 toWorld(float yaw, float x, float z) {
  // At yaw 0 forward is +z and right is +x; at yaw 90 forward is +x and right is -z.
  const float r = yaw * math::kDegToRad;
  const Vector3 forward{std::sin(r), 0, std::cos(r)};
  const Vector3 right{std::cos(r), 0, -std::sin(r)};
  return right * x + forward * z;
}

// 0 for a flat floor, 90 for an upright wall, so larger means steeper.
float angleFromUp(Vector3 normal) { return Vector3::angle(normal, Vector3::up()); }

// The centre of the capsule: its bottom stays where the standing capsule's
// bottom is, so crouching shrinks it from the top.
Vector3 centreOf(const WalkerTuning& tuning, const WalkerState& state, Vector3 position) {
  // The position stands for the standing capsule's centre. With a standing height of 2 and a
  // current height of 1, the centre drops by 0.5 and the bottom stays 1 below the position.
  return position + Vector3{0, -(tuning.standingCapsuleheight - state.capsuleHeight) * 0.5f, 0};
}

}  // namespace

// Changes the tuning as well as the state: jumpSpeed is scaled in place, so a second call on the
// same tuning would scale it again.
void prepareWalker(WalkerTuning& tuning, WalkerState& state, float radius) {
  state.capsuleHeight = tuning.standingCapsuleheight;
  state.playerHeightMod = tuning.standingCapsuleheight - 2.24f;
  state.capsuleCheckRadius = radius * 0.9f;
  state.capsuleCastHeight = state.capsuleHeight * 0.45f;
  state.rayCastHeight = state.capsuleHeight * 1.3f;
  state.capsuleCastDist = state.playerHeightMod * 0.2f + 0.5f;
  // The divisor comes to 2.24 / height, so a taller body jumps in proportion: 2.24 leaves
  // jumpSpeed as it is, 2.8 multiplies it by 1.25.
  tuning.jumpSpeed = math::safeDivide(
      tuning.jumpSpeed, 1.0f - state.playerHeightMod / state.capsuleHeight, tuning.jumpSpeed);
  tuning.moveSpeedMult = 1;
  state.staminaForSprintAmt = tuning.staminaForSprint;
  // The longest press that still leaves sprint on after release. 0 makes sprint a hold, 999 in
  // effect a toggle, and 0.4 gives both: a short tap toggles, a longer hold ends with the release.
  state.sprintDelay = tuning.sprintMode == 0 ? 0.0f : (tuning.sprintMode == 1 ? 999.0f : 0.4f);
  state.stepDist = radius * 1.6f;
  state.camHeight = tuning.standingCamHeight;
  // The eye's first target; walkerStep takes midPos over once the level has run for 0.5 s.
  state.midPos = 0.9f;
}

// Tests the space between the body and the standing head. Without a checkCapsule callback the
// space counts as free.
bool canStandUp(const WalkerTuning& tuning, const WalkerState& state, Vector3 centre, float radius,
                const WalkerTrace& trace) {
  if (!trace.checkCapsule) return true;
  const float bottomSphere = centre.y - state.capsuleHeight * 0.5f + radius + 0.1f;
  // The centre of the standing capsule's top sphere; the two 0.1 terms cancel out. For a bottom at
  // 0, a standing height of 2 and a radius of 0.4 it is 0.5 + 2 - 0.1 - 0.8 = 1.6.
  const float standingTop = bottomSphere + tuning.standingCapsuleheight - 0.1f - 2 * radius;
  const Vector3 from = centre + Vector3{0, 0.75f, 0};
  // The max keeps the upper end from falling below the lower one when the standing height is
  // small.
  const Vector3 to{centre.x, std::max(standingTop, from.y), centre.z};
  // The probe is 0.81 of the body's radius, so a wall the body merely touches does not keep it
  // crouched.
  return !trace.checkCapsule(from, to, state.capsuleCheckRadius * 0.9f);
}

// Charges the whole drop, not just the part beyond the threshold: a multiplier of 2 and a drop of
// 7 give 14. A multiplier of 0 or less turns fall damage off.
float fallingDamage(const WalkerTuning& tuning, float fallDistance) {
  return tuning.fallDamageMultiplier > 0 ? tuning.fallDamageMultiplier * fallDistance : 0.0f;
}

WalkerFrameResult walkerFrame(const WalkerTuning& tuning, WalkerState& state,
                              const WalkerCommand& cmd, const WalkerTrace& trace) {
  WalkerFrameResult out;
  const float now = cmd.now;
  state.capsuleCheckRadius = cmd.radius * 0.9f;
  const Vector3 centre = centreOf(tuning, state, cmd.position);

  // The eye height follows its target; a smoothing time of 0 snaps.
  state.camHeight = math::smoothDamp(state.camHeight, state.midPos, state.camHeightVel,
                                     std::max(state.camDampSpeed, 0.0f), std::max(cmd.dt, 0.0f));
  // A new crouch is refused until the eye is above half the crouching height.
  state.crouchRisen = state.camHeight > tuning.crouchingCamHeight * 0.5f;

  // Crouch toggles on each press; standing up needs room above.
  if (tuning.allowCrouch) {
    if (cmd.crouchHold) {
      if (!state.crouchState) {
        // Latched until release, so holding the key counts as one press. It is set before the
        // delay is checked, so a press that comes too early is dropped and not carried out later.
        state.crouchState = true;
        if (!state.swimming && !state.climbing && now - state.lastCrouchTime > tuning.crouchDelay) {
          if (!state.crouched && state.crouchRisen) {
            state.crouched = true;
            state.camDampSpeed = 0.1f;
            state.sprintActive = false;
            state.lastCrouchTime = now;
            out.crouchedNow = true;
          } else if (state.crouched && canStandUp(tuning, state, centre, cmd.radius, trace)) {
            state.crouched = false;
            state.camDampSpeed = 0.2f;
            state.lastCrouchTime = now;
            out.stoodUp = true;
          }
        }
      }
    } else {
      // With the key up, sprinting, climbing or swimming ends the crouch. Under a low ceiling the
      // body stays crouched and tries again in the next frame.
      state.crouchState = false;
      if (state.crouched && (state.sprintActive || state.climbing || state.swimming) &&
          canStandUp(tuning, state, centre, cmd.radius, trace)) {
        state.crouched = false;
        state.camDampSpeed = 0.2f;
        state.lastCrouchTime = now;
        out.stoodUp = true;
      }
    }
  }

  if (!state.grounded) {
    // Re-arms the landing report after 0.2 s of air, so a brief loss of ground, as on a bump,
    // stays silent. The return keeps jumping set until the ground is found again.
    if (now - state.airTime > 0.2f) state.landState = false;
    return out;
  }

  // For the first moments of a jump the ground probe can still reach the floor; without the 0.1 s
  // wait the jump would count as landed at once. Clearing jumpBtn here blocks another jump until
  // the rearm at the end of this function.
  if (state.jumping && now - state.jumpTimer > 0.1f) {
    out.landedFromJump = !state.inWater && !state.landState;
    state.landState = true;
    state.jumpBtn = false;
    state.jumping = false;
    state.jumpfxstate = true;
  }

  // A jump already under way (not yet off the ground) cannot jump again.
  if (tuning.allowJumping && cmd.jumpPress && !state.jumping &&
      !(cmd.zoomed && !cmd.weaponCanJumpZoom) && state.jumpBtn && !state.crouched &&
      !state.holdingBreath && !state.climbing &&
      now - state.landStartTime > tuning.antiBunnyHopFactor &&
      (!state.rayTooSteep || state.inWater)) {
    state.jumpTimer = now;
    // The launch speed that reaches a height of jumpSpeed: 2 under a gravity of -9 gives sqrt(36)
    // = 6. The max keeps zero or upward gravity from taking the root of a negative number.
    out.jumpVelocityChange = std::sqrt(std::max(0.0f, -2.0f * tuning.jumpSpeed * cmd.gravity.y));
    state.jumping = true;
    state.jumpfxstate = false;
  }

  // Rearming comes after the jump test, so it counts from the next frame. The wait runs from
  // landStartTime, which walkerStep sets on touching down.
  if (!cmd.jumpHold && now - state.landStartTime > tuning.antiBunnyHopFactor) state.jumpBtn = true;
  return out;
}

namespace {

// Turns the raw stick into inputX and inputY and then into their smoothed forms, which drive the
// body. Forward input is dropped at a wall so that the body does not push into it.
void inputStep(const WalkerTuning& tuning, WalkerState& state, const WalkerCommand& cmd,
               const WalkerTrace& trace, Vector3 centre, Vector3 checkDirection) {
  const float dz = cmd.deadzone;
  bool wall = false;
  const float dirLength = checkDirection.magnitude();
  if (dirLength > math::kEpsilon && trace.capsuleCast && !state.climbing) {
    const float r = state.capsuleCheckRadius;
    const Vector3 base = centre - Vector3{0, r * 0.3f, 0};
    const Vector3 top = centre + Vector3{0, r * (state.crouched ? 0.5f : 0.75f), 0};
    // A thin capsule is swept ahead. Things with a rigid body do not count as walls, so they can
    // still be pushed, and in the air a wall counts only after 0.5 s.
    if (auto hit = trace.capsuleCast(base, top, r * 0.45f, checkDirection / dirLength,
                                     state.capsuleCastDist)) {
      wall = !hit->hasRigidbody && (state.grounded || cmd.now - state.airTime > 0.5f) && hit->solid;
    }
  }
  if (wall) {
    state.inputY = cmd.moveY < -dz ? cmd.moveY : 0.0f;
    // Fast enough to stop the smoothed value in one step: at dt 0.02 the factor is 2.56, which
    // lerp clamps to 1.
    state.InputYLerpSpeed = 128;
  } else {
    state.inputY = std::fabs(cmd.moveY) >= dz ? cmd.moveY : 0.0f;
    if (state.sprintActive) {
      if (tuning.forwardSprintOnly) {
        state.inputY = 1;
      } else {
        // This uses the InputYLerpSpeed of the step before, as the new one is set further down.
        const float target = std::fabs(cmd.moveY) >= dz ? math::sign(cmd.moveY) : 0.0f;
        state.inputY =
            math::moveTowards(state.inputYSmoothed, target, cmd.dt * state.InputYLerpSpeed);
      }
    }
    state.InputYLerpSpeed = state.swimming ? 3.0f : tuning.InputLerpSpeed;
  }
  state.InputXLerpSpeed = state.swimming ? 3.0f : tuning.InputLerpSpeed;
  state.inputX = cmd.moveX;
  if (state.sprintActive) state.inputX = std::fabs(cmd.moveX) >= 0.4f ? math::sign(cmd.moveX) : 0;
  // The smoothed values are not cleared but ease down to 0 from here.
  if (cmd.restarting) state.inputX = state.inputY = 0;
  // The touch stick reaches 2; what the body moves by never leaves -1..1.
  state.inputX = math::clamp(math::finiteOr(state.inputX, 0), -1.0f, 1.0f);
  state.inputY = math::clamp(math::finiteOr(state.inputY, 0), -1.0f, 1.0f);
  // lerp clamps its factor, so a long step lands on the target instead of overshooting.
  state.inputXSmoothed =
      math::lerp(state.inputXSmoothed, state.inputX, cmd.dt * state.InputXLerpSpeed);
  state.inputYSmoothed =
      math::lerp(state.inputYSmoothed, state.inputY, cmd.dt * state.InputYLerpSpeed);
}

// Lifts the body onto a low ledge using three rays: a low one must hit, one maxStepHeight higher
// must pass, and one straight down beyond the edge finds the top.
void autoStep(const WalkerTuning& tuning, WalkerState& state, const WalkerCommand& cmd,
              const WalkerTrace& trace, Vector3 centre, Vector3 checkDirection,
              WalkerStepResult& out) {
  if (state.crouched) {
    // Dated 0.4 s back, which is past the 0.3 s grace in walkerStep, so a crouched body loses the
    // ground without delay.
    state.lastStepTime = cmd.now - 0.4f;
    return;
  }
  const float len = checkDirection.magnitude();
  if (len <= math::kEpsilon || !trace.ray) return;
  const Vector3 dir = checkDirection / len;
  const float bottom = centre.y - state.capsuleHeight * 0.5f;
  const Vector3 origin{centre.x, bottom + cmd.radius * 0.7f, centre.z};
  auto low = trace.ray(origin, dir, state.stepDist);
  if (!low || cmd.now - state.lastStepTime <= tuning.stepDelay || low->hasRigidbody) return;
  const Vector3 raised = origin + Vector3{0, tuning.maxStepHeight, 0};
  if (trace.ray(raised, dir, state.stepDist)) return;
  // Nearly upright faces alone count as steps; a slope is left to ordinary movement.
  if (angleFromUp(low->normal) <= 85.0f) return;
  auto down = trace.ray(raised + dir * state.stepDist, Vector3::down(), tuning.maxStepHeight);
  if (!down) return;
  // Measured from the low ray, which starts 0.7 of a radius above the feet. With a maxStepHeight
  // of 0.5 and a hit 0.3 down, the rise is 0.2 and the body is raised by 0.1.
  const float rise = tuning.maxStepHeight - down->distance;
  if (rise < cmd.radius * 0.9f) {
    out.raise = std::max(0.0f, rise * 0.5f);
    // Starts both the stepDelay before the next step up and the grace that keeps the body grounded
    // during the lift.
    state.lastStepTime = cmd.now;
  }
}

// Works in a fixed order: the key sets sprintActive, then stamina and cancelling rules may
// overrule it, and canRun and the stamina change follow from the outcome.
void sprintStep(const WalkerTuning& tuning, WalkerState& state, const WalkerCommand& cmd,
                WalkerStepResult& out) {
  const float now = cmd.now;
  if (state.inputY != 0 || (!tuning.forwardSprintOnly && state.inputX != 0)) {
    if (cmd.sprintHold && !state.sprintStartState) {
      state.sprintStart = now;
      state.sprintStartState = true;
      // The press flips sprint, so a second tap turns it off; the release below ends it only if
      // the hold outlasted sprintDelay.
      state.sprintActive = !state.sprintActive;
    } else if (!cmd.sprintHold && state.sprintStartState) {
      state.sprintEnd = now;
      state.sprintStartState = false;
      if (state.sprintEnd - state.sprintStart > state.sprintDelay * cmd.timeScale)
        state.sprintActive = false;
    }
  } else if (!cmd.sprintHold) {
    state.sprintActive = false;
    state.sprintStartState = false;
  }

  if (tuning.limitedSprint && state.staminaForSprintAmt <= 0 && !state.staminaDepleted) {
    state.staminaDepleted = true;
    if (tuning.catchBreathSound && !state.breathFxState) {
      // Limits the signal to one step; it stays blocked until the waited refill below clears the
      // flag.
      state.breathFxState = true;
      out.staminaRanOut = true;
    }
  }

  // The raw moveY is tested because inputStep forces inputY to 1 during a forward sprint; from
  // inputY alone a released stick would go unnoticed.
  const bool forwardOnlyCancel =
      tuning.forwardSprintOnly &&
      ((state.inputX != 0 && state.inputY == 0) || cmd.moveY <= 0 || state.inputY < 0);
  const bool cancel = (state.sprintActive &&
                       (cmd.fireHold || (cmd.zoomHold && cmd.weaponCanZoom) || forwardOnlyCancel ||
                        (state.jumping && tuning.jumpCancelsSprint) || state.swimming ||
                        state.climbing || (tuning.limitedSprint && state.staminaDepleted))) ||
                      (cmd.zoomed && cmd.fireHold);
  if (cancel) {
    state.sprintActive = false;
    state.cancelSprint = true;
  }
  // While zoom is held the block stays, so canRun is false even if a new press sets sprintActive
  // again.
  if (!state.sprintActive && !cmd.zoomHold) state.cancelSprint = false;

  state.canRun = state.sprintActive && !state.crouched && !state.cancelSprint && state.grounded &&
                 (tuning.forwardSprintOnly ? state.inputY > 0 : state.moving);
  if (state.canRun) {
    state.sprintStopState = true;
    // Stamina is counted in seconds of running.
    if (tuning.limitedSprint) state.staminaForSprintAmt -= cmd.dt;
  } else {
    if (state.sprintStopState) {
      // Stamped in the first step without running, so the wait below counts from the end of the
      // run.
      state.sprintStopTime = now;
      state.sprintStopState = false;
    }
    // Once used up, stamina returns in full after sprintRegenTime. In the other case it grows by
    // one second per second, and any amount above 0 ends the exhaustion.
    if (tuning.sprintRegenWait && state.staminaDepleted) {
      if (now - state.sprintStopTime > tuning.sprintRegenTime) {
        state.staminaForSprintAmt = tuning.staminaForSprint;
        state.staminaDepleted = false;
        state.breathFxState = false;
      }
    } else {
      state.staminaForSprintAmt =
          std::min(state.staminaForSprintAmt + cmd.dt, tuning.staminaForSprint);
      if (state.staminaForSprintAmt > 0) state.staminaDepleted = false;
    }
  }
}

}  // namespace

// Until the ground sweep further down, grounded is still the previous step's result, so landing
// and falling are handled one step after the sweep sees them.
WalkerStepResult walkerStep(const WalkerTuning& tuning, WalkerState& state,
                            const WalkerCommand& cmd, const WalkerTrace& trace) {
  WalkerStepResult out;
  const float now = cmd.now, dt = cmd.dt;
  const bool alive = cmd.hitPoints >= 1;
  const Vector3 centre = centreOf(tuning, state, cmd.position);
  const float height = cmd.position.y;
  state.capsuleCheckRadius = cmd.radius * 0.9f;
  state.capsuleCastDist = state.playerHeightMod * 0.2f + 0.5f;
  state.velocity = cmd.velocity;

  // Built from the raw stick and the previous step's limitStrafeSpeed; it aims the wall probe and
  // the step rays.
  const Vector3 checkDirection =
      toWorld(cmd.yaw, cmd.moveX * state.limitStrafeSpeed, cmd.moveY * state.limitStrafeSpeed);
  if (alive) {
    inputStep(tuning, state, cmd, trace, centre, checkDirection);
  } else {
    state.inputX = state.inputY = 0;
  }

  const bool wasMoving = state.moving;
  state.moving = std::fabs(state.inputY) > 0.15f || std::fabs(state.inputX) > 0.15f;
  // Signalled only in the step where movement starts or stops.
  if (tuning.lowerMoveFriction && state.moving != wasMoving) {
    out.frictionToMoving = state.moving;
    out.frictionToStanding = !state.moving;
  }

  state.hideWeapon = (state.holdingBreath && tuning.lowerGunForSwim) ||
                     (state.climbing && tuning.lowerGunForClimb) ||
                     (state.holdingObject && tuning.lowerGunForHold);

  if (!state.grounded) {
    if (!state.airTimeState) {
      state.airTime = now;
      state.airTimeState = true;
    }
    // The drop is measured from the first airborne step, not from the top of a jump: leaving at 5,
    // rising to 6 and landing at 1 counts as 4.
    if (state.falling) state.fallingDistance = state.fallStartLevel - height;
    if (!state.falling) {
      state.falling = true;
      state.fallStartLevel = height;
    }
  } else {
    state.stepDist = cmd.radius * 1.6f;
    autoStep(tuning, state, cmd, trace, centre, checkDirection, out);
    state.airTimeState = false;
    if (state.falling) {
      state.fallingDistance = 0;
      state.landStartTime = now;
      const float drop = state.fallStartLevel - height;
      if (drop > 2.0f && !state.inWater) out.landed = true;
      if (height < state.fallStartLevel - tuning.fallDamageThreshold && !state.inWater)
        out.fallDamage = fallingDamage(tuning, drop);
      state.falling = false;
    }
  }

  if (tuning.allowSprinting) sprintStep(tuning, state, cmd, out);

  const float targetSpeed = state.canRun     ? tuning.sprintSpeed
                            : state.swimming ? tuning.swimSpeed
                                             : tuning.walkSpeed * tuning.moveSpeedMult;
  // Sprint speed builds at 12 per second and other changes run at 16, so going from 4 to 9 takes
  // about 0.4 s. Differences up to 0.1 are left alone.
  if (std::fabs(state.speed - targetSpeed) > 0.1f)
    state.speed = math::moveTowards(state.speed, targetSpeed, (state.canRun ? 12.0f : 16.0f) * dt);

  // This factor and those below move by at most dt per step, so going from 1 to 0.6 takes 0.4 s.
  // They are multiplied together in moveDirection.
  state.zoomSpeedAmt =
      math::moveTowards(state.zoomSpeedAmt, cmd.zoomed ? tuning.zoomSpeedPercentage : 1.0f, dt);
  state.crouchSpeedAmt = math::moveTowards(state.crouchSpeedAmt,
                                           state.crouched || state.midPos < tuning.standingCamHeight
                                               ? tuning.crouchSpeedPercentage
                                               : 1.0f,
                                           dt);
  state.proneSpeedAmt = math::moveTowards(state.proneSpeedAmt, 1.0f, dt);
  state.speedAmtY = math::moveTowards(state.speedAmtY,
                                      state.inputY < 0 ? tuning.backwardSpeedPercentage : 1.0f, dt);
  state.speedAmtX = math::moveTowards(
      state.speedAmtX, state.inputX != 0 && state.inputY == 0 ? tuning.strafeSpeedPercentage : 1.0f,
      dt);

  if (cmd.levelTime >= 0.5f) {
    // Equals standing height / 2.24, so tall and short bodies change height in proportion. At 2.24
    // and dt 0.02 the capsule shrinks by 0.08 per step and grows by 0.072.
    const float k = state.playerHeightMod / 2.24f + 1;
    if (!alive) {
      state.midPos = tuning.proneCamHeight;
      state.capsuleHeight = tuning.crouchingCapsuleHeight / 1.15f;
    } else if (state.crouched) {
      state.midPos = tuning.crouchingCamHeight;
      state.capsuleHeight =
          std::max(state.capsuleHeight - k * dt * 4, tuning.crouchingCapsuleHeight);
    } else {
      state.midPos = tuning.standingCamHeight;
      state.capsuleHeight =
          std::min(state.capsuleHeight + k * 0.9f * dt * 4, tuning.standingCapsuleheight);
    }
  }

  if ((state.climbing || state.swimming) && !state.jumping) {
    // On a ladder the view sets the direction: with climbSpeed 4, a pitch of 48 gives 1.2 up and
    // -48 gives 0.8 down. A swimmer moving forward keeps the value already in the state. Without
    // forward input it is 0, which holds the height since gravity is off.
    if (cmd.moveY > 0.1f) {
      if (state.climbing)
        state.verticalSpeedAmt =
            math::clamp(tuning.climbSpeed * 0.25f * (cmd.lookPitch / 48) + 0.2f, -tuning.climbSpeed,
                        tuning.climbSpeed);
    } else {
      state.verticalSpeedAmt = 0;
    }
    out.setVerticalVelocity = state.verticalSpeedAmt;
  }

  // Ground: a capsule swept down from the centre.
  const Vector3 groundCentre = centreOf(tuning, state, cmd.position);
  // The centre was worked out again because capsuleHeight may have changed above; the old one
  // would sit at the wrong height.
  std::optional<WalkerHit> ground;
  if (trace.capsuleCast)
    ground = trace.capsuleCast(groundCentre, groundCentre + Vector3{0, cmd.radius * 0.8f, 0},
                               state.capsuleCheckRadius * 0.9f, Vector3::down(),
                               state.capsuleCastHeight * 1.2f);
  if (ground) {
    state.grounded = true;
    state.groundTag = ground->tag;
  } else if (state.climbing || state.swimming) {
    // Climbers and swimmers count as grounded, which keeps fall tracking and fall damage from
    // starting.
    state.grounded = true;
  } else if (now - state.lastStepTime > 0.3f) {
    state.grounded = false;
  }

  state.rayTooSteep = false;
  if (trace.ray) {
    auto under = trace.ray(groundCentre, Vector3::down(), state.rayCastHeight);
    if (under && angleFromUp(under->normal) > static_cast<float>(tuning.slopeLimit) &&
        !state.inWater) {
      // Steep ground counts only when the floor one radius ahead, along the last moveDirection, is
      // no lower. Walking downhill therefore stays free.
      Vector3 ahead{state.moveDirection.x, 0, state.moveDirection.z};
      const float len = ahead.magnitude();
      if (len > math::kEpsilon) {
        auto next = trace.ray(groundCentre + ahead / len * cmd.radius, Vector3::down(),
                              state.rayCastHeight);
        state.rayTooSteep = next && next->point.y >= under->point.y;
      }
    }
  }

  // Full input on both axes has a length of 1.41; an amount of 0.7 brings it back to about 1.
  state.limitStrafeSpeed = std::fabs(state.inputX) >= 0.5f && std::fabs(state.inputY) >= 0.5f
                               ? tuning.diagonalStrafeAmt
                               : 1.0f;

  // For 0.45 s after leaving the ground the player can still steer; after that the body keeps its
  // momentum.
  const bool airborneTooLong =
      !state.grounded && !state.climbing && !state.swimming && now - state.airTime > 0.45f;
  if (!alive || cmd.restarting) out.disableLook = true;
  if (!airborneTooLong && alive && !cmd.restarting) {
    const float lss = state.limitStrafeSpeed;
    state.moveDirection = toWorld(cmd.yaw, state.inputXSmoothed * lss, state.inputYSmoothed * lss) *
                          (state.speed * state.speedAmtX * state.speedAmtY * state.crouchSpeedAmt *
                           state.proneSpeedAmt * state.zoomSpeedAmt);
    if (!(state.capsuleTooSteep && state.rayTooSteep) || state.climbing || state.swimming) {
      const float maxChange = static_cast<float>(tuning.maxVelocityChange);
      // The correction towards the wanted velocity, limited per axis: wanting 6 at a speed of 2
      // with a limit of 3 gives 3 now and leaves the rest for later steps. y stays 0 so that jumps
      // and falls are not disturbed.
      Vector3 change = state.moveDirection - state.velocity;
      change.x = math::clamp(change.x, -maxChange, maxChange);
      change.z = math::clamp(change.z, -maxChange, maxChange);
      change.y = 0;
      if (state.climbing && cmd.moveY <= 0.1f) {
        if (cmd.jumpHold) {
          // Replaces the 0 set above for a climber without forward input. inputY changes after
          // moveDirection was built, so it does not affect this step's movement.
          out.setVerticalVelocity = 0.75f * tuning.climbSpeed;
          state.inputY = 1;
        } else if (cmd.crouchHold) {
          out.setVerticalVelocity = -0.75f * tuning.climbSpeed;
          state.inputY = -1;
        }
      }
      state.velocityChange = change;
      out.velocityChange = change;
    }
  }

  out.useGravity = !(state.climbing || state.swimming);
  out.extraGravity = !state.inWater && !state.climbing && ((!state.crouched) || !state.grounded);
  // A vertical speed chosen for climbing or swimming takes precedence over this cap.
  if (!out.setVerticalVelocity &&
      (cmd.velocity.y > tuning.verticalSpeedLimit || cmd.velocity.y < -tuning.fallSpeedLimit))
    out.setVerticalVelocity =
        math::clamp(cmd.velocity.y, -tuning.fallSpeedLimit, tuning.verticalSpeedLimit);
  return out;
}

}  // namespace kestrel
