/*
 * Moves a bullet by casting a ray over each frame's distance and ending the flight at the first
 * body that is not its shooter's. start() and update() share that one step, and a contact reports
 * damage to the player, then switches the bullet off.
 */
#include "enemies/terrorist/enemy_bullet.h"

#include "combat/combat_events.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace kestrel {

void EnemyBullet::reflect(engine::TypeBuilder& t) {
  t.field("LifeTime", &EnemyBullet::LifeTime)
      .field("Damage", &EnemyBullet::Damage)
      .field("speed", &EnemyBullet::speed);
}

void EnemyBullet::start() {
  move(time().deltaTime());
  // A contact only deactivates the bullet; this timed destroy is what removes it.
  engine::destroy(&gameObject(), LifeTime);
}

void EnemyBullet::update() { move(time().deltaTime()); }

void EnemyBullet::move(float dt) {
  if (!gameObject().activeInHierarchy()) return;
  const engine::Vector3 from = transform().position();
  const engine::Vector3 forward = transform().forward();
  // At 100 m/s a 0.02 s frame sweeps 2 m.
  const float step = speed * dt;
  if (step <= 0) return;
  engine::Physics physics(runtime());
  const engine::Transform* own = shooter ? &shooter->transform() : nullptr;
  // Takes all hits, so the shooter's own colliders can be skipped without hiding what lies beyond
  // them.
  for (const engine::RaycastHit& hit :
       physics.raycastAll(from, forward, step, engine::kAllLayers, engine::QueryTriggers::Ignore)) {
    engine::GameObject* other = hit.gameObject.get();
    if (!other || (own && other->transform().isChildOf(*own))) continue;
    transform().setPosition(hit.point);
    contact(*other);
    return;
  }
  transform().setPosition(from + forward * step);
}

void EnemyBullet::contact(engine::GameObject& other) {
  if (other.compareTag("Player"))
    if (CombatEvents* events = combatEvents(runtime()))
      hurtPlayer = events->playerHurt(other, Damage);
  gameObject().setActive(false);
}

}  // namespace kestrel
