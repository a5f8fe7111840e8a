/*
 * Drives an enemy that, on seeing the player, sidesteps, runs between points or fires in place,
 * depending on the components it is given. In the sidestep script stopAndFire() and
 * startMovingAgain() schedule each other, so firing and moving alternate. Each cancels the other's
 * pending call before scheduling it, which keeps a single chain alive. A run is a routine on the
 * running component that reports its end through stopRunningAndAim(). A flash-bang drops the
 * target and removeFlash() resumes the script; death stops all three components.
 */
#include "enemies/scripted/enemy_controller.h"

#include "enemies/scripted/scripted_steps.h"
#include "engine/core/runtime.h"

namespace kestrel {

using engine::GameObject;
using engine::Vector3;

void EnemyController::reflect(engine::TypeBuilder& t) {
  reflectShared(t);
  // Calls such as stopAndFire are scheduled further down by these same strings, so a renamed
  // operation must be renamed there too.
  t.field("bulletDamage", &EnemyController::bulletDamage)
      .field("fireDurationMin", &EnemyController::fireDurationMin)
      .field("fireDurationMax", &EnemyController::fireDurationMax)
      .field("moveDurationMin", &EnemyController::moveDurationMin)
      .field("moveDurationMax", &EnemyController::moveDurationMax)
      .field("enemyMovement", &EnemyController::enemyMovement)
      .field("cantMove", &EnemyController::cantMove)
      .field("enemyRunning", &EnemyController::enemyRunning)
      .operation("fireAtPlayer", &EnemyController::fireAtPlayer)
      .operation("stopAndFire", &EnemyController::stopAndFire)
      .operation("startMovingAgain", &EnemyController::startMovingAgain)
      .operation("flashEnemy", &EnemyController::flashEnemy)
      .operation("removeFlash", &EnemyController::removeFlash)
      .operation("stopRunningAndAim", &EnemyController::stopRunningAndAim);
}

void EnemyController::onEnable() {
  // Its idle pose is drawn once: an enemy enabled again stays where it was.
  if (enabledOnce_) return;
  enabledOnce_ = true;
  ScriptedEnemy::onEnable();
}

void EnemyController::update() {
  // The shared look runs first, so a player noticed in this frame is already faced in the same
  // frame.
  ScriptedEnemy::update();
  if (target && !isRunning && !isDead) {
    scripted::faceTowards(transform(), target->transform().position(), isAboveGround,
                          time().deltaTime());
  } else if (!enemyRunning) {
    // Without a target the sidestep is held still every frame. Recovery must therefore set the
    // target before it starts moving again, as recoverSight() does.
    if (EnemyMovementController* m = enemyMovement.get()) m->canMove = false;
  }
}

void EnemyController::sawPlayerInRange(GameObject* player) {
  if (isFlashed || isDead || !player) return;
  target = player;
  if (engine::Animator* a = animator.get()) a->setBool("aimPlayer", true);
  EnemyMovementController* movement = enemyMovement.get();
  // Sidestepping takes precedence over running when both components are set. cantMove rules out
  // only the sidestep; an enemy with a running component still runs.
  if (movement && !cantMove) {
    // A second sighting restarts the script rather than doubling it.
    cancelCalls("fireAtPlayer");
    cancelCalls("startMovingAgain");
    cancelCalls("stopAndFire");
    stopRoutine("startChangingPos");
    startRoutine("startChangingPos", movement->startChangingPos());
    // This clock starts together with the routine's startWait: with a wait of 0.5 s the first
    // sidestep lasts between 1 and 1.5 s.
    callLater("stopAndFire", random().range(1.5f, 2.0f));
  } else if (EnemyRunningController* running = enemyRunning.get()) {
    if (isRunning) return;  // on its way already
    running->moveToNextPoint();
    isRunning = true;
  } else {
    startFiringAfterLocking();
  }
}

void EnemyController::startFiringAfterLocking() {
  cancelCalls("fireAtPlayer");
  // The first shot waits a full fireSpeed, which gives the enemy time to turn to the player.
  callRepeating("fireAtPlayer", fireSpeed, fireSpeed);
}

void EnemyController::stopAndFire() {
  if (EnemyMovementController* m = enemyMovement.get()) m->stopMoving();
  cancelCalls("fireAtPlayer");
  // With a fireSpeed of 1 and a firing time of 2.5 s, shots fall at 0.3, 1.3 and 2.3 s before
  // startMovingAgain() ends the burst.
  callRepeating("fireAtPlayer", 0.3f, fireSpeed);
  cancelCalls("startMovingAgain");
  callLater("startMovingAgain", random().range(fireDurationMin, fireDurationMax));
}

void EnemyController::startMovingAgain() {
  cancelCalls("fireAtPlayer");
  // Without a movement component the enemy stays in place, yet the cycle goes on and stopAndFire()
  // still follows.
  if (EnemyMovementController* m = enemyMovement.get()) m->startMoving();
  cancelCalls("stopAndFire");
  callLater("stopAndFire", random().range(moveDurationMin, moveDurationMax));
}

bool EnemyController::fireAtPlayer() {
  if (!target || isDead) return false;
  ScriptedShot shot = aimedShot(bulletDamage);
  // Above ground the shot shows on whatever it meets; only the player is hurt.
  shot.showOnAnyHit = isAboveGround;
  return fireScriptedShot(runtime(), shot);
}

void EnemyController::die() {
  isDead = true;
  isFlashed = false;
  if (EnemyMovementController* m = enemyMovement.get()) m->stopMoving();
  // The run's routine belongs to the running component, so this component's own stopAllRoutines()
  // would not reach it and the body would go on running.
  if (EnemyRunningController* r = enemyRunning.get()) r->stopAllRoutines();
  cancelCalls();
  // Ends startChangingPos too, which this component started; otherwise a dead enemy could begin to
  // sidestep once its wait was over.
  stopAllRoutines();
}

void EnemyController::hitByFlash(Vector3 flashPos) {
  if (isDead) return;
  isFlashed = true;
  if (target) {
    // Without a target update() stops turning the enemy and fireAtPlayer() refuses to shoot, while
    // isFlashed keeps the look from finding the player again.
    target = nullptr;
    cancelCalls("fireAtPlayer");
  }
  if (EnemyMovementController* m = enemyMovement.get()) {
    m->stopMoving();
    m->cancelCalls();
  }
  blindnessFrom(flashPos);
  cancelCalls("flashEnemy");
  cancelCalls("removeFlash");
  callLater("flashEnemy", random().range(0.0f, 1.5f));
  // Blindness lasts at least 2 s and the pose comes within 1.5 s, so recovery follows the pose.
  // Both calls were cancelled above, so a second bang starts the count again.
  callLater("removeFlash", flashDuration);
}

void EnemyController::flashEnemy() {
  if (isDead) return;
  if (target) {
    target = nullptr;
    cancelCalls("fireAtPlayer");
  }
  isFlashed = true;
  engine::logInfo("EnemyFlashed");
  showBlinded();
}

void EnemyController::removeFlash() {
  if (!recoverSight()) return;
  // recoverSight() has just cleared all calls, so one of the two loops must be started afresh:
  // firing in place or the sidestep cycle.
  if (cantMove)
    startFiringAfterLocking();
  else
    startMovingAgain();
}

void EnemyController::stopRunningAndAim() {
  if (engine::Animator* a = animator.get()) a->setBool("Run", false);
  // Lets update() turn the enemy to its target again, and lets a new sighting send it to the next
  // point.
  isRunning = false;
}

// ---- the sidestep ----

void EnemyMovementController::reflect(engine::TypeBuilder& t) {
  t.field("maxMoveTo", &EnemyMovementController::maxMoveTo)
      .field("movementSpeed", &EnemyMovementController::movementSpeed)
      .field("startWait", &EnemyMovementController::startWait)
      .field("isMoveRight", &EnemyMovementController::isMoveRight);
}

void EnemyMovementController::start() {
  // The place where the enemy stands at start becomes one end of the sidestep, maxMoveTo the
  // other, which it heads for first.
  initialPos = transform().position();
  targetPos = maxMoveTo;
}

engine::Animator* EnemyMovementController::animator() const {
  // The controller's animator is filled in by its onEnable(); until then, or without a controller,
  // the children are searched.
  if (auto* enemy = getComponent<EnemyController>())
    if (engine::Animator* a = enemy->animator.get()) return a;
  return gameObject().getComponentInChildren<engine::Animator>(true);
}

void EnemyMovementController::update() {
  if (!canMove) return;
  scripted::Sidestep{targetPos, maxMoveTo, initialPos, isMoveRight}.step(
      transform(), movementSpeed * time().deltaTime(), animator());
}

void EnemyMovementController::startMoving() {
  canMove = true;
  scripted::setWalkBools(animator(), true, isMoveRight);
}

void EnemyMovementController::stopMoving() {
  canMove = false;
  scripted::setWalkBools(animator(), false, isMoveRight);
}

engine::TimedRoutine EnemyMovementController::startChangingPos() {
  // The controller runs this routine, so its stopRoutine() can end it during the wait, before any
  // movement begins.
  co_await engine::waitSeconds(startWait);
  startMoving();
}

// ---- the run ----

void EnemyRunningController::reflect(engine::TypeBuilder& t) {
  t.field("moveToPoints", &EnemyRunningController::moveToPoints)
      .field("firstRunDelay", &EnemyRunningController::firstRunDelay);
}

void EnemyRunningController::moveToNextPoint() {
  if (moveToPoints.empty()) return;
  // The index advances before it is used: with three points, starting from 0, the order is 1, 2,
  // 0. A single point stays at 0.
  ++currentPointIndex;
  if (currentPointIndex >= static_cast<int>(moveToPoints.size())) currentPointIndex = 0;
  // The former run is stopped first, or two routines would pull the enemy toward different points.
  stopRoutine("runTowardsPoint");
  startRoutine("runTowardsPoint", runTowardsPoint());
}

engine::TimedRoutine EnemyRunningController::runTowardsPoint() {
  // The delay applies whenever the first point is the goal, so it comes again after each wrap.
  if (currentPointIndex == 0) co_await engine::waitSeconds(firstRunDelay);
  // The point is copied, so a later change of the index doesn't redirect this run.
  // moveToNextPoint() has ruled out an empty list and kept the index in range.
  const Vector3 point = moveToPoints[static_cast<size_t>(currentPointIndex)];
  scripted::lookAcross(transform(), point);
  auto* enemy = getComponent<EnemyController>();
  engine::Animator* a = enemy ? enemy->animator.get() : nullptr;
  if (a) a->setBool("Run", true);
  // Within 0.1 m counts as arrived. At 3 m/s a frame of 0.02 s allows a step of 0.06 m.
  while (Vector3::distance(transform().position(), point) > 0.1f) {
    transform().setPosition(
        scripted::moveTowards(transform().position(), point, 3 * time().deltaTime()));
    // Yields until the next frame; without it the whole way would be covered within one.
    co_await engine::waitFrame();
  }
  // Clears isRunning; if this were left out, update() would not turn the enemy to its target after
  // the run.
  if (enemy) enemy->stopRunningAndAim();
}

}  // namespace kestrel
