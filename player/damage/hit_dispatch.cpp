/*
 * Turns a hit into damage calls on the components of the object it met. dispatchHit picks a branch
 * by layer: hitCharacter for characters, hurtPlayer for the player's body, and the prop helpers
 * for the rest, with the source deciding which checks and which order apply. castShot is the ray
 * side, and finds what a shot meets and what lies under water, but deals no damage itself.
 * applyBombBlast bypasses the dispatch and calls the characters directly.
 */
#include "player/damage/hit_dispatch.h"

#include "engine/core/runtime.h"
#include "player/damage/character_damage.h"
#include "player/damage/damage_reports.h"
#include "player/damage/location_damage.h"
#include "player/effects/explosives.h"

namespace kestrel {

using engine::GameObject;

namespace {

bool brainRuns(const engine::Ref<CharacterBrain>& brain) {
  return brain && brain->isActiveAndEnabled();
}

bool hitCharacter(GameObject& object, const DamageHit& hit, HitSource source) {
  // Blasts skip the brain check below, so they also hurt a character whose brain is disabled or
  // missing. A ray at such a character falls through to the receivers instead.
  const bool blast = source == HitSource::Blast || source == HitSource::MineBlast;
  GameObject* attacker = source == HitSource::MineBlast ? nullptr : hit.attacker.get();
  bool took = false;
  if (auto* character = object.getComponent<CharacterDamage>();
      character && (blast || brainRuns(character->AIComponent))) {
    character->ApplyDamage(hit.damage, hit.direction, hit.attackerPosition, attacker, hit.isPlayer,
                           hit.isExplosion, nullptr, 0);
    took = true;
  }
  // Not an alternative to the block above: an object that carries both components takes the hit
  // through both.
  if (auto* part = object.getComponent<LocationDamage>();
      part && (blast || brainRuns(part->AIComponent))) {
    part->ApplyDamage(hit.damage, hit.direction, hit.attackerPosition, attacker, hit.isPlayer,
                      hit.isExplosion);
    took = true;
  }
  // The receivers are asked only when neither component took the hit. The search climbs from the
  // object to its parents and ends at the first one that returns true.
  if (took) return true;
  // Other enemy kinds: their bridge on the collider, or the enemy above it.
  for (engine::Transform* t = &object.transform(); t; t = t->parent())
    for (auto* receiver : t->gameObject().getComponents<DamageReceiver>())
      if (receiver->receiveHit(hit, object)) return true;
  return false;
}

template <class T>
bool damageProp(GameObject& object, float damage) {
  if (auto* prop = object.getComponent<T>()) {
    prop->ApplyDamage(damage);
    return true;
  }
  return false;
}

bool hitWorldProp(GameObject& object, const DamageHit& hit, HitSource source) {
  const float d = hit.damage;
  switch (source) {
    case HitSource::Weapon: {
      // Kept apart from the chain so that an AppleFall hit by a weapon does not stop another prop
      // component on the same object from being damaged. `took` stands last for the same reason:
      // placed first, it would cut the chain short.
      bool took = damageProp<AppleFall>(object, d);
      return damageProp<BreakableObject>(object, d) || damageProp<ExplosiveObject>(object, d) ||
             damageProp<MineExplosion>(object, d) || took;
    }
    case HitSource::Blast:
      // The first component found takes the damage and ends the chain, so the order matters on an
      // object that carries several.
      return damageProp<BreakableObject>(object, d) || damageProp<AppleFall>(object, d) ||
             damageProp<ExplosiveObject>(object, d) || damageProp<MineExplosion>(object, d);
    case HitSource::MineBlast:
      return damageProp<BreakableObject>(object, d) || damageProp<ExplosiveObject>(object, d) ||
             damageProp<MineExplosion>(object, d) || damageProp<AppleFall>(object, d);
    case HitSource::NpcShot:
      return false;
  }
  return false;
}

}  // namespace

HitOutcome dispatchHit(GameObject& object, const DamageHit& hit, HitSource source) {
  HitOutcome out;
  switch (object.layer()) {
    case kLayerCharacters:
      out.damaged = out.character = hitCharacter(object, hit, source);
      break;
    case kLayerPlayer:
      if (source == HitSource::Blast || source == HitSource::MineBlast) {
        out.damaged = hurtPlayer(object, hit.damage);
      }
      break;
    case kLayerBreakable:
      if (source == HitSource::Weapon)
        out.damaged = damageProp<BreakableObject>(object, hit.damage);
      break;
    case kLayerWorld:
      out.damaged = hitWorldProp(object, hit, source);
      break;
    default:
      break;
  }
  return out;
}

bool isWater(const GameObject& object) { return object.compareTag("Water"); }

ShotHits castShot(engine::Physics& physics, engine::Vector3 origin, engine::Vector3 direction,
                  float range, engine::LayerMask mask, engine::LayerMask liquidMask) {
  ShotHits out;
  // The negated comparison turns away a NaN range as well as zero and negative ones.
  if (!(range > 0) || direction.sqrMagnitude() <= engine::math::kEpsilon) return out;
  const engine::Vector3 dir = direction.normalized();
  out.first = physics.raycast(origin, dir, range, mask);
  if (!out.first || !out.first->gameObject || !isWater(*out.first->gameObject)) return out;
  // A 50 m shot that meets water at 20 m has 30 m left below the surface.
  const float rest = range - out.first->distance;
  if (!(rest > 0)) return out;
  for (auto& hit : physics.raycastAll(out.first->point, dir, rest, liquidMask)) {
    // The second ray starts on the surface itself, so it may meet the same water collider again,
    // which must not count as the thing below.
    if (hit.collider == out.first->collider) continue;
    out.belowWater = hit;
    break;
  }
  return out;
}

int applyBombBlast(engine::Runtime& runtime, GameObject& player, float damage) {
  const engine::Vector3 from = player.transform().position();
  int reached = 0;
  for (CharacterBrain* brain : runtime.findObjectsOfType<CharacterBrain>()) {
    CharacterDamage* character = brain->CharacterDamageComponent.get();
    if (!character) continue;
    engine::Vector3 away = character->transform().position() - from;
    // An offset of (3, 0, 4) becomes (0.6, 0, 0.8). A character at the player's own position has
    // no direction to be pushed in and gets zero.
    away =
        away.sqrMagnitude() > engine::math::kEpsilon ? away.normalized() : engine::Vector3::zero();
    // Layer, distance and the brain's running state are not consulted here, unlike in dispatchHit.
    character->ApplyDamage(damage, away, from, &player, true, true, nullptr, 0);
    ++reached;
  }
  return reached;
}

}  // namespace kestrel
