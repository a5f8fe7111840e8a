#pragma once
// A rigid-body world: bodies carry colliders, static colliders stand alone.
//
// Contacts and trigger overlaps are gathered after each step into event lists
// that stay valid until the next step; nothing is called back during a step.
// Queries see every change made so far, including colliders created or moved
// since the last step.
//
// Rules the game relies on:
// - A query never reports a collider that its shape (or a ray's origin) starts
//   inside; a zero-length direction, a non-positive distance or a non-finite
//   input gives no hit.
// - Collision exclusions between two colliders last until either is destroyed;
//   disabling and enabling a collider keeps them.
// - Every begin event is followed by an end event, also when a collider is
//   disabled or destroyed while touching (the end comes after the next step).
// - Explosion fall-off: a body whose centre of mass lies at distance d from the
//   explosion centre gets force * (1 - d / radius), applied at its centre of
//   mass, along the line from the centre moved down by the upward modifier
//   (so bodies level with a blast are thrown up too); nothing at or beyond the
//   radius; radius 0 means no fall-off.
// - Box edges are rounded by up to 4 cm in sweeps and in contacts with round
//   shapes; rays see sharp boxes.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/physics/physics_types.h"

namespace engine {

struct ContactEvents {
  std::span<const ContactEvent> begin, stay, end;
};
struct TriggerEvents {
  std::span<const TriggerEvent> begin, stay, end;
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(const WorldDef& def = {});
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // --- World -------------------------------------------------------------
  void setGravity(Vector3 gravity);
  Vector3 gravity() const;
  void setFixedTimeStep(float seconds);  // kept within 0.0001..1 s
  float fixedTimeStep() const;
  void setQueriesHitTriggers(bool hit);
  bool queriesHitTriggers() const;
  void setLayerCollision(int layerA, int layerB, bool collide);
  bool layersCollide(int layerA, int layerB) const;
  // With no body or collider left (a scene unloaded), starts the simulation
  // afresh with the same settings, so the next scene's contacts come in the
  // order they would in a new world. False, and nothing changes, otherwise.
  bool restartIfEmpty();
  // One fixed step, then the contact and trigger events of that step.
  void step();
  ContactEvents contactEvents() const;
  TriggerEvents triggerEvents() const;
  // Why the last create call returned a null id.
  const std::string& lastError() const;

  // --- Bodies ------------------------------------------------------------
  BodyId createBody(const BodyDef& def);
  // Its colliders stay in the world as static colliders where they are.
  void destroyBody(BodyId id);
  bool isValid(BodyId id) const;
  // A disabled body and its colliders are out of the simulation and queries.
  void setBodyEnabled(BodyId id, bool enabled);
  bool bodyEnabled(BodyId id) const;

  Vector3 bodyPosition(BodyId id) const;
  Quaternion bodyRotation(BodyId id) const;
  // Teleport: no velocity results from the jump.
  void setBodyPose(BodyId id, Vector3 position, Quaternion rotation);
  // Kinematic bodies reach the pose during the next step and push what is in
  // the way; dynamic bodies are teleported.
  void moveKinematic(BodyId id, Vector3 position, Quaternion rotation);
  Vector3 centreOfMass(BodyId id) const;  // world

  Vector3 linearVelocity(BodyId id) const;
  void setLinearVelocity(BodyId id, Vector3 velocity);
  Vector3 angularVelocity(BodyId id) const;
  void setAngularVelocity(BodyId id, Vector3 velocity);

  void setKinematic(BodyId id, bool kinematic);
  bool isKinematic(BodyId id) const;
  void setMass(BodyId id, float mass);
  float mass(BodyId id) const;
  void setUseGravity(BodyId id, bool use);
  bool useGravity(BodyId id) const;
  void setDrag(BodyId id, float drag);
  float drag(BodyId id) const;
  void setAngularDrag(BodyId id, float drag);
  float angularDrag(BodyId id) const;
  void setFreezeRotation(BodyId id, AxisLock lock);
  AxisLock freezeRotation(BodyId id) const;
  void setMaxAngularVelocity(BodyId id, float radiansPerSecond);
  float maxAngularVelocity(BodyId id) const;
  void setBodyUserData(BodyId id, std::uint64_t data);
  std::uint64_t bodyUserData(BodyId id) const;
  bool isSleeping(BodyId id) const;
  void wakeUp(BodyId id);

  // Forces do nothing to kinematic bodies.
  void addForce(BodyId id, Vector3 force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(BodyId id, Vector3 force, Vector3 worldPoint,
                          ForceMode mode = ForceMode::Force);
  void addTorque(BodyId id, Vector3 torque, ForceMode mode = ForceMode::Force);
  void addRelativeTorque(BodyId id, Vector3 localTorque, ForceMode mode = ForceMode::Force);
  void addExplosionForce(BodyId id, float force, Vector3 centre, float radius,
                         float upwardsModifier = 0, ForceMode mode = ForceMode::Force);

  // --- Colliders ---------------------------------------------------------
  // With a null body the collider is static. Meshes are static only.
  ColliderId createCollider(BodyId body, const ColliderDef& def);
  void destroyCollider(ColliderId id);
  bool isValid(ColliderId id) const;
  BodyId colliderBody(ColliderId id) const;
  // Moves a collider onto a body (null: makes it static) at the given pose, which is
  // relative to the new body or in the world. Exclusions and events carry on.
  bool attachCollider(ColliderId id, BodyId body, Vector3 position, Quaternion rotation);

  void setColliderEnabled(ColliderId id, bool enabled);
  bool colliderEnabled(ColliderId id) const;
  void setTrigger(ColliderId id, bool trigger);
  bool isTrigger(ColliderId id) const;
  void setColliderLayer(ColliderId id, int layer);
  int colliderLayer(ColliderId id) const;
  void setMaterial(ColliderId id, const PhysicMaterial& material);
  PhysicMaterial material(ColliderId id) const;
  // Resizing keeps the body's velocity; a body's mass centre follows.
  bool setShape(ColliderId id, const ShapeDef& shape);
  ShapeDef shape(ColliderId id) const;
  // World pose for static colliders, pose relative to the body otherwise.
  void setColliderPose(ColliderId id, Vector3 position, Quaternion rotation);
  void setColliderUserData(ColliderId id, std::uint64_t data);
  std::uint64_t colliderUserData(ColliderId id) const;
  Aabb colliderBounds(ColliderId id) const;  // world; empty when disabled

  void setIgnoreCollision(ColliderId a, ColliderId b, bool ignore = true);
  bool isIgnoringCollision(ColliderId a, ColliderId b) const;

  // --- Queries -----------------------------------------------------------
  std::optional<QueryHit> raycast(Vector3 origin, Vector3 direction,
                                  float maxDistance = math::kInfinity, LayerMask mask = kAllLayers,
                                  QueryTriggers triggers = QueryTriggers::UseWorldSetting) const;
  // Every collider the ray crosses, nearest first.
  std::vector<QueryHit> raycastAll(Vector3 origin, Vector3 direction,
                                   float maxDistance = math::kInfinity, LayerMask mask = kAllLayers,
                                   QueryTriggers triggers = QueryTriggers::UseWorldSetting) const;
  std::optional<QueryHit> linecast(Vector3 start, Vector3 end, LayerMask mask = kAllLayers,
                                   QueryTriggers triggers = QueryTriggers::UseWorldSetting) const;
  std::optional<QueryHit> sphereCast(Vector3 origin, float radius, Vector3 direction,
                                     float maxDistance = math::kInfinity,
                                     LayerMask mask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::UseWorldSetting) const;
  // point1, point2: centres of the capsule's end spheres.
  std::optional<QueryHit> capsuleCast(
      Vector3 point1, Vector3 point2, float radius, Vector3 direction,
      float maxDistance = math::kInfinity, LayerMask mask = kAllLayers,
      QueryTriggers triggers = QueryTriggers::UseWorldSetting) const;
  bool checkCapsule(Vector3 point1, Vector3 point2, float radius, LayerMask mask = kAllLayers,
                    QueryTriggers triggers = QueryTriggers::UseWorldSetting) const;
  // Each overlapping collider once, in id order.
  std::vector<ColliderId> overlapSphere(
      Vector3 centre, float radius, LayerMask mask = kAllLayers,
      QueryTriggers triggers = QueryTriggers::UseWorldSetting) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  friend struct PhysicsWorldAccess;
};

}  // namespace engine
