#pragma once
// Where a hit goes: one entry point that routes a weapon ray, a blast or an
// NPC shot to what it met, by the layer of the object hit and the components
// on it. Player weapons and blasts call it; other enemy kinds plug in by
// implementing DamageReceiver on their hit colliders (or on a parent).
//
//   DamageHit hit{.damage = 25, .direction = dir, .attackerPosition = eye,
//                 .attacker = weapon, .isPlayer = true};
//   if (dispatchHit(*rayHit->gameObject, hit, HitSource::Weapon).damaged) showHitMarker();

#include <optional>

#include "engine/core/game_object.h"
#include "engine/physics/physics.h"

namespace kestrel {

// The layers the scene set-up promises.
inline constexpr int kLayerWorld = 0;
inline constexpr int kLayerBreakable = 1;
inline constexpr int kLayerPlayer = 11;
inline constexpr int kLayerCharacters = 13;
inline constexpr int kLayerWater = 18;

// One hit, as the damage contract names its arguments.
struct DamageHit {
  float damage = 0;
  engine::Vector3 direction;                 // attack direction; zero for blasts
  engine::Vector3 attackerPosition;          // m, world
  engine::Ref<engine::GameObject> attacker;  // weapon, explosive, shooter, or none
  bool isPlayer = false;
  bool isExplosion = false;
};

// Who sent the hit: the prop rules differ between a weapon and the two blasts.
enum class HitSource {
  Weapon,     // a player's ray or melee sweep
  Blast,      // a grenade or explosive prop
  MineBlast,  // a land mine
  NpcShot,    // a framework character's ray
};

// A hit receiver of another enemy kind (a terrorist's body bridge, a scripted
// enemy). Looked for on the hit object and then on its parents, after the
// character components of this folder.
class DamageReceiver {
 public:
  virtual ~DamageReceiver() = default;
  // `hitObject` is the object the ray or blast met. True when the hit counted.
  virtual bool receiveHit(const DamageHit& hit, engine::GameObject& hitObject) = 0;
};

struct HitOutcome {
  bool damaged = false;  // something took the damage: arms the player's hit marker
  bool character = false;
};

// Applies `hit` to `object` by its layer:
//  13  LocationDamage / CharacterDamage (weapons and NPC shots only while the
//      character's brain runs), then any DamageReceiver
//  11  the player's vitals (blasts only)
//   1  BreakableObject (weapons)
//   0  props through their one-argument damage operation, in the order the
//      source uses
HitOutcome dispatchHit(engine::GameObject& object, const DamageHit& hit, HitSource source);

// A water surface: tagged "Water" (the volume lies on layer 18).
bool isWater(const engine::GameObject& object);

// A hitscan shot: the first hit against `mask`, and when that is a water
// surface, what lies below it along the same line against `liquidMask`
// (within the rest of the range). A zero direction or range hits nothing.
struct ShotHits {
  std::optional<engine::RaycastHit> first;
  std::optional<engine::RaycastHit> belowWater;
};
ShotHits castShot(engine::Physics& physics, engine::Vector3 origin, engine::Vector3 direction,
                  float range, engine::LayerMask mask, engine::LayerMask liquidMask);

// The mask a shot uses below a water surface: `bulletMask` without layer 18.
constexpr engine::LayerMask liquidMaskOf(engine::LayerMask bulletMask) {
  return bulletMask & ~engine::layerBit(kLayerWater);
}

// The bomb: 100 damage to every character in the scene as a player blast,
// each pushed away from the player. Returns how many characters it reached.
int applyBombBlast(engine::Runtime& runtime, engine::GameObject& player, float damage = 100);

}  // namespace kestrel
