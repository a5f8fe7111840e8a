/*
 * Carries the scripted enemies from noticing the player to death. The look in update() ends in
 * sawPlayerInRange(), which sets the target and wakes the behaviour chosen by the kind flags;
 * shots are filled in by aimedShot() and carried out by fireScriptedShot(). Weapon hits and blasts
 * enter through receiveHit() and end in takeHit() or hitByGrenade(), which run die() before the
 * fall. A flash-bang halts the behaviour and schedules the blinded pose and the recovery. isDead
 * and isFlashed are the shared gates that keep these paths from overlapping.
 */
#include "enemies/scripted/enemy_base.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "combat/combat_events.h"
#include "combat/object_pool.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "profile/globals.h"

namespace kestrel {

using engine::GameObject;
using engine::Vector3;

namespace {
constexpr int kAllHp = 1'000'000;  // a loss no enemy survives
}

// The loss is |120 - trunc(1200 / d)|: 120 at 5 m, 30 at 8 m, 0 at 10 m and 60 at 20 m. The
// negated test also sends a NaN distance to the full loss.
int grenadeLoss(float d) {
  if (!(d > 0)) return kAllHp;
  // Kept within int before it is truncated: a grenade a hair away is no overflow.
  const double scaled = std::min(10.0 / d * 120.0, static_cast<double>(kAllHp));
  return std::abs(120 - static_cast<int>(std::trunc(scaled)));
}

// Blindness falls by one second for each whole metre: 10 s at 6 m, 7 s at 9.7 m, 2 s from 14 m on.
// Level 5, a nearer bang or a NaN distance gives the full 10 s.
float flashBlindness(float d, int level) {
  if (level == 5 || !(d >= 6)) return 10;
  return std::clamp(16.0f - std::trunc(std::min(d, 1000.0f)), 2.0f, 10.0f);
}

void ScriptedEnemy::reflectShared(engine::TypeBuilder& t) {
  t.field("hasRagdoll", &ScriptedEnemy::hasRagdoll)
      .field("colliders", &ScriptedEnemy::colliders)
      .field("isAboveGround", &ScriptedEnemy::isAboveGround)
      .field("fireSpeed", &ScriptedEnemy::fireSpeed)
      .field("enemyShootLayerMask", &ScriptedEnemy::enemyShootLayerMask)
      .field("bulletPoint", &ScriptedEnemy::bulletPoint)
      .field("fireSound", &ScriptedEnemy::fireSound)
      .field("HP", &ScriptedEnemy::HP)
      .field("centerPoint", &ScriptedEnemy::centerPoint)
      .field("noticeRange", &ScriptedEnemy::noticeRange);
}

void EnemyBase::reflect(engine::TypeBuilder& t) {
  reflectShared(t);
  t.field("isStationary", &EnemyBase::isStationary)
      .field("isStraffer", &EnemyBase::isStraffer)
      .field("isRunner", &EnemyBase::isRunner)
      .field("isHider", &EnemyBase::isHider)
      .field("fireStrength", &EnemyBase::fireStrength)
      .operation("flashEnemy", &EnemyBase::flashEnemy)
      .operation("removeFlash", &EnemyBase::removeFlash);
}

void ScriptedEnemy::onEnable() {
  if (!animator) animator = gameObject().getComponentInChildren<engine::Animator>(true);
  if (engine::Animator* a = animator.get()) a->play("IdleUnAware", 0, random().range(0.0f, 1.0f));
  if (hasRagdoll) disableColliders();
}

// A controller whose invoke() does not succeed doesn't end the search; the loop goes on to the
// next component.
bool showPlayerWhiteout(engine::Runtime& runtime) {
  // The mission sits above the enemies: it is reached by its operation's name.
  for (engine::Component* c : runtime.findObjectsOfType<engine::Component>())
    if (c->type().name == "GameController" && c->invoke("showFlashEffect")) return true;
  return false;
}

int flashScriptedEnemies(engine::Runtime& runtime, Vector3 position, float radius) {
  int flashed = 0;
  for (ScriptedEnemy* e : runtime.findObjectsOfType<ScriptedEnemy>()) {
    if (e->isDead || Vector3::distance(e->transform().position(), position) > radius) continue;
    e->hitByFlash(position);
    ++flashed;
  }
  return flashed;
}

void ScriptedEnemy::update() {
  // With a target the look stops, so one sighting does not activate the script again every frame.
  // While flashed the enemy must not notice anyone; recoverSight() gives the target back.
  if (target || isDead || isFlashed || time().time() < nextLook_) return;
  nextLook_ = time().time() + 0.25f;  // a look four times a second is enough
  GameObject* player = runtime().findWithTag("Player");
  if (!player || !player->activeInHierarchy()) return;
  const Vector3 eye = transform().position() + Vector3{0, 1.6f, 0};
  const Vector3 to = player->transform().position() - eye;
  const float d = to.magnitude();
  // The lower bound keeps the division by d below from dividing by zero when the player stands at
  // the eye point.
  if (d > noticeRange || d <= engine::math::kEpsilon) return;
  engine::Physics physics(runtime());
  // The world layer is in the mask so that a wall in between is met first and fails the tag test.
  // The extra metre lets the ray reach past the player's origin.
  auto hit = physics.raycast(eye, to / d, d + 1,
                             engine::layerBit(kLayerWorld) | engine::layerBit(kLayerPlayer),
                             engine::QueryTriggers::Ignore);
  if (hit && hit->gameObject && hit->gameObject->compareTag("Player")) sawPlayerInRange(player);
}

ScriptedBehaviour* EnemyBase::behaviour() const {
  // The order decides when several flags are set: a stationary straffer is driven as stationary.
  // The result is null without a flag, and callers test for it.
  if (isStationary) return getComponent<EnemyStationary>();
  if (isStraffer) return getComponent<EnemyStrafer>();
  if (isRunner) return getComponent<EnemyRunner>();
  if (isHider) return getComponent<EnemyHider>();
  return nullptr;
}

void EnemyBase::sawPlayerInRange(GameObject* player) {
  if (isFlashed || isDead || !player) return;
  // The target is set before activate(), so the behaviour already finds it there.
  target = player;
  if (engine::Animator* a = animator.get()) a->setBool("aimPlayer", true);
  if (ScriptedBehaviour* b = behaviour()) b->activate();
}

bool fireScriptedShot(engine::Runtime& runtime, const ScriptedShot& shot) {
  engine::Physics physics(runtime);
  auto hit =
      physics.raycast(shot.origin, shot.direction, 100, shot.mask, engine::QueryTriggers::Ignore);
  GameObject* met = hit ? hit->gameObject.get() : nullptr;
  const bool atPlayer = met && met->compareTag("Player");
  // An ordinary shot that misses the player ends here without sound, flash or animation. With
  // showOnAnyHit it goes on, but the result is still false unless the player was met.
  if (!atPlayer && !(met && shot.showOnAnyHit)) return false;
  if (atPlayer)
    if (CombatEvents* events = combatEvents(runtime))
      events->playerHurt(*met, static_cast<float>(shot.damage));
  if (shot.sound && shot.target)
    PlayAudioAtPos::playClipAt(runtime, shot.sound, shot.target->transform().position(), 1);
  if (GameObject* muzzle = shot.bulletPoint; muzzle && !muzzle->transform().children().empty()) {
    // A new shot restarts the flash.
    GameObject& flash = muzzle->transform().children().front()->gameObject();
    flash.setActive(false);
    flash.setActive(true);
  }
  if (shot.animator) shot.animator->setTrigger("Fire");
  return atPlayer;
}

ScriptedShot ScriptedEnemy::aimedShot(int damage) const {
  GameObject* from = isAboveGround ? centerPoint.get() : bulletPoint.get();
  ScriptedShot shot;
  shot.origin = from ? from->transform().position() : transform().position();
  // The ray follows the enemy's facing and not the line to the target, so a shot taken before the
  // enemy has finished turning can miss.
  shot.direction = transform().forward();
  shot.mask = enemyShootLayerMask;
  shot.damage = damage;
  shot.sound = fireSound;
  shot.target = target.get();
  shot.bulletPoint = bulletPoint.get();
  shot.animator = animator.get();
  return shot;
}

bool EnemyBase::fireAtPlayer() {
  if (!target || isDead) return false;
  return fireScriptedShot(runtime(), aimedShot(fireStrength));
}

void ScriptedEnemy::fallByBullet(GameObject* enemyObj, Vector3 direction) {
  if (!hasRagdoll) {
    if (engine::Animator* a = animator.get()) a->setTrigger("dieByBullet");
    return;
  }
  // The animator goes off before the bodies are released, or it would keep posing the limbs that
  // physics should now move.
  if (engine::Animator* a = animator.get()) a->setEnabled(false);
  for (auto* body : gameObject().getComponentsInChildren<engine::Rigidbody>(true))
    body->setKinematic(false);
  engine::Rigidbody* hitBody = enemyObj ? enemyObj->getComponent<engine::Rigidbody>() : nullptr;
  // Only the struck part is pushed. A direction that isn't finite is dropped, since such a force
  // would spoil the body's motion.
  if (hitBody && direction.isFinite()) hitBody->addForce(direction * 5, engine::ForceMode::Impulse);
}

// Unlike fallByBullet(), this reports the kill, disables the colliders and clears the target
// itself, so hitByGrenade() has nothing left to do after it.
void ScriptedEnemy::fallByGrenade() {
  HP = 0;
  if (engine::Animator* a = animator.get())
    a->setTrigger(random().range(0, 2) == 0 ? "dieByGrenade1" : "dieByGrenade2");
  disableColliders();
  reportKill();
  target = nullptr;
}

void ScriptedEnemy::reportKill() {
  if (CombatEvents* events = combatEvents(runtime())) events->characterKilled(gameObject());
}

float ScriptedEnemy::blindnessFrom(Vector3 flashPos) {
  flashDuration = flashBlindness(Vector3::distance(transform().position(), flashPos),
                                 Globals::currentLevelNumber);
  return flashDuration;
}

void ScriptedEnemy::takeHit(int hitStrength, GameObject* enemyObj, Vector3 direction) {
  if (isDead) return;
  HP -= hitStrength;
  // With 3 HP a hit of 2 leaves the enemy alive at 1, and a hit of 3 kills. The steps below rely
  // on die() setting isDead: without it a further hit would report the kill again.
  if (HP >= 1) return;
  die();
  fallByBullet(enemyObj, direction);
  reportKill();
  disableColliders();
  target = nullptr;
}

void ScriptedEnemy::hitByGrenade(float, Vector3 grenadePos) {
  if (isDead) return;
  // Distance alone sets the loss; the damage argument is unused. An enemy with 3 HP survives at
  // exactly 10 m, where the loss is 0, and dies at 8 m, where it is 30.
  HP -= std::min(grenadeLoss(Vector3::distance(transform().position(), grenadePos)), kAllHp);
  if (HP > 0) return;
  die();
  fallByGrenade();
}

void EnemyBase::die() {
  if (ScriptedBehaviour* b = behaviour()) b->halt();
  isDead = true;
  isFlashed = false;  // its pending recovery is cancelled with the rest
  cancelCalls();
  stopAllRoutines();
}

void EnemyBase::hitByFlash(Vector3 flashPos) {
  // The dead neither see the flash nor get up after it.
  if (isDead) return;
  engine::logInfo("Hit by flash");
  cancelCalls("fireAtPlayer");
  isFlashed = true;
  if (ScriptedBehaviour* b = behaviour()) b->halt();
  blindnessFrom(flashPos);
  // A second bang replaces the first one's pending calls, so blindness is counted anew from the
  // latest bang and the earlier recovery can't cut it short.
  cancelCalls("flashEnemy");
  cancelCalls("removeFlash");
  // The pose comes within 0.5 s and blindness lasts at least 2 s, so it is shown before
  // removeFlash() runs.
  callLater("flashEnemy", random().range(0.0f, 0.5f));
  callLater("removeFlash", flashDuration);
}

void ScriptedEnemy::showBlinded() {
  showPlayerWhiteout(runtime());
  if (engine::Animator* a = animator.get()) {
    a->setBool("aimPlayer", false);
    a->setTrigger("flashed");
  }
}

bool ScriptedEnemy::recoverSight() {
  isFlashed = false;
  if (isDead) return false;
  if (engine::Animator* a = animator.get()) a->setBool("aimPlayer", true);
  // This clears every pending call, so a caller must restart firing or moving after recoverSight()
  // and not before.
  cancelCalls();
  // The player is taken back without a range or sight test.
  target = runtime().findWithTag("Player");
  return true;
}

void EnemyBase::flashEnemy() {
  if (isDead) return;
  // The enemy turns toward a random point around the world's origin: from (10, 0, 10) a point (40,
  // 0, -30) gives the direction (30, 0, -40). Height is dropped to keep it upright, and a
  // near-zero direction is skipped because it defines no rotation.
  const Vector3 look{static_cast<float>(random().range(-100, 100)), 0,
                     static_cast<float>(random().range(-100, 100))};
  Vector3 dir = look - transform().position();
  dir.y = 0;
  if (dir.sqrMagnitude() > engine::math::kEpsilon)
    transform().setRotation(engine::Quaternion::lookRotation(dir));
  showBlinded();
}

void EnemyBase::removeFlash() {
  if (!recoverSight()) return;
  if (ScriptedBehaviour* b = behaviour()) b->recover();
}

bool ScriptedEnemy::receiveHit(const DamageHit& hit, GameObject& hitObject) {
  if (hit.isExplosion) {
    // A blast reaches several colliders of one enemy: it counts once.
    if (hit.blastId != 0) {
      // A repeat is still reported as received. Blasts with id 0 are not tracked, so each of their
      // hits counts.
      if (lastBlastId == hit.blastId) return true;
      lastBlastId = hit.blastId;
    }
    // A flash-bang's blast hurts nobody: the bang itself blinds.
    if (hit.damage > 0) hitByGrenade(hit.damage, hit.attackerPosition);
    return true;
  }
  if (!hit.isPlayer) return false;
  // Asked before takeHit(), which may set isDead: a fatal head shot still counts, one on a corpse
  // does not.
  if (hitObject.compareTag("EnemyHead") && !isDead)
    if (CombatEvents* events = combatEvents(runtime())) events->headShot();
  // Damage is rounded to whole HP but costs at least 1: 0.3 becomes 1 and 2.5 becomes 3.
  takeHit(std::max(1, static_cast<int>(std::lround(hit.damage))), &hitObject, hit.direction);
  return true;
}

void ScriptedEnemy::disableColliders() {
  for (auto& c : colliders)
    if (c) c->setEnabled(false);
}

}  // namespace kestrel
