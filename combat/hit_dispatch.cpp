/*
 * Decides by the layer of the object that was hit who takes a DamageHit. Characters get it through
 * their damage components or a DamageReceiver, the player's body through CombatEvents, and props
 * through their applyDamage. The HitSource changes who may be hurt and in which order prop kinds
 * are tried. applyBombBlast goes round this routing and damages characters directly.
 */
#include "combat/hit_dispatch.h"

#include "combat/character_damage.h"
#include "combat/combat_events.h"
#include "combat/explosives.h"
#include "combat/location_damage.h"
#include "engine/core/runtime.h"

namespace kestrel {

using engine::GameObject;

namespace {

bool brainRuns(const engine::Ref<CharacterBrain>& brain) {
  return brain && brain->isActiveAndEnabled();
}

// The part finds its character through the brain; a part with no brain or no character counts as
// not dead.
bool partOfDead(const LocationDamage& part) {
  const CharacterBrain* brain = part.AIComponent.get();
  const CharacterDamage* character = brain ? brain->CharacterDamageComponent.get() : nullptr;
  return character && character->isDead();
}

// Shots and swings need a running brain, while blasts also hurt characters whose brain is off. An
// object with both components takes the hit through both.
bool hitCharacter(GameObject& object, const DamageHit& hit, HitSource source) {
  const bool blast = source == HitSource::Blast || source == HitSource::MineBlast;
  GameObject* attacker = source == HitSource::MineBlast ? nullptr : hit.attacker.get();
  bool took = false;
  // A dead character takes nothing, so its hits never arm the hit marker.
  if (auto* character = object.getComponent<CharacterDamage>();
      character && !character->isDead() && (blast || brainRuns(character->AIComponent))) {
    character->applyDamage(hit.damage, hit.direction, hit.attackerPosition, attacker, hit.isPlayer,
                           hit.isExplosion, nullptr, 0, hit.isMelee);
    took = true;
  }
  if (auto* part = object.getComponent<LocationDamage>();
      part && !partOfDead(*part) && (blast || brainRuns(part->AIComponent))) {
    part->applyDamage(hit.damage, hit.direction, hit.attackerPosition, attacker, hit.isPlayer,
                      hit.isExplosion, hit.isMelee);
    took = true;
  }
  // A hit that neither component took, such as one on a dead character, still climbs the parents
  // until a receiver accepts it.
  if (took) return true;
  // Other enemy kinds: their bridge on the collider, or the enemy above it.
  for (engine::Transform* t = &object.transform(); t; t = t->parent())
    for (auto* receiver : t->gameObject().getComponents<DamageReceiver>())
      if (receiver->receiveHit(hit, object)) return true;
  return false;
}

// True means the component exists and was called, not that it lost hit points.
template <class T>
bool damageProp(GameObject& object, float damage) {
  if (auto* prop = object.getComponent<T>()) {
    prop->applyDamage(damage);
    return true;
  }
  return false;
}

bool hitWorldProp(GameObject& object, const DamageHit& hit, HitSource source) {
  const float d = hit.damage;
  switch (source) {
    // A character's shot meets props as a player's does.
    case HitSource::NpcShot:
    case HitSource::Weapon: {
      // Stored first so that the fruit falls and another prop on the same object is still tried.
      // In the || chains the first kind found takes the hit and the rest are skipped.
      bool took = damageProp<AppleFall>(object, d);
      return damageProp<BreakableObject>(object, d) || damageProp<ExplosiveObject>(object, d) ||
             damageProp<MineExplosion>(object, d) || took;
    }
    case HitSource::Blast:
      return damageProp<BreakableObject>(object, d) || damageProp<AppleFall>(object, d) ||
             damageProp<ExplosiveObject>(object, d) || damageProp<MineExplosion>(object, d);
    case HitSource::MineBlast:
      return damageProp<BreakableObject>(object, d) || damageProp<ExplosiveObject>(object, d) ||
             damageProp<MineExplosion>(object, d) || damageProp<AppleFall>(object, d);
  }
  return false;
}

}  // namespace

// The outcome stays all false for other layers and for sources a layer does not accept.
HitOutcome dispatchHit(GameObject& object, const DamageHit& hit, HitSource source) {
  HitOutcome out;
  switch (object.layer()) {
    case kLayerCharacters:
      out.damaged = out.character = hitCharacter(object, hit, source);
      break;
    case kLayerPlayer:
      // The player's body takes only blasts here. With no events published, damaged stays false.
      if (source == HitSource::Blast || source == HitSource::MineBlast)
        if (CombatEvents* events = combatEvents(object.runtime()))
          out.damaged = events->playerHurt(object, hit.damage);
      break;
    case kLayerBreakable:
      // On this layer only a player's weapon breaks things; blasts and character shots have no
      // effect.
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

// Tests neither distance nor cover: each character found gets the same damage, credited to the
// player as an explosion. The count includes characters that were already dead.
int applyBombBlast(engine::Runtime& runtime, GameObject& player, float damage) {
  const engine::Vector3 from = player.transform().position();
  int reached = 0;
  for (CharacterBrain* brain : runtime.findObjectsOfType<CharacterBrain>()) {
    CharacterDamage* character = brain->CharacterDamageComponent.get();
    if (!character) continue;
    engine::Vector3 away = character->transform().position() - from;
    away =
        away.sqrMagnitude() > engine::math::kEpsilon ? away.normalized() : engine::Vector3::zero();
    character->applyDamage(damage, away, from, &player, true, true, nullptr, 0);
    ++reached;
  }
  return reached;
}

}  // namespace kestrel
