/*
 * Passes a hit on one body part on to the CharacterDamage that the part's CharacterBrain refers
 * to, and adds the extras of a player's kill: a sound and a chance of bullet time. applyDamage is
 * the way in and does nothing but log when AIComponent leads to no CharacterDamage. headShotState,
 * cleared on enabling, keeps those extras from coming twice. onCollisionEnter works apart from
 * this and only decides which bodies stop colliding.
 */
#include "combat/location_damage.h"

#include <cmath>

#include "combat/character_damage.h"
#include "combat/combat_events.h"
#include "combat/damage_hit.h"
#include "combat/object_pool.h"

namespace kestrel {

using engine::Vector3;

void LocationDamage::reflect(engine::TypeBuilder& t) {
  t.field("AIComponent", &LocationDamage::AIComponent)
      .field("damageMultiplier", &LocationDamage::damageMultiplier)
      .field("damageForce", &LocationDamage::damageForce)
      .field("headShot", &LocationDamage::headShot)
      .field("sloMoKillChance", &LocationDamage::sloMoKillChance)
      .field("sloMoTime", &LocationDamage::sloMoTime)
      .field("isHeadShot", &LocationDamage::isHeadShot);
}

void LocationDamage::onEnable() {
  myTransform = &transform();
  if (!thisRigidBody) thisRigidBody = getComponent<engine::Rigidbody>();
  headShotState = false;
}

void LocationDamage::applyDamage(float damage, Vector3 attackDir, Vector3 attackerPos,
                                 engine::GameObject* attacker, bool isPlayer, bool isExplosion,
                                 bool isMelee) {
  CharacterBrain* brain = AIComponent.get();
  CharacterDamage* character = brain ? brain->CharacterDamageComponent.get() : nullptr;
  if (!character) {
    engine::logError(
        "<color=red>LocationDamage:</color> NPC body part hit without reference to its main AI "
        "script component, please set reference in inspector.");
    return;
  }
  // A corpse earns nothing: no head shot, no second death.
  if (character->isDead()) return;
  // Other attackers' damage goes through unscaled and raises no head shot event.
  if (!isPlayer) {
    character->applyDamage(damage, attackDir, attackerPos, attacker, false, isExplosion,
                           thisRigidBody.get(), damageForce, isMelee);
    return;
  }
  CombatEvents* events = combatEvents(runtime());
  if (isHeadShot && events) events->headShot();
  // The multiplier applies here only: 25 damage on a part with a multiplier of 4 arrives as 100.
  character->applyDamage(damage * damageMultiplier, attackDir, attackerPos, attacker, true,
                         isExplosion, thisRigidBody.get(), damageForce, isMelee);
  // hitPoints is read after the damage went in, so this catches the hit that killed. The sound
  // also needs a clip on this part and an attacker nearer than 15.
  if (headShot && !headShotState && character->hitPoints <= 0 &&
      Vector3::distance(transform().position(), attackerPos) < 15 && !isExplosion) {
    PlayAudioAtPos::playClipAt(runtime(), headShot, transform().position(), 0.6f, 0, 1, 1, 500);
    // A chance of 0 never starts bullet time.
    if (chanceHits(random().value(), sloMoKillChance))
      if (events) events->bulletTime(brain->playerObj.get(), sloMoTime);
    headShotState = true;
  }
}

void LocationDamage::onCollisionEnter(const engine::Collision& collision) {
  CharacterBrain* brain = AIComponent.get();
  if (!brain || !brain->isActiveAndEnabled()) return;
  engine::GameObject* other = collision.gameObject.get();
  auto* otherPart = other ? other->getComponent<LocationDamage>() : nullptr;
  // Goes on only when this character's brain runs and the other part's brain does not, so two
  // active characters still collide with each other.
  if (!otherPart || !otherPart->AIComponent || otherPart->AIComponent->isActiveAndEnabled()) return;
  if (collision.collider && collision.thisCollider) {
    engine::Physics physics(runtime());
    physics.ignoreCollision(*collision.collider, *collision.thisCollider);
  }
}

}  // namespace kestrel
