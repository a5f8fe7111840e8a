#pragma once
// Plain data of the physics world: handles, definitions, hits and events.
// Units: metres, seconds, kilograms, radians per second for angular velocity.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/math.h"

namespace engine {

// Weak handles: a destroyed body or collider reads as invalid, and its slot's
// next occupant has a different generation. Zero-initialised means none. A
// handle also names the world that made it: giving it to another world is a
// programmer error, stopped by a debug-build assert.
struct BodyId {
  std::uint32_t index1 = 0;  // slot + 1
  std::uint32_t generation = 0;
  std::uint32_t world = 0;
  constexpr bool isNull() const { return index1 == 0; }
  constexpr bool operator==(const BodyId&) const = default;
};

struct ColliderId {
  std::uint32_t index1 = 0;
  std::uint32_t generation = 0;
  std::uint32_t world = 0;
  constexpr bool isNull() const { return index1 == 0; }
  constexpr bool operator==(const ColliderId&) const = default;
  constexpr bool operator<(const ColliderId& o) const {
    if (index1 != o.index1) return index1 < o.index1;
    return generation != o.generation ? generation < o.generation : world < o.world;
  }
};

struct Aabb {
  Vector3 min, max;
  Vector3 centre() const { return (min + max) * 0.5f; }
  Vector3 size() const { return max - min; }
};

enum class ShapeType : std::uint8_t { Box, Sphere, Capsule, Mesh };
enum class Axis : std::uint8_t { X, Y, Z };

// When two materials ask for different rules, the later one in this list wins.
enum class CombineMode : std::uint8_t { Average, Minimum, Multiply, Maximum };

struct PhysicMaterial {
  float staticFriction = 0.6f;   // used while the surfaces do not slide
  float dynamicFriction = 0.6f;  // used while they do
  float bounciness = 0.0f;       // 0 no bounce, 1 no energy lost
  CombineMode frictionCombine = CombineMode::Average;
  CombineMode bounceCombine = CombineMode::Average;
};

// Static level geometry. A triangle's front face is the side that
// cross(v1 - v0, v2 - v0) points to; rays hit front faces only.
struct TriangleMesh {
  std::vector<Vector3> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
};

struct ShapeDef {
  ShapeType type = ShapeType::Box;
  Vector3 centre;         // in the collider's frame
  Vector3 size{1, 1, 1};  // box: full extents
  float radius = 0.5f;    // sphere, capsule
  float height = 2.0f;    // capsule: end to end, caps included
  Axis axis = Axis::Y;    // capsule: the axis its height runs along
  std::shared_ptr<const TriangleMesh> mesh;

  static ShapeDef box(Vector3 size, Vector3 centre = {});
  static ShapeDef sphere(float radius, Vector3 centre = {});
  static ShapeDef capsule(float radius, float height, Vector3 centre = {}, Axis axis = Axis::Y);
  static ShapeDef triangleMesh(std::shared_ptr<const TriangleMesh> mesh);
};

struct ColliderDef {
  ShapeDef shape;
  // World pose for a static collider; the pose relative to the body otherwise.
  Vector3 position;
  Quaternion rotation;
  bool isTrigger = false;
  bool enabled = true;
  int layer = 0;  // 0..31
  PhysicMaterial material;
  std::uint64_t userData = 0;  // copied into hits and events
};

// Rotation locks about the world axes.
struct AxisLock {
  bool x = false, y = false, z = false;
  constexpr bool operator==(const AxisLock&) const = default;
};

struct BodyDef {
  Vector3 position;
  Quaternion rotation;
  float mass = 1.0f;  // kg
  bool kinematic = false;
  bool useGravity = true;
  float drag = 0.0f;          // 1/s: velocity scaled by 1 / (1 + drag * dt) each step
  float angularDrag = 0.05f;  // 1/s, the same rule for spin
  AxisLock freezeRotation;
  float maxAngularVelocity = 7.0f;  // rad/s
  Vector3 linearVelocity;           // m/s
  Vector3 angularVelocity;          // rad/s, world axes
  bool allowSleep = true;
  std::uint64_t userData = 0;
};

enum class ForceMode : std::uint8_t {
  Force,           // N, spread over the next step
  Acceleration,    // m/s^2, spread over the next step, mass ignored
  Impulse,         // N*s, at once
  VelocityChange,  // m/s, at once, mass ignored
};

// Whether a query reports trigger colliders.
enum class QueryTriggers : std::uint8_t { UseWorldSetting, Ignore, Collide };

struct QueryHit {
  Vector3 point;
  Vector3 normal;      // surface normal of the collider hit, facing the query
  float distance = 0;  // along the query direction
  ColliderId collider;
  BodyId body;  // none for a static collider
  bool isTrigger = false;
  std::uint64_t userData = 0;  // the collider's
};

inline constexpr int kMaxContactPoints = 8;

struct ContactPoint {
  Vector3 point;
  Vector3 normal;        // unit, pointing from collider B toward collider A
  float separation = 0;  // negative while the shapes overlap
};

// A touching pair of solid colliders, at least one on a dynamic body.
// A is the collider with the lower id.
struct ContactEvent {
  ColliderId colliderA, colliderB;
  BodyId bodyA, bodyB;
  std::uint64_t userDataA = 0, userDataB = 0;
  Vector3 relativeVelocity;  // velocity of A minus velocity of B when the step began
  int pointCount = 0;        // none in end events
  std::array<ContactPoint, kMaxContactPoints> points{};
};

// An overlap with a trigger; at least one of the two is on a body.
// When both are triggers, `trigger` is the one with the lower id.
struct TriggerEvent {
  ColliderId trigger, other;
  BodyId triggerBody, otherBody;
  std::uint64_t triggerUserData = 0, otherUserData = 0;
};

struct WorldDef {
  Vector3 gravity{0, -9.81f, 0};  // m/s^2
  float fixedTimeStep = 0.02f;    // s
  bool queriesHitTriggers = true;
};

}  // namespace engine
