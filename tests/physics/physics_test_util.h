/*
 * The collider builders fill a ColliderDef, hand it to the caller's PhysicsWorld and return the
 * new ids; a null collider id is recorded as a non-fatal failure with the world's lastError, so
 * the test runs on. The weightless and kinematic defs are starting points to pass to body, and
 * stepFor then advances the world by whole fixed steps.
 */
#pragma once
// Small builders for physics tests: a world with named static boxes and bodies.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics_world.h"

namespace engine::physics_test {

inline constexpr float kTol = 1e-3f;

inline void expectNear(Vector3 got, Vector3 want, float tol, const char* what = "") {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

inline ColliderId staticBox(PhysicsWorld& w, Vector3 position, Vector3 size, int layer = 0,
                            bool trigger = false) {
  ColliderDef d;
  d.shape = ShapeDef::box(size);
  d.position = position;
  d.layer = layer;
  d.isTrigger = trigger;
  // The empty first argument names no body, so the collider stands on its own at d.position.
  const ColliderId id = w.createCollider({}, d);
  EXPECT_FALSE(id.isNull()) << w.lastError();
  return id;
}

inline ColliderId staticSphere(PhysicsWorld& w, Vector3 position, float radius, int layer = 0,
                               bool trigger = false) {
  ColliderDef d;
  d.shape = ShapeDef::sphere(radius);
  d.position = position;
  d.layer = layer;
  d.isTrigger = trigger;
  const ColliderId id = w.createCollider({}, d);
  EXPECT_FALSE(id.isNull()) << w.lastError();
  return id;
}

// A 40 x 40 m floor whose top is at y = 0.
inline ColliderId floor(PhysicsWorld& w, int layer = 0) {
  // The box is placed by its centre: -0.5 plus half the height of 1 gives a top at 0.
  return staticBox(w, {0, -0.5f, 0}, {40, 1, 40}, layer);
}

struct BodyWithCollider {
  BodyId body;
  ColliderId collider;
};

inline BodyWithCollider body(PhysicsWorld& w, Vector3 position, const ShapeDef& shape,
                             BodyDef def = {}, int layer = 0, bool trigger = false) {
  // The position argument overwrites whatever def.position held.
  def.position = position;
  const BodyId b = w.createBody(def);
  ColliderDef c;
  c.shape = shape;
  c.layer = layer;
  c.isTrigger = trigger;
  const ColliderId id = w.createCollider(b, c);
  EXPECT_FALSE(id.isNull()) << w.lastError();
  return {b, id};
}

inline BodyDef weightless() {
  BodyDef d;
  d.useGravity = false;
  d.angularDrag = 0;
  return d;
}

inline BodyDef kinematic() {
  BodyDef d;
  d.kinematic = true;
  return d;
}

inline void stepFor(PhysicsWorld& w, float seconds) {
  // Rounding keeps a step that float division would lose just under a whole number: 1 s at a 0.02
  // s step gives 50. Less than half a step runs none.
  const int steps = static_cast<int>(std::lround(seconds / w.fixedTimeStep()));
  for (int i = 0; i < steps; ++i) w.step();
}

}  // namespace engine::physics_test
