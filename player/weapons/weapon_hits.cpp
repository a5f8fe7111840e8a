/*
 * Holds three replaceable callbacks, each in a function-local static that is built on first use,
 * so one can be installed even while other statics are still being initialised. Callers go through
 * the dispatch, impact or projectile function, which forwards to the installed callback; with none
 * set, a hit falls to the layer rule, an impact is dropped and a projectile request yields null.
 */
#include "player/weapons/weapon_hits.h"

#include "engine/core/game_object.h"

namespace kestrel {

namespace {
WeaponHitDispatch& hitDispatch() {
  static WeaponHitDispatch d;
  return d;
}
WeaponImpactHandler& impactHandler() {
  static WeaponImpactHandler h;
  return h;
}
WeaponProjectileSource& projectileSource() {
  static WeaponProjectileSource s;
  return s;
}
}  // namespace

bool defaultWeaponHitDispatch(const WeaponHit& hit) {
  engine::GameObject* object = hit.hit.gameObject.get();
  if (!object) return false;
  const int layer = object->layer();
  // Objects on other layers get no message at all, so such a hit reports no damage.
  if (layer != 0 && layer != 1 && layer != 13) return false;
  return object->sendMessage("ApplyDamage", engine::Arg{hit.damage}) > 0;
}

void setWeaponHitDispatch(WeaponHitDispatch dispatch) { hitDispatch() = std::move(dispatch); }

bool dispatchWeaponHit(const WeaponHit& hit) {
  if (hitDispatch()) return hitDispatch()(hit);
  return defaultWeaponHitDispatch(hit);
}

void setWeaponImpactHandler(WeaponImpactHandler handler) { impactHandler() = std::move(handler); }

void playWeaponImpact(const WeaponImpact& impact) {
  if (impactHandler()) impactHandler()(impact);
}

void setWeaponProjectileSource(WeaponProjectileSource source) {
  projectileSource() = std::move(source);
}

engine::GameObject* takeWeaponProjectile(const WeaponProjectileRequest& request) {
  if (projectileSource()) return projectileSource()(request);
  return nullptr;
}

}  // namespace kestrel
