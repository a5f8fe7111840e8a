#pragma once
// What game code uses of physics: the components, the contact report given
// to onCollision*, ray hits, and the world queries.
//
//   Physics physics(runtime());
//   if (auto hit = physics.raycast(eye, forward, 100, layerBit(13))) hit->collider->...

#include <optional>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigidbody.h"

namespace engine {

class PhysicsSystem;
class Runtime;

// One contact report, as seen from the receiving collider (`thisCollider`).
struct Collision {
  Ref<Collider> collider;      // the other collider
  Ref<Rigidbody> rigidbody;    // the other one's body, if it has one
  Ref<GameObject> gameObject;  // the other collider's object
  Ref<Collider> thisCollider;
  Vector3 relativeVelocity;  // m/s: this body's velocity minus the other's, as the step began
  int contactCount = 0;      // none in exit reports
  // Normals point from the other collider toward this one.
  std::array<ContactPoint, kMaxContactPoints> contacts{};
};

struct RaycastHit {
  Vector3 point;
  Vector3 normal;      // of the surface hit, facing the query
  float distance = 0;  // m along the query direction
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;    // the collider's body, if any
  Ref<GameObject> gameObject;  // the collider's object
};

class Physics {
 public:
  // Every layer but 2, which the scene set-up keeps for objects rays pass through.
  static constexpr LayerMask kDefaultRaycastLayers = kAllLayers & ~layerBit(2);

  explicit Physics(Runtime& runtime);

  std::optional<RaycastHit> raycast(Vector3 origin, Vector3 direction,
                                    float maxDistance = math::kInfinity,
                                    LayerMask mask = kDefaultRaycastLayers,
                                    QueryTriggers triggers = QueryTriggers::UseWorldSetting);
  // Nearest first.
  std::vector<RaycastHit> raycastAll(Vector3 origin, Vector3 direction,
                                     float maxDistance = math::kInfinity,
                                     LayerMask mask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::UseWorldSetting);
  std::optional<RaycastHit> linecast(Vector3 start, Vector3 end,
                                     LayerMask mask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::UseWorldSetting);
  std::optional<RaycastHit> sphereCast(Vector3 origin, float radius, Vector3 direction,
                                       float maxDistance = math::kInfinity,
                                       LayerMask mask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::UseWorldSetting);
  // point1, point2: centres of the capsule's end spheres.
  std::optional<RaycastHit> capsuleCast(Vector3 point1, Vector3 point2, float radius,
                                        Vector3 direction, float maxDistance = math::kInfinity,
                                        LayerMask mask = kDefaultRaycastLayers,
                                        QueryTriggers triggers = QueryTriggers::UseWorldSetting);
  bool checkCapsule(Vector3 point1, Vector3 point2, float radius,
                    LayerMask mask = kDefaultRaycastLayers,
                    QueryTriggers triggers = QueryTriggers::UseWorldSetting);
  // Each collider once.
  std::vector<Collider*> overlapSphere(Vector3 centre, float radius, LayerMask mask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::UseWorldSetting);

  // Lasts while both colliders exist, through deactivation.
  void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
  bool getIgnoreCollision(Collider& a, Collider& b);
  void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool getIgnoreLayerCollision(int layerA, int layerB);

  Vector3 gravity();
  void setGravity(Vector3 gravity);
  bool queriesHitTriggers();
  void setQueriesHitTriggers(bool hit);

 private:
  std::optional<RaycastHit> convert(const std::optional<QueryHit>& hit);
  PhysicsSystem& system_;
};

// Registers the physics component types, so scene files can name them.
void registerPhysicsTypes();

}  // namespace engine
