// The four scripts of a scripted enemy. Every scheduled step cancels its
// own name first, so a second sighting never doubles a loop.

#include <cmath>

#include "enemies/scripted/enemy_base.h"
#include "enemies/scripted/scripted_steps.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigidbody.h"

namespace kestrel {

using engine::Vector3;

using scripted::faceTowards;
using scripted::moveTowards;

// ---- shared ----

void ScriptedBehaviour::onEnable() {
  // A base that is already set is kept; the lookup only fills an empty reference.
  if (!enemyBase) enemyBase = getComponent<EnemyBase>();
}

// Turns a share of the remaining angle each frame, 10 times the frame time: at 0.02 s that is a
// fifth. The base's isAboveGround lets the turn tilt up or down; otherwise it stays level.
void ScriptedBehaviour::update() {
  EnemyBase* base = enemyBase.get();
  if (!canLookAtPlayer || !base || !base->target) return;
  faceTowards(transform(), base->target->transform().position(), base->isAboveGround,
              time().deltaTime());
}

// Each shot schedules the next, so firing goes on until something cancels "Fire". Without a base
// no shot is made, but the loop keeps ticking once a second.
void ScriptedBehaviour::fire() {
  if (EnemyBase* base = enemyBase.get()) base->fireAtPlayer();
  restartFire(enemyBase ? enemyBase->fireSpeed : 1);
}

void ScriptedBehaviour::restartFire(float delay) {
  // Cancelling first leaves at most one pending "Fire", however often this is called.
  cancelCalls("Fire");
  callLater("Fire", delay);
}

// Drops every pending call and routine, so a subclass's own cycle stops here too, not just the
// shots.
void ScriptedBehaviour::halt() {
  canLookAtPlayer = false;
  cancelCalls();
  stopAllRoutines();
}

// Brings back the turning and the fire loop only; routines that halt() stopped are not restarted
// here.
void ScriptedBehaviour::recover() {
  canLookAtPlayer = true;
  restartFire(enemyBase ? enemyBase->fireSpeed : 1);
}

// ---- stationary ----

void EnemyStationary::reflect(engine::TypeBuilder& t) {
  t.field("canLookAtPlayer", &EnemyStationary::canLookAtPlayer)
      .operation("Fire", &EnemyStationary::fire);
}

void EnemyStationary::activate() {
  canLookAtPlayer = true;
  restartFire(enemyBase ? enemyBase->fireSpeed : 1);
}

// ---- strafer ----

void EnemyStrafer::reflect(engine::TypeBuilder& t) {
  t.field("strafeSpeed", &EnemyStrafer::strafeSpeed)
      .field("fireIntervalMin", &EnemyStrafer::fireIntervalMin)
      .field("fireIntervalMax", &EnemyStrafer::fireIntervalMax)
      .field("strafIntervalMin", &EnemyStrafer::strafIntervalMin)
      .field("strafIntervalMax", &EnemyStrafer::strafIntervalMax)
      .field("maxMoveToPos", &EnemyStrafer::maxMoveToPos)
      .field("startWait", &EnemyStrafer::startWait)
      .field("isMoveRight", &EnemyStrafer::isMoveRight)
      .operation("Fire", &EnemyStrafer::fire)
      .operation("startStrafing", &EnemyStrafer::startStrafing)
      .operation("stopStraffing", &EnemyStrafer::stopStraffing);
}

// The place where it is enabled becomes the near end of the sidestep, and the first slide heads
// for the far end.
void EnemyStrafer::onEnable() {
  ScriptedBehaviour::onEnable();
  initialPos = transform().position();
  targetPos = maxMoveToPos;
}

void EnemyStrafer::setWalkBools(bool moving) {
  scripted::setWalkBools(enemyBase ? enemyBase->animator.get() : nullptr, moving, isMoveRight);
}

void EnemyStrafer::activate() {
  canLookAtPlayer = true;
  cancelCalls("startStrafing");
  callLater("startStrafing", startWait);
}

// The slide and the fire pause schedule each other by name. Pending shots are dropped here, so it
// does not fire while it slides.
void EnemyStrafer::startStrafing() {
  cancelCalls("Fire");
  canMove = true;
  setWalkBools(true);
  cancelCalls("stopStraffing");
  callLater("stopStraffing", random().range(strafIntervalMin, strafIntervalMax));
}

void EnemyStrafer::stopStraffing() {
  canMove = false;
  setWalkBools(false);
  // The first shot of the pause comes one fireSpeed after the slide ends, so a pause shorter than
  // that passes without one.
  restartFire(enemyBase ? enemyBase->fireSpeed : 1);
  cancelCalls("startStrafing");
  callLater("startStrafing", random().range(fireIntervalMin, fireIntervalMax));
}

void EnemyStrafer::halt() {
  ScriptedBehaviour::halt();
  // Death stops the slide; a flash-bang leaves it sliding.
  if (enemyBase && enemyBase->isDead) {
    // The base halt() has cancelled the pending stopStraffing, so nothing else scheduled would
    // clear canMove, and update() slides for as long as it is set.
    canMove = false;
    setWalkBools(false);
  }
}

void EnemyStrafer::recover() {
  engine::logInfo("REcovered");
  ScriptedBehaviour::recover();
}

void EnemyStrafer::update() {
  ScriptedBehaviour::update();
  if (!canMove) return;
  // The step object lives for one frame, but it holds targetPos and isMoveRight by reference, so a
  // swap of ends carries over to the next frame.
  scripted::Sidestep{targetPos, maxMoveToPos, initialPos, isMoveRight}.step(
      transform(), strafeSpeed * time().deltaTime(),
      enemyBase ? enemyBase->animator.get() : nullptr);
}

// ---- runner ----

void EnemyRunner::reflect(engine::TypeBuilder& t) {
  t.field("moveToPoints", &EnemyRunner::moveToPoints)
      .field("startDelay", &EnemyRunner::startDelay)
      .field("stayTimeMin", &EnemyRunner::stayTimeMin)
      .field("stayTimeMax", &EnemyRunner::stayTimeMax)
      .field("stopAtLast", &EnemyRunner::stopAtLast)
      .operation("Fire", &EnemyRunner::fire);
}

// Slot 0 stands for the starting place and replaces whatever point was listed there; the first run
// goes to slot 1.
void EnemyRunner::onEnable() {
  ScriptedBehaviour::onEnable();
  if (moveToPoints.empty())
    moveToPoints.push_back(transform().position());
  else
    moveToPoints[0] = transform().position();
}

void EnemyRunner::activate() {
  canLookAtPlayer = true;
  // Stopping the old routine first keeps a second sighting from running two loops over the same
  // index.
  stopRoutine("runAtPoint");
  startRoutine("runAtPoint", runAtPoint(startDelay));
}

void EnemyRunner::halt() { ScriptedBehaviour::halt(); }

// Waits, runs to the next point, then fires during the next wait. With three points the index goes
// 1, 2, then 3 wraps to 0: stopAtLast ends the routine there, still standing at point 2, and
// otherwise it runs back to point 0.
engine::TimedRoutine EnemyRunner::runAtPoint(float wait) {
  for (;;) {
    co_await engine::waitSeconds(wait);
    // Drops the shots left over from the wait, so none goes off during the run.
    cancelCalls();
    ++currentPointIndex;
    // Looking is off for the run, or update() would turn the body back to the target and undo
    // lookAcross().
    canLookAtPlayer = false;
    if (currentPointIndex >= static_cast<int>(moveToPoints.size())) {
      currentPointIndex = 0;
      if (stopAtLast) {
        restartFire(enemyBase ? enemyBase->fireSpeed : 1);
        canLookAtPlayer = true;
        co_return;
      }
    }
    const Vector3 point = moveToPoints[static_cast<size_t>(currentPointIndex)];
    scripted::lookAcross(transform(), point);
    engine::Animator* a = enemyBase ? enemyBase->animator.get() : nullptr;
    if (a) a->setBool("Run", true);
    // moveTowards() does not overshoot, so the loop closes in on the point. At 4 m/s a 0.02 s
    // frame covers 0.08 m.
    while (Vector3::distance(transform().position(), point) > 0.1f) {
      transform().setPosition(moveTowards(transform().position(), point, 4 * time().deltaTime()));
      co_await engine::waitFrame();
    }
    canLookAtPlayer = true;
    if (a) a->setBool("Run", false);
    restartFire(enemyBase ? enemyBase->fireSpeed : 1);
    wait = random().range(stayTimeMin, stayTimeMax);
  }
}

// ---- hider ----

void EnemyHider::reflect(engine::TypeBuilder& t) {
  t.field("hideTimeMin", &EnemyHider::hideTimeMin)
      .field("hideTimeMax", &EnemyHider::hideTimeMax)
      .field("fireTimeMin", &EnemyHider::fireTimeMin)
      .field("fireTimeMax", &EnemyHider::fireTimeMax)
      .operation("Fire", &EnemyHider::fire)
      .operation("hideBehind", &EnemyHider::hideBehind)
      .operation("comeOutAndFire", &EnemyHider::comeOutAndFire);
}

void EnemyHider::activate() {
  canLookAtPlayer = true;
  hideBehind();
}

void EnemyHider::hideBehind() {
  // Clears the fire loop along with any pending comeOutAndFire, so it stays silent while crouched.
  cancelCalls();
  if (engine::Animator* a = enemyBase ? enemyBase->animator.get() : nullptr)
    a->setBool("crouch", true);
  callLater("comeOutAndFire", random().range(hideTimeMin, hideTimeMax));
}

void EnemyHider::comeOutAndFire() {
  if (engine::Animator* a = enemyBase ? enemyBase->animator.get() : nullptr)
    a->setBool("crouch", false);
  // The first shot comes a second after standing up; later ones follow the base's fireSpeed,
  // because fire() sets its own next delay.
  restartFire(1);
  cancelCalls("hideBehind");
  callLater("hideBehind", random().range(fireTimeMin, fireTimeMax));
}

}  // namespace kestrel
