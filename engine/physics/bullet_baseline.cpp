#include "engine/physics/bullet_baseline.h"

#include "engine/physics/internal/world_impl.h"

namespace engine::physics_baseline {

float rawClosestRay(const PhysicsWorld& world, Vector3 from, Vector3 to) {
  const btVector3 a = bt::toBt(from), b = bt::toBt(to);
  btCollisionWorld::ClosestRayResultCallback cb(a, b);
  PhysicsWorldAccess::impl(world).world->rayTest(a, b, cb);
  return cb.hasHit() ? cb.m_closestHitFraction : -1.0f;
}

}  // namespace engine::physics_baseline
