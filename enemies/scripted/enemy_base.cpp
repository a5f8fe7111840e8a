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

int grenadeLoss(float d) {
  if (!(d > 0)) return kAllHp;
  // Kept within int before it is truncated: a grenade a hair away is no overflow.
  const double scaled = std::min(10.0 / d * 120.0, static_cast<double>(kAllHp));
  return std::abs(120 - static_cast<int>(std::trunc(scaled)));
}

float flashBlindness(float d, int level) {
  if (level == 5 || !(d >= 6)) return 10;
  return std::clamp(16.0f - std::trunc(std::min(d, 1000.0f)), 2.0f, 10.0f);
}

void EnemyBase::reflect(engine::TypeBuilder& t) {
  t.field("hasRagdoll", &EnemyBase::hasRagdoll)
      .field("colliders", &EnemyBase::colliders)
      .field("isAboveGround", &EnemyBase::isAboveGround)
      .field("isStationary", &EnemyBase::isStationary)
      .field("isStraffer", &EnemyBase::isStraffer)
      .field("isRunner", &EnemyBase::isRunner)
      .field("isHider", &EnemyBase::isHider)
      .field("fireSpeed", &EnemyBase::fireSpeed)
      .field("fireStrength", &EnemyBase::fireStrength)
      .field("enemyShootLayerMask", &EnemyBase::enemyShootLayerMask)
      .field("bulletPoint", &EnemyBase::bulletPoint)
      .field("fireSound", &EnemyBase::fireSound)
      .field("HP", &EnemyBase::HP)
      .field("centerPoint", &EnemyBase::centerPoint)
      .field("noticeRange", &EnemyBase::noticeRange)
      .operation("flashEnemy", &EnemyBase::flashEnemy)
      .operation("removeFlash", &EnemyBase::removeFlash);
}

void EnemyBase::onEnable() {
  if (!animator) animator = gameObject().getComponentInChildren<engine::Animator>(true);
  if (engine::Animator* a = animator.get()) a->play("IdleUnAware", 0, random().range(0.0f, 1.0f));
  if (hasRagdoll) disableColliders();
}

int flashScriptedEnemies(engine::Runtime& runtime, Vector3 position, float radius) {
  int flashed = 0;
  for (EnemyBase* e : runtime.findObjectsOfType<EnemyBase>()) {
    if (e->isDead || Vector3::distance(e->transform().position(), position) > radius) continue;
    e->hitByFlash(position);
    ++flashed;
  }
  return flashed;
}

void EnemyBase::update() {
  if (target || isDead || isFlashed || time().time() < nextLook_) return;
  nextLook_ = time().time() + 0.25f;  // a look four times a second is enough
  GameObject* player = runtime().findWithTag("Player");
  if (!player || !player->activeInHierarchy()) return;
  const Vector3 eye = transform().position() + Vector3{0, 1.6f, 0};
  const Vector3 to = player->transform().position() - eye;
  const float d = to.magnitude();
  if (d > noticeRange || d <= engine::math::kEpsilon) return;
  engine::Physics physics(runtime());
  auto hit = physics.raycast(eye, to / d, d + 1,
                             engine::layerBit(kLayerWorld) | engine::layerBit(kLayerPlayer),
                             engine::QueryTriggers::Ignore);
  if (hit && hit->gameObject && hit->gameObject->compareTag("Player")) sawPlayerInRange(player);
}

ScriptedBehaviour* EnemyBase::behaviour() const {
  if (isStationary) return getComponent<EnemyStationary>();
  if (isStraffer) return getComponent<EnemyStrafer>();
  if (isRunner) return getComponent<EnemyRunner>();
  if (isHider) return getComponent<EnemyHider>();
  return nullptr;
}

void EnemyBase::sawPlayerInRange(GameObject* player) {
  if (isFlashed || isDead || !player) return;
  target = player;
  if (engine::Animator* a = animator.get()) a->setBool("aimPlayer", true);
  if (ScriptedBehaviour* b = behaviour()) b->activate();
}

bool EnemyBase::fireAtPlayer() {
  GameObject* aim = target.get();
  if (!aim || isDead) return false;
  GameObject* from = isAboveGround ? centerPoint.get() : bulletPoint.get();
  const Vector3 origin = from ? from->transform().position() : transform().position();
  engine::Physics physics(runtime());
  auto hit = physics.raycast(origin, transform().forward(), 100, enemyShootLayerMask,
                             engine::QueryTriggers::Ignore);
  if (!hit || !hit->gameObject || !hit->gameObject->compareTag("Player")) return false;
  if (CombatEvents* events = combatEvents(runtime()))
    events->playerHurt(*hit->gameObject, static_cast<float>(fireStrength));
  if (fireSound) PlayAudioAtPos::playClipAt(runtime(), fireSound, aim->transform().position(), 1);
  if (GameObject* muzzle = bulletPoint.get(); muzzle && !muzzle->transform().children().empty()) {
    // A new shot restarts the flash.
    GameObject& flash = muzzle->transform().children().front()->gameObject();
    flash.setActive(false);
    flash.setActive(true);
  }
  if (engine::Animator* a = animator.get()) a->setTrigger("Fire");
  return true;
}

void EnemyBase::takeHit(int hitStrength, GameObject* enemyObj, Vector3 direction) {
  if (isDead) return;
  HP -= hitStrength;
  if (HP >= 1) return;
  die();
  if (!hasRagdoll) {
    if (engine::Animator* a = animator.get()) a->setTrigger("dieByBullet");
  } else {
    if (engine::Animator* a = animator.get()) a->setEnabled(false);
    for (auto* body : gameObject().getComponentsInChildren<engine::Rigidbody>(true))
      body->setKinematic(false);
    engine::Rigidbody* hitBody = enemyObj ? enemyObj->getComponent<engine::Rigidbody>() : nullptr;
    if (hitBody && direction.isFinite())
      hitBody->addForce(direction * 5, engine::ForceMode::Impulse);
  }
  if (CombatEvents* events = combatEvents(runtime())) events->characterKilled(gameObject());
  disableColliders();
}

void EnemyBase::hitByGrenade(float, Vector3 grenadePos) {
  if (isDead) return;
  HP -= std::min(grenadeLoss(Vector3::distance(transform().position(), grenadePos)), kAllHp);
  if (HP > 0) return;
  die();
  HP = 0;
  if (engine::Animator* a = animator.get()) {
    a->setTrigger(random().range(0, 2) == 0 ? "dieByGrenade1" : "dieByGrenade2");
  }
  disableColliders();
  if (CombatEvents* events = combatEvents(runtime())) events->characterKilled(gameObject());
  target = nullptr;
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
  flashDuration = flashBlindness(Vector3::distance(transform().position(), flashPos),
                                 Globals::currentLevelNumber);
  cancelCalls("flashEnemy");
  cancelCalls("removeFlash");
  callLater("flashEnemy", random().range(0.0f, 0.5f));
  callLater("removeFlash", flashDuration);
}

void EnemyBase::flashEnemy() {
  if (isDead) return;
  const Vector3 look{static_cast<float>(random().range(-100, 100)), 0,
                     static_cast<float>(random().range(-100, 100))};
  Vector3 dir = look - transform().position();
  dir.y = 0;
  if (dir.sqrMagnitude() > engine::math::kEpsilon)
    transform().setRotation(engine::Quaternion::lookRotation(dir));
  if (engine::Animator* a = animator.get()) {
    a->setBool("aimPlayer", false);
    a->setTrigger("flashed");
  }
}

void EnemyBase::removeFlash() {
  isFlashed = false;
  if (isDead) return;
  if (engine::Animator* a = animator.get()) a->setBool("aimPlayer", true);
  cancelCalls();
  target = runtime().findWithTag("Player");
  if (ScriptedBehaviour* b = behaviour()) b->recover();
}

bool EnemyBase::receiveHit(const DamageHit& hit, GameObject& hitObject) {
  if (hit.isExplosion) {
    // A blast reaches several colliders of one enemy: it counts once.
    if (hit.blastId != 0) {
      if (lastBlastId == hit.blastId) return true;
      lastBlastId = hit.blastId;
    }
    // A flash-bang's blast hurts nobody: the bang itself blinds.
    if (hit.damage > 0) hitByGrenade(hit.damage, hit.attackerPosition);
    return true;
  }
  if (!hit.isPlayer) return false;
  if (hitObject.compareTag("EnemyHead") && !isDead)
    if (CombatEvents* events = combatEvents(runtime())) events->headShot();
  takeHit(std::max(1, static_cast<int>(std::lround(hit.damage))), &hitObject, hit.direction);
  return true;
}

void EnemyBase::disableColliders() {
  for (auto& c : colliders)
    if (c) c->setEnabled(false);
}

}  // namespace kestrel
