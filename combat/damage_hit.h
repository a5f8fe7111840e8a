#pragma once
// One hit, from whatever sent it (a player's weapon, a blast, an NPC's shot)
// to whatever takes it. The same record travels the whole way: the weapon
// fills it, the dispatch routes it, the receiver reads it.

#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace kestrel {

// The layers the scene set-up promises.
inline constexpr int kLayerWorld = 0;
inline constexpr int kLayerBreakable = 1;
inline constexpr int kLayerPlayer = 11;
inline constexpr int kLayerCharacters = 13;
inline constexpr int kLayerWater = 18;

struct DamageHit {
  float damage = 0;
  engine::Vector3 direction;                 // attack direction; zero for blasts
  engine::Vector3 attackerPosition;          // m, world
  engine::Ref<engine::GameObject> attacker;  // weapon, explosive, shooter, or none
  bool isPlayer = false;
  bool isExplosion = false;
  bool isMelee = false;  // a swing, not a shot: the backstab rule reads it
  // The same for every collider one blast reaches, different for every blast;
  // 0 for hits that are not blasts.
  uint64_t blastId = 0;
};

// Who sent the hit: the prop rules differ between a weapon and the two blasts.
enum class HitSource {
  Weapon,     // a player's ray or melee sweep
  Blast,      // a grenade or explosive prop
  MineBlast,  // a land mine
  NpcShot,    // a framework character's ray
};

// A hit receiver of another enemy kind (a terrorist's body bridge, a scripted
// enemy) or the player's body. Looked for on the hit object and then on its
// parents, after the character components of this folder.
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

// A fresh id for one blast. Ids only need to differ: they reach no saved
// data and no replay.
uint64_t nextBlastId();

// A chance (0..1) against a uniform draw in 0..1: 0 never hits, 1 always does.
constexpr bool chanceHits(float draw, float chance) { return chance >= 1 || draw < chance; }

}  // namespace kestrel
