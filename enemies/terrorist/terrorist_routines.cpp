// The behaviour routines: what each kind of terrorist does once alerted. They
// fire no shot themselves; they set CurrentBehave and the flags the frame
// update acts on. "Restart" is the loop; a hand-over awaits the next routine,
// which loops for good, so this one never resumes.
#include "enemies/terrorist/terrorist_controller.h"

namespace kestrel {

using engine::waitFrame;
using engine::waitSeconds;
using Behave = TerroristController::Behave;

namespace {
constexpr float kPoll = 0.2f;  // s
}

// Takes a pointer to member so that one loop can serve different flags and reread them on each
// round. It does not clear the flag: something else has to, or the awaiting routine stays here. A
// flag that is already false costs no wait.
engine::TimedRoutine TerroristController::pollWhile(bool TerroristController::*flag) {
  while (this->*flag) co_await waitSeconds(kPoll);
}

// With isFireWhileRunning set the flag starts false, so pollWhile() returns without waiting;
// otherwise the caller is held until the flag is cleared elsewhere.
engine::TimedRoutine TerroristController::awaitAttackDelay() {
  WaitForAttackDelay = !isFireWhileRunning;
  co_await pollWhile(&TerroristController::WaitForAttackDelay);
}

// Takes half a second: the pose value is written after the crouch flag has been off for 0.5 s, and
// callers change stance once this returns.
engine::TimedRoutine TerroristController::standUp() {
  stoped();
  setBool("isCrouch", false);
  co_await waitSeconds(0.5f);
  setFloat("StandingPose", 0.1f);
}

// Firing is switched off and Select set before the reload starts. The crouch follows 1 s later, so
// callers time their stay in the crouch from the return.
engine::TimedRoutine TerroristController::reloadAndDuck() {
  setBool("IsShoot", false);
  CurrentBehave = Behave::Select;
  reloadSoundIfIdle();
  trigger("ReloadTrg");
  co_await waitSeconds(1);
  setBool("isCrouch", true);
}

// FireBurst is refilled after the wait, so it stays at zero or below while the reload runs; with
// rounds left the call returns at once.
engine::TimedRoutine TerroristController::reloadIfEmpty(float seconds) {
  if (FireBurst > 0) co_return;
  trigger("ReloadTrg");
  co_await waitSeconds(seconds);
  FireBurst = FireClipSize;
}

engine::TimedRoutine TerroristController::_roaming() {
  for (;;) {
    if (animDead()) co_return;
    // Raised before walking() so that a clear made during or after that call is not overwritten.
    IsPlayerWalking = true;
    walking();
    while (IsPlayerWalking) co_await waitSeconds(kPoll);
    co_await waitSeconds(static_cast<float>(random().range(3, 5)));
  }
}

// One pass holds two bouts of aiming, each ended by a reload and a crouch; death is checked once
// per pass, at the top.
engine::TimedRoutine TerroristController::_reload_and_shoot() {
  for (;;) {
    if (animDead()) co_return;
    CurrentBehave = Behave::Select;
    co_await standUp();
    CurrentBehave = Behave::AIMING_PLAYER;
    runing("Alert");
    co_await waitSeconds(static_cast<float>(random().range(4, 7)));
    // This reload differs from reloadAndDuck(): it calls defaultAnim() first and uses playRandom()
    // in place of reloadSoundIfIdle().
    defaultAnim();
    setBool("IsShoot", false);
    CurrentBehave = Behave::Select;
    playRandom(ReloadSound);
    trigger("ReloadTrg");
    co_await waitSeconds(1);
    setBool("isCrouch", true);
    co_await waitSeconds(static_cast<float>(random().range(2, 5)));
    co_await standUp();
    runing("Alert");
    CurrentBehave = Behave::AIMING_PLAYER;
    co_await waitSeconds(static_cast<float>(random().range(3, 6)));
    co_await reloadAndDuck();
    co_await waitSeconds(static_cast<float>(random().range(2, 4)));
  }
}

engine::TimedRoutine TerroristController::_roaming_standing_shooting() {
  for (;;) {
    if (animDead()) co_return;
    if (canCrouch) {
      // Holding the last point: crouch, then stand and fire in place.
      setBool("IsShoot", false);
      CurrentBehave = Behave::Select;
      setBool("isCrouch", true);
      co_await waitSeconds(static_cast<float>(random().range(4, 7)));
      stoped();
      setBool("isCrouch", false);
      co_await waitSeconds(0.5f);
      setFloat("StandingPose", 0.1f);
      CurrentBehave = Behave::Crouching;
      setBool("IsShoot", true);
      co_await waitSeconds(static_cast<float>(random().range(4, 6)));
      setBool("IsShoot", false);
      CurrentBehave = Behave::Select;
      reloadSoundIfIdle();
      trigger("ReloadTrg");
      // Skips the running half below. The waits above mean that a pass always suspends before it
      // comes round again.
      continue;
    }
    co_await standUp();
    runing("Alert");
    CurrentBehave = Behave::AIMING_PLAYER;
    co_await waitSeconds(static_cast<float>(random().range(5, 9)));
    co_await reloadAndDuck();
    co_await waitSeconds(1);
    setBool("isCrouch", false);
    co_await waitSeconds(0.5f);
    setFloat("StandingPose", 0.1f);
    runing("Alert");
    CurrentBehave = Behave::AIMING_PLAYER;
    co_await waitSeconds(static_cast<float>(random().range(6, 11)));
    co_await reloadAndDuck();
    co_await waitSeconds(static_cast<float>(random().range(5, 7)));
  }
}

engine::TimedRoutine TerroristController::_standing_shooting() {
  for (;;) {
    if (animDead()) co_return;
    setBool("IsShoot", false);
    co_await standUp();
    setBool("IsShoot", true);
    CurrentBehave = Behave::StandingRoof;
    co_await waitSeconds(static_cast<float>(random().range(4, 6)));
    reloadSoundIfIdle();
    setBool("IsShoot", false);
    trigger("ReloadTrg");
    co_await waitSeconds(1);
    setBool("isCrouch", true);
    // The draw may be 0, and then the next pass's standUp() ends the crouch almost at once.
    co_await waitSeconds(static_cast<float>(random().range(0, 5)));
  }
}

engine::TimedRoutine TerroristController::RocketLauncherBehaviour() {
  for (;;) {
    if (animDead()) co_return;
    CurrentBehave = Behave::STANDING;
    co_await waitSeconds(1);
    stoped();
    trigger("ReloadTrg");
    co_await waitSeconds(3);
    setFloat("StandingPose", 0.5f);
    co_await waitSeconds(0.2f);
    co_await waitSeconds(static_cast<float>(random().range(3, 5)));
    // The pose eases to 0.3, is held for the long wait, then eases to 0.4 for a short one.
    // smoothDelta is a member, so the next pass starts from the 0.4 left here.
    for (float goal : {0.3f, 0.4f}) {
      setFloat("StandingPose", smoothDelta);
      // At 10 per second a gap of 0.1 closes in 0.01 s, within a single frame at 60 fps. The exact
      // comparison relies on moveTowards() returning goal itself once it is in reach.
      while (smoothDelta != goal) {
        smoothDelta = engine::math::moveTowards(smoothDelta, goal, 10 * time().deltaTime());
        setFloat("StandingPose", smoothDelta);
        if (smoothDelta != goal) co_await waitFrame();
      }
      if (goal == 0.3f)
        co_await waitSeconds(static_cast<float>(random().range(7, 12)));
      else
        co_await waitSeconds(random().range(0.5f, 2.0f));
    }
  }
}

engine::TimedRoutine TerroristController::AggressiveBehaviour() {
  for (;;) {
    if (animDead()) co_return;
    co_await standUp();
    runing("Alert");
    CurrentBehave = Behave::AggressiveBeh;
    setBool("IsShoot", true);
    co_await waitSeconds(static_cast<float>(random().range(5, 9)));
    reloadSoundIfIdle();
    trigger("ReloadTrg");
    co_await waitSeconds(1);
    setBool("isCrouch", true);
    co_await waitSeconds(1);
  }
}

engine::TimedRoutine TerroristController::TacticalExpertStatic() {
  if (animDead()) co_return;
  reloadSoundIfIdle();
  if (AlertDelayTime) {
    AlertDelayTime = false;
    CurrentBehave = Behave::AIMING_RANDOM;
    co_await waitSeconds(AlertTime);
  }
  co_await standUp();
  runing("Alert");
  CurrentBehave = Behave::TacticalShoot;
  co_await awaitAttackDelay();
  co_await waitSeconds(static_cast<float>(wholeRange(FireTime)));
  setBool("IsShoot", false);
  co_await MoveStaticAndFire();
}

engine::TimedRoutine TerroristController::MoveStaticAndFire() {
  for (;;) {
    stoped();
    walkPose();
    if (navAgent) navAgent->speed = 2;
    resumeAgent();
    SetNavMoveWhileFire();
    MoveAndFireWaitNext = false;
    // Set regardless of isFireWhileRunning, unlike in awaitAttackDelay(), so this loop waits for
    // the flag on every pass.
    WaitForAttackDelay = true;
    CurrentBehave = Behave::TacticalMoveAndFire;
    co_await pollWhile(&TerroristController::WaitForAttackDelay);
    co_await waitSeconds(static_cast<float>(wholeRange(FireTime)));
    setBool("IsShoot", false);
    co_await reloadIfEmpty(2);
  }
}

}  // namespace kestrel
