#pragma once
// Private to engine/physics: conversions between engine math and Bullet.
// Both use the same quaternion and cross-product formulas, so numbers carry
// over unchanged.

#ifndef KESTREL_ENGINE_INTERNALS
#error "private to the engine and its benchmarks: include engine/physics/physics_world.h"
#endif

// Bullet's inline box-shape code trips g++ 12's optimiser into a false
// "may be used uninitialized"; the warning is about the library, not us.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <btBulletDynamicsCommon.h>
#pragma GCC diagnostic pop

#include "engine/core/math.h"

namespace engine::bt {

inline btVector3 toBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform toBt(Vector3 position, Quaternion rotation) {
  return btTransform(toBt(rotation.normalized()), toBt(position));
}
inline btTransform translation(Vector3 offset) {
  return btTransform(btQuaternion::getIdentity(), toBt(offset));
}

}  // namespace engine::bt
