/*
 * Reaches past PhysicsWorld to run one ray test on its Bullet world, and derives the end points
 * that make such a ray comparable with linecast().
 */
#include "engine/physics/bullet_baseline.h"

#include <algorithm>

#include "engine/physics/internal/world_impl.h"

namespace engine::physics_baseline {

float rawClosestRay(const PhysicsWorld& world, Vector3 from, Vector3 to) {
  const btVector3 a = bt::toBt(from), b = bt::toBt(to);
  btCollisionWorld::ClosestRayResultCallback cb(a, b);
  PhysicsWorldAccess::impl(world).world->rayTest(a, b, cb);
  // A hit fraction lies in 0..1, so -1 cannot be mistaken for one.
  return cb.hasHit() ? cb.m_closestHitFraction : -1.0f;
}

RawSegment linecastSegment(Vector3 from, Vector3 to) {
  // As linecast -> raycast -> makeRay compute it (physics_queries.cpp).
  const Vector3 direction = to - from;
  // A span of 250000 m is cut to 100000 m, so the segment then ends short of `to`.
  const float length = std::min(Vector3::distance(from, to), physics_detail::kMaxQueryDistance);
  return {from, from + direction.normalized() * length};
}

}  // namespace engine::physics_baseline
