#pragma once
// Where a hit goes: one entry point that routes a weapon ray, a blast or an
// NPC shot to what it met, by the layer of the object hit and the components
// on it. Player weapons and blasts call it; other enemy kinds plug in by
// implementing DamageReceiver on their hit colliders (or on a parent).
//
//   DamageHit hit{.damage = 25, .direction = dir, .attackerPosition = eye,
//                 .attacker = weapon, .isPlayer = true};
//   if (dispatchHit(*rayHit->gameObject, hit, HitSource::Weapon).damaged) showHitMarker();

#include "combat/damage_hit.h"
#include "engine/core/game_object.h"

namespace engine {
class Runtime;
}

namespace kestrel {

// Applies `hit` to `object` by its layer:
//  13  LocationDamage / CharacterDamage (weapons and NPC shots only while the
//      character's brain runs), then any DamageReceiver
//  11  the player's vitals (blasts only)
//   1  BreakableObject (weapons)
//   0  props through their one-argument damage operation, in the order the
//      source uses (an NPC shot as a weapon)
HitOutcome dispatchHit(engine::GameObject& object, const DamageHit& hit, HitSource source);

// The bomb: 100 damage to every character in the scene as a player blast,
// each pushed away from the player. Returns how many characters it reached.
int applyBombBlast(engine::Runtime& runtime, engine::GameObject& player, float damage = 100);

}  // namespace kestrel
