/*
 * Connects the weapon code to the damage and effects code through three handlers, so that weapons
 * need no knowledge of either. A hit is repacked as a DamageHit for dispatchHit, an impact goes to
 * the scene's WeaponEffects, and a projectile request is served from the object pool.
 * installWeaponRoutes must run before a shot can reach these handlers.
 */
#include "player/damage/weapon_routes.h"

#include "engine/core/runtime.h"
#include "player/damage/hit_dispatch.h"
#include "player/effects/explosives.h"
#include "player/effects/object_pool.h"
#include "player/effects/weapon_effects.h"
#include "player/weapons/weapon_hits.h"

namespace kestrel {

namespace {

bool routeHit(const WeaponHit& wh) {
  engine::GameObject* object = wh.hit.gameObject.get();
  if (!object) return false;
  DamageHit hit;
  hit.damage = wh.damage;
  hit.direction = wh.direction;
  hit.attackerPosition = wh.attackerPosition;
  // A hit without a weapon keeps its damage but names no attacker.
  hit.attacker = wh.weapon ? &wh.weapon->gameObject() : nullptr;
  hit.isPlayer = wh.isPlayer;
  hit.isExplosion = wh.isExplosion;
  return dispatchHit(*object, hit, HitSource::Weapon).damaged;
}

void routeImpact(const WeaponImpact& impact) {
  engine::GameObject* object = impact.hit.gameObject.get();
  if (!object) return;
  WeaponEffects* effects = object->runtime().findObjectOfType<WeaponEffects>();
  if (!effects) return;
  effects->ImpactEffects(impact.hit.collider.get(), impact.position, false, impact.melee,
                         impact.hit.normal);
  // Marks are optional, while the impact effect above plays either way.
  if (impact.leaveMark) effects->BulletMarks(impact.hit, impact.melee);
}

engine::GameObject* routeProjectile(const WeaponProjectileRequest& request) {
  BrelObjectPool* pool = BrelObjectPool::instance.get();
  if (!pool) return nullptr;
  engine::GameObject* obj =
      pool->SpawnPooledObj(request.poolIndex, request.position, request.rotation);
  if (!obj) return nullptr;
  // Only a positive fuse time replaces the grenade's own value; with zero, the pooled object keeps
  // the one it already has.
  if (auto* grenade = obj->getComponent<GrenadeObject>(); grenade && request.fuseTime > 0)
    grenade->fuseTimeAmt = request.fuseTime;
  return obj;
}

}  // namespace

void installWeaponRoutes() {
  setWeaponHitDispatch(routeHit);
  setWeaponImpactHandler(routeImpact);
  setWeaponProjectileSource(routeProjectile);
}

}  // namespace kestrel
