#pragma once
// Where a player weapon's ray hit goes. The weapon decides the amount and the
// direction; the receiver is chosen by the hit object's layer and components.
// The dispatch is a replaceable function so the damage code (characters,
// props, other enemy kinds) can install its own without the weapons knowing
// every receiver.

#include <functional>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/physics/physics.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace kestrel {

struct WeaponHit {
  engine::RaycastHit hit;
  float damage = 0;
  engine::Vector3 direction;         // of the shot (not normalised)
  engine::Vector3 attackerPosition;  // the camera's, m
  engine::Transform* weapon = nullptr;
  bool isPlayer = true;
  bool isExplosion = false;
  bool isMelee = false;
};

// Whether the hit damaged something (arms the hit marker).
using WeaponHitDispatch = std::function<bool(const WeaponHit&)>;

// Until another dispatch is installed: layer 13 objects and layers 0 and 1
// get the one-argument ObjectMessage "ApplyDamage" with the amount, and the
// hit counts as damaging when some component took it.
bool defaultWeaponHitDispatch(const WeaponHit& hit);

// Null restores the default.
void setWeaponHitDispatch(WeaponHitDispatch dispatch);
bool dispatchWeaponHit(const WeaponHit& hit);

// Impact effects of one hit (flesh or surface, mark or none). Replaceable in
// the same way; the default does nothing.
struct WeaponImpact {
  engine::RaycastHit hit;
  engine::Vector3 position;  // where the effect plays
  bool flesh = false;
  bool leaveMark = false;
  bool melee = false;
};
using WeaponImpactHandler = std::function<void(const WeaponImpact&)>;
void setWeaponImpactHandler(WeaponImpactHandler handler);
void playWeaponImpact(const WeaponImpact& impact);

}  // namespace kestrel

namespace kestrel {

// A thrown projectile (grenade) asked of the object pool. The source hands
// out a ready object at the place given, or null; it arms the fuse (seconds,
// 0 for projectiles without one). The weapon then launches the body.
struct WeaponProjectileRequest {
  int poolIndex = 0;
  engine::Vector3 position;
  engine::Quaternion rotation;
  float fuseTime = 0;  // s
};
using WeaponProjectileSource = std::function<engine::GameObject*(const WeaponProjectileRequest&)>;
void setWeaponProjectileSource(WeaponProjectileSource source);
engine::GameObject* takeWeaponProjectile(const WeaponProjectileRequest& request);

}  // namespace kestrel
