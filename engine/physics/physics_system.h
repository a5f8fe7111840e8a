#pragma once
// The runtime's physics: one PhysicsWorld kept in step with the scene.
//
// Each fixed step: transforms written since the last step are pushed into the
// world (teleports), the world steps, dynamic bodies write their poses back
// to their objects, then the contact and trigger reports go out to the
// components of the colliders' objects and of their bodies' objects:
// exits first, then enters, then stays. Only active, enabled components hear
// them. A trigger exit is still reported when the other collider was
// disabled; it is dropped when the other collider is gone.

#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"

namespace engine {

class PhysicsSystem : public System {
 public:
  explicit PhysicsSystem(Runtime& runtime);
  int order() const override { return -50; }
  void fixedStep(float dt) override;
  // A world the unloaded scene left empty starts afresh.
  void sceneUnloaded() override;

  PhysicsWorld& world() { return world_; }
  // Pushes transform and layer changes into the world. Queries and steps do
  // it first, so game code never needs to.
  void syncTransforms();

  // The component behind a world handle's user data.
  static Collider* colliderOf(std::uint64_t userData);
  static Rigidbody* rigidbodyOf(std::uint64_t userData);

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class Physics;

  // Called by the components.
  void enable(Collider& c);
  void disable(Collider& c);
  void destroyed(Collider& c);
  bool ensureCreated(Collider& c);
  void pushShape(Collider& c);
  void enable(Rigidbody& b);
  void disable(Rigidbody& b);
  void destroyed(Rigidbody& b);

  Rigidbody* bodyFor(const Collider& c) const;
  void bind(Collider& c);  // onto its nearest body, or static
  void pushPose(Collider& c, bool force);
  void untrack(Collider& c);
  void writeBack();
  void deliverEvents();

  // An enabled collider with what was last pushed, laid out for the scan
  // that every query starts with.
  struct Tracked {
    Collider* collider;
    const Transform* transform;
    const GameObject* object;
    std::uint64_t stamp;
    int layer;
  };

  PhysicsWorld world_;
  std::vector<Tracked> colliders_;
  std::vector<Rigidbody*> bodies_;  // enabled ones
};

}  // namespace engine
