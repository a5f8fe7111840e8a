#pragma once
// For benchmarks: the same closest-hit ray straight through Bullet's stock
// callback, with no engine filtering or hit conversion, so the engine's
// overhead can be measured against the library it wraps.

#include "engine/physics/physics_world.h"

namespace engine::physics_baseline {

// Fraction of the segment from `from` to `to` at the closest hit, or a negative
// value when nothing is hit.
float rawClosestRay(const PhysicsWorld& world, Vector3 from, Vector3 to);

// The segment PhysicsWorld::linecast(from, to) itself casts: the engine
// rebuilds it from a unit direction and a length, which moves the far end by
// a rounding step. A ray that grazes an edge can hit or miss on that step, so
// a comparison with the engine must cast this one.
struct RawSegment {
  Vector3 from, to;
};
RawSegment linecastSegment(Vector3 from, Vector3 to);

}  // namespace engine::physics_baseline
