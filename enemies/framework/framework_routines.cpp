// The behaviour of a framework character: its start, its three modes, the
// attack with its shot and turn, and the moves they use. Every check of a
// mode ends with a 0.3 s wait (one frame right after the first move).

#include <algorithm>
#include <cmath>

#include "enemies/framework/framework_ai.h"
#include "enemies/framework/npc_attack.h"
#include "enemies/framework/npc_registry.h"
#include "enemies/framework/waypoint_group.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace kestrel {

using engine::GameObject;
using engine::TimedRoutine;
using engine::Vector3;

namespace {
constexpr float kCheck = 0.3f;  // s between checks

// Zeroes speedAmt as well, so a later travelToPoint() moves the agent only if its caller has set a
// new speed. setSpeed(0) also makes stepInterval -1, which silences playFootSteps().
void halt(FrameworkAi& ai) {
  ai.speedAmt = 0;
  if (ai.agent) ai.agent->isStopped = true;
  ai.setSpeed(0);
}
}  // namespace

// ---- moves ----

void FrameworkAi::travelToPoint(Vector3 position) {
  // During a shot every move is refused: shoot() has stopped the agent, and setting a destination
  // here would send it off in the middle of the attack.
  if (!attackFinished || !agent) return;
  agent->setDestination(position);
  agent->isStopped = false;
  agent->speed = speedAmt;
  setSpeed(speedAmt);
}

// Sets the gait for two other routines: playFootSteps() and updateModelYaw() take a positive
// stepInterval as moving and -1 as standing. A speed without a path counts as standing, and
// exactly walkSpeed still walks.
void FrameworkAi::setSpeed(float speed) {
  const bool path = agent && agent->hasPath();
  engine::Animator* anim = AnimatorComponent.get();
  if (speed > walkSpeed && path) {
    if (anim) anim->setInteger("AnimState", 2);
    stepInterval = runStepTime;
  } else if (speed > 0 && path) {
    if (anim) anim->setInteger("AnimState", 1);
    stepInterval = walkStepTime;
  } else {
    stepInterval = -1;
    // The idle state has to wait for the shot and for attackTime, or a setSpeed(0) from a turn or
    // a halt would cut off the attack pose.
    if (anim && attackFinished && attackTime < time().time()) anim->setInteger("AnimState", 0);
  }
}

void FrameworkAi::searchTarget() {
  if (!attackFinished) return;
  if (targetValid()) {
    if (!huntPlayer) {
      speedAmt = runSpeed;
      travelToPoint(target->transform().position());
    }
  } else {
    // With timeout at 0, the next check of attackTarget() that finds the target unseen gives up at
    // once.
    damaged = false;
    timeout = 0;
  }
}

void FrameworkAi::goToPosition(Vector3 position, bool runToPos) {
  // Only records the order; the running mode acts on it at its next check. If no turn is running,
  // cancelRotate stays raised and would end the next turn before its first step.
  cancelRotate = true;
  orderedMove = runToPos;
  startPosition = position;
}

GameObject* FrameworkAi::pickNextWaypoint(int i) {
  WaypointGroup* route = waypointGroup.get();
  // The size check keeps at(n - 2) and at(1) below within the route.
  if (!route || route->count() < 2) return curWayPoint.get();
  const int n = route->count();
  if (!countBackwards) {
    // The route is walked to and fro, without repeating an end: three waypoints give 0, 1, 2, 1,
    // 0, 1.
    if (i >= n - 1) {
      countBackwards = true;
      return route->at(n - 2);
    }
    return route->at(i + 1);
  }
  if (i <= 0) {
    countBackwards = false;
    return route->at(1);
  }
  return route->at(i - 1);
}

void FrameworkAi::moveToggle() {
  // animInitialized latches, so only the first call raises animInit and each later one lowers it.
  if (!animInitialized) {
    animInit = true;
    animInitialized = true;
  } else {
    animInit = false;
  }
}

void FrameworkAi::rangeInForce() {
  // For six seconds after attackedTime the range is six times as long: 20 becomes 120. The attack
  // loop does not call this, so it keeps the range of the last check before it.
  attackRangeAmt = time().time() < attackedTime + 6 ? attackRange * 6 : attackRange;
}

void FrameworkAi::excludePlayerCollisions() {
  GameObject* p = player();
  // collisionState is set only after the pairs are ignored, so the call is repeated at later
  // checks until the player is active and has a capsule.
  if (collisionState || !p || !p->activeInHierarchy()) return;
  engine::Collider* capsule = playerCapsule();
  if (!capsule) return;
  engine::Physics physics(runtime());
  for (auto& c : colliders)
    if (c) physics.ignoreCollision(*c, *capsule, true);
  collisionState = true;
}

bool FrameworkAi::attackWanted() const {
  // Hearing alone is enough, even with no target; attackTarget() then clears the heard flags and
  // returns.
  return (target && targetVisible) || heardPlayer || heardTarget;
}

void FrameworkAi::nearestTarget() {
  if (NpcRegistry* registry = NPCRegistryComponent.get())
    registry->findClosestTarget(*this, transform().position(), attackRangeAmt, factionNum);
}

// ---- start ----

void FrameworkAi::spawnNpc() {
  stopAllRoutines();
  // Whatever was interrupted leaves nothing behind.
  turning = false;
  cancelRotate = false;
  // A shot stopped in the middle of its wait leaves this false, and travelToPoint() would then
  // refuse every move.
  attackFinished = true;
  // A fresh agent is placed on the mesh at its first navigation step: place it now.
  if (agent && agent->isActiveAndEnabled() && !agent->isOnNavMesh())
    agent->warp(transform().position());
  if (!agent || !agent->isActiveAndEnabled() || !agent->isOnNavMesh()) {
    engine::logError(
        "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or "
        "reposition NPC closer to navmesh.");
    return;
  }
  spawnTime = time().time();
  startRoutine("PlayFootSteps", playFootSteps());
  // Only for a separate model: on the character's own object the yaw would overwrite the rotation
  // that rotateTowards() sets.
  if (objectWithAnims.get() != &gameObject()) startRoutine("UpdateModelYaw", updateModelYaw());
  GameObject* p = player();
  if (huntPlayer && p) {
    factionNum = 2;
    target = p;
    TargetAIComponent = nullptr;
    targetEyeHeight = playerAimHeight();
    lastVisibleTargetPosition = p->transform().position() + p->transform().up() * targetEyeHeight;
    // A hunter goes straight into attackTarget(), where rangeInForce() is never called, so
    // attackRangeAmt has to be set by hand below.
    attackRange = 2048;
    // A hunter sees by its hunting range.
    attackRangeAmt = attackRange;
    startRoutine("AttackTarget", attackTarget());
    speedAmt = runSpeed;
    travelToPoint(p->transform().position());
    return;
  }
  WaypointGroup* route = waypointGroup.get();
  if (!standWatch && route && route->count() > 0) {
    // A first waypoint off the route starts at the nearest end of it.
    const int first = std::clamp(firstWaypoint, 1, route->count()) - 1;
    // firstWaypoint counts from 1. On a route of four, 0 and 1 both give index 0, and 9 gives
    // index 3.
    curWayPoint = route->at(first);
    speedAmt = runSpeed;
    startPosition = curWayPoint->transform().position();
    travelToPoint(startPosition);
    startRoutine("Patrol", patrol());
    return;
  }
  travelToPoint(startPosition);
  startRoutine("StandWatch", standWatchRoutine());
}

// ---- modes ----

TimedRoutine FrameworkAi::patrol() {
  for (;;) {
    if (huntPlayer) {
      // spawnNpc() stops the character's routines and starts new ones, so this one must end right
      // after it.
      spawnNpc();
      co_return;
    }
    WaypointGroup* route = waypointGroup.get();
    if (!curWayPoint || !route) {
      startRoutine("StandWatch", standWatchRoutine());
      co_return;
    }
    const Vector3 p = curWayPoint->transform().position();
    const float d = Vector3::distance(p, transform().position());
    const int i = route->indexOf(curWayPoint.get());
    const bool last = i == route->count() - 1;
    // The patrol ends here for good: the waypoint becomes startPosition, the post that
    // standWatchRoutine() returns to.
    if (d < pickNextDestDist && ((patrolOnce && last) || route->count() < 2)) {
      speedAmt = 0;
      startPosition = p;
      startRoutine("StandWatch", standWatchRoutine());
      co_return;
    }
    if (d < pickNextDestDist && !(patrolOnce && last)) {
      // `p` is still the waypoint just reached, so the walk to the new one starts at the next
      // check.
      curWayPoint = pickNextWaypoint(i);
      if (spawned) walkOnPatrol = true;
    }
    rangeInForce();
    excludePlayerCollisions();
    canSeeTarget();
    if (attackWanted()) {
      // The patrol is suspended while the attack runs and afterwards goes on towards the same
      // curWayPoint.
      co_await attackTarget();
      co_await engine::waitSeconds(kCheck);
      continue;
    }
    nearestTarget();
    // shoot() sets attackTime two seconds past its shot; until then no new move is given.
    if (time().time() <= attackTime) {
      co_await engine::waitSeconds(kCheck);
      continue;
    }
    if (!moveOnPatrol(p)) {
      startRoutine("StandWatch", standWatchRoutine());
      co_return;
    }
    co_await engine::waitSeconds(kCheck);
  }
}

// Returns false only when an ordered run has arrived, which tells patrol() to hand over to the
// watch. With both orderedMove and followPlayer set, the character keeps to the waypoints, at
// runSpeed.
bool FrameworkAi::moveOnPatrol(Vector3 waypoint) {
  if (!orderedMove && followPlayer) {
    followStep();
  } else if (!orderedMove || followPlayer) {
    speedAmt = walkOnPatrol && !orderedMove ? walkSpeed : runSpeed;
    travelToPoint(waypoint);
  } else {
    if (Vector3::distance(startPosition, transform().position()) <= pickNextDestDist) {
      halt(*this);
      return false;
    }
    speedAmt = runSpeed;
    travelToPoint(startPosition);
  }
  return true;
}

void FrameworkAi::followStep() {
  GameObject* p = player();
  if (!p) return;
  const float now = time().time();
  const float dp = Vector3::distance(p->transform().position(), transform().position());
  if (dp <= pickNextDestDist) {
    halt(*this);
    return;
  }
  // With pickNextDestDist at 2, the character stands up to 2 m from the player, walks up to 4 m
  // and runs beyond. Walking starts only two seconds after it was last far off, so the gait does
  // not flicker at the border; until then speedAmt stays as it was.
  if (dp <= 2 * pickNextDestDist) {
    if (lastRunTime + 2 < now) speedAmt = walkSpeed;
  } else {
    speedAmt = runSpeed;
    lastRunTime = now;
  }
  moveToggle();
  travelToPoint(p->transform().position());
}

TimedRoutine FrameworkAi::standWatchRoutine() {
  for (;;) {
    if (huntPlayer) {
      spawnNpc();
      co_return;
    }
    rangeInForce();
    excludePlayerCollisions();
    canSeeTarget();
    if (attackWanted())
      co_await attackTarget();
    else
      nearestTarget();
    // After a chase this also brings the character back to its post, once attackTime has passed.
    if (time().time() > attackTime) moveOnWatch();
    if (animInit) {
      co_await engine::waitFrame();
      animInit = false;  // the one-frame wait is taken once
    } else {
      co_await engine::waitSeconds(kCheck);
    }
  }
}

void FrameworkAi::moveOnWatch() {
  if (followPlayer && !orderedMove) {
    followStep();
    return;
  }
  // At the post, or at an ordered position while following: stand.
  if (Vector3::distance(startPosition, transform().position()) <= pickNextDestDist) {
    halt(*this);
    return;
  }
  speedAmt = orderedMove ? runSpeed : walkSpeed;
  moveToggle();
  travelToPoint(startPosition);
}

// ---- the attack ----

TimedRoutine FrameworkAi::attackTarget() {
  if (time().timeSinceLevelLoad() < 1) co_await engine::waitSeconds(1);
  // A mode awaits this loop, and co_return gives control back to it; for a hunter it runs as a
  // routine of its own. Others leave it when the target is gone, out of range, or unseen for too
  // long.
  for (;;) {
    const bool gone = !target || (TargetAIComponent && !TargetAIComponent->isActiveAndEnabled());
    if (gone && !huntPlayer) {
      // Left set, a heard flag would make attackWanted() start the attack again at every check.
      heardPlayer = heardTarget = damaged = false;
      TargetAIComponent = nullptr;
      timeout = 0;
      co_return;
    }
    GameObject* p = player();
    voiceAttack();
    if (huntPlayer && (!target || gone)) {
      // A hunter whose target was cleared looks for the player again.
      target = p;
      TargetAIComponent = nullptr;
      targetEyeHeight = playerAimHeight();
    }
    // Only a hunter that found no player gets here without a target.
    if (!target) co_return;
    const float now = time().time();
    const float d = Vector3::distance(transform().position(), target->transform().position());
    if (!huntPlayer) {
      if ((heardPlayer && targetIsPlayer()) || heardTarget) {
        moveToggle();
        speedAmt = runSpeed;
        searchTarget();
      }
      if (d > attackRangeAmt) {
        target = nullptr;
        speedAmt = walkSpeed;
        co_return;
      }
    } else {
      moveToggle();
      target = p;
      speedAmt = runSpeed;
      if (p) travelToPoint(p->transform().position());
    }
    lastVisibleTargetPosition =
        target->transform().position() + target->transform().up() * targetEyeHeight;
    canSeeTarget();
    if (!target) {
      co_await engine::waitSeconds(kCheck);
      continue;
    }
    if (!targetVisible) {
      if (!huntPlayer && attackFinished) {
        // Each sighting moves timeout six seconds ahead: a target last seen at 10 s is chased
        // until 16 s and then dropped.
        if (timeout <= now) {
          heardTarget = heardPlayer = alertTaunt = false;
          halt(*this);
          target = nullptr;
          co_return;
        }
        moveToggle();
        speedAmt = runSpeed;
        setSpeed(runSpeed);
        searchTarget();
      }
    } else {
      timeout = now + 6;
      if (d <= shootRange) {
        // A turn lasts up to two seconds and follows the target by itself, so a running one is not
        // restarted at every check.
        if (!turning) {
          stopRoutine("RotateTowards");
          startTurn(lastVisibleTargetPosition, 20, 2, true);
        }
        speedAmt = 0;
        setSpeed(0);
        if (agent) agent->speed = 0;
      } else if (!huntPlayer) {
        searchTarget();
      }
      moveToggle();
      speedAmt = runSpeed;
      // The angle is measured on the ground plane, so a difference in height does not count
      // against shootAngle. A target straight above or below has no direction there and counts as
      // faced.
      Vector3 toAim = lastVisibleTargetPosition - eyePoint();
      toAim.y = 0;
      const float a = toAim.sqrMagnitude() > engine::math::kEpsilon
                          ? Vector3::angle(transform().forward(), toAim)
                          : 0.0f;
      if (d < shootRange && a < shootAngle) {
        if (attackFinished)
          co_await shoot();
        else
          halt(*this);
      }
    }
    if (animInit) {
      co_await engine::waitFrame();
      animInit = false;  // the one-frame wait is taken once
    } else {
      co_await engine::waitSeconds(kCheck);
    }
  }
}

TimedRoutine FrameworkAi::shoot() {
  speedAmt = 0;
  // While this is false, travelToPoint(), searchTarget() and the idle state are blocked, so each
  // way out of the shot has to set it again.
  attackFinished = false;
  setSpeed(0);
  if (agent) agent->isStopped = true;
  if (engine::Animator* anim = AnimatorComponent.get()) {
    anim->setInteger("AnimState", 3);
    anim->setTrigger("Attack");
  }
  co_await engine::waitSeconds(delayShootTime);
  // Fires the first round only; NpcAttack::update() carries on the burst while this routine waits.
  if (NpcAttack* weapon = NPCAttackComponent.get()) weapon->fire();
  if (cancelAttackTaunt && vocalFx) vocalFx->stop();
  attackTime = time().time() + 2;
  // With delayShootTime 0.2 and shotDuration 1, the whole attack takes 1.4 to 2.15 s.
  co_await engine::waitSeconds(delayShootTime + random().range(shotDuration, shotDuration + 0.75f));
  attackFinished = true;
  // Set directly, because setSpeed(0) may still be held back by attackTime.
  if (engine::Animator* anim = AnimatorComponent.get()) anim->setInteger("AnimState", 0);
}

void FrameworkAi::startTurn(Vector3 position, float rotationSpeed, float turnTimer,
                            bool attacking) {
  stopRoutine("RotateTowards");
  // A stopped turn never reaches the end of its routine, where this flag is cleared.
  turning = false;
  startRoutine("RotateTowards", rotateTowards(position, rotationSpeed, turnTimer, attacking));
}

TimedRoutine FrameworkAi::rotateTowards(Vector3 position, float rotationSpeed, float turnTimer,
                                        bool attacking) {
  const float started = time().time();
  setSpeed(0);
  if (agent) agent->isStopped = true;
  while (time().time() - started < turnTimer && !cancelRotate) {
    turning = true;
    Vector3 aim = position;
    // An attacking turn follows the target as it moves; any other keeps to the position it was
    // given.
    if (target && attacking && targetValid())
      aim = target->transform().position() + target->transform().up() * targetEyeHeight;
    lastVisibleTargetPosition = aim;
    const Vector3 v = aim - transform().position();
    // Facing already: nothing left to turn on either axis.
    if (std::abs(v.x) < engine::math::kEpsilon && std::abs(v.z) < engine::math::kEpsilon) break;
    const engine::Quaternion look = engine::Quaternion::lookRotation({v.x, 0, v.z});
    // Covers a share of the remaining angle each frame: speed 20 at 0.02 s gives 0.4, so 90
    // degrees shrink to about 54. The cap of 1 prevents overshooting on a long frame.
    const engine::Quaternion turned = engine::Quaternion::slerp(
        transform().rotation(), look, std::min(1.0f, rotationSpeed * time().deltaTime()));
    transform().setRotation(engine::Quaternion::euler(0, turned.eulerAngles().y, 0));
    co_await engine::waitFrame();
  }
  turning = false;
  cancelRotate = false;
}

TimedRoutine FrameworkAi::updateModelYaw() {
  for (;;) {
    const float goal = stepInterval <= 0 ? idleYaw : movingYaw;
    const float step = 180 * time().deltaTime();
    // Turns by at most 180 degrees a second and stops exactly on the goal: 45 degrees take 0.25 s.
    yawAmt += std::clamp(goal - yawAmt, -step, step);
    if (GameObject* model = objectWithAnims.get())
      model->transform().setLocalRotation(engine::Quaternion::euler(0, yawAmt, 0));
    co_await engine::waitFrame();
  }
}

// ---- orders ----

void FrameworkAi::commandNpc() {
  const float now = time().time();
  // Orders are held half a second apart so that quick presses do not flip follow and stay;
  // countJoke() still counts each press.
  if (factionNum == 1 && followOnUse && now > commandedTime + 0.5f) giveOrder(now);
  countJoke();
}

void FrameworkAi::giveOrder(float now) {
  // A flag left over from goToPosition() would end the turn below before it began.
  cancelRotate = false;
  orderedMove = false;
  commandedTime = now;
  if (attackFinished && !turning)
    if (GameObject* p = player()) startTurn(p->transform().position(), 10, 2, false);
  if (!followPlayer) {
    playReply(followFx1, followFx2);
    followPlayer = true;
  } else {
    playReply(stayFx1, stayFx2);
    // The present place becomes the post; otherwise the watch would walk back to the old one.
    startPosition = transform().position();
    followPlayer = false;
  }
}

}  // namespace kestrel
