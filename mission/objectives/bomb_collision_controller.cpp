#include "mission/objectives/bomb_collision_controller.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "mission/level_controller.h"

namespace kestrel {

void BombCollisionController::reflect(engine::TypeBuilder&) {}

void BombCollisionController::onCollisionEnter(const engine::Collision& collision) {
  if (const engine::GameObject* other = collision.gameObject.get()) touchedBy(*other);
}

// A prop made a trigger, so the player walks through it, picks up the same way.
void BombCollisionController::onTriggerEnter(engine::Collider& other) {
  touchedBy(other.gameObject());
}

void BombCollisionController::touchedBy(const engine::GameObject& other) {
  if (!other.compareTag("Player") || !gameObject().activeInHierarchy()) return;
  if (auto* level = gameObject().getComponentInParent<LevelController>()) level->pickupBomb();
  gameObject().setActive(false);
}

}  // namespace kestrel
