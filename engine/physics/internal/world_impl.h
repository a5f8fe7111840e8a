#pragma once
// Private to engine/physics: the Bullet side of PhysicsWorld.
//
// A body is one btRigidBody whose shape is a compound of its enabled solid
// colliders; its origin sits at the centre of mass. Static colliders and
// triggers are btCollisionObjects of their own (triggers on a body follow it),
// so a Bullet object is either a whole body or exactly one collider.

#ifndef KESTREL_ENGINE_INTERNALS
#error "private to the engine and its benchmarks: include engine/physics/physics_world.h"
#endif

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/internal/bullet_convert.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace physics_detail {

enum ObjectKind : int { kBodyObject = 1, kColliderObject = 2 };

// Solid pairs count as touching up to this gap, so resting contacts do not flicker.
inline constexpr float kContactOffset = 0.01f;  // m
// Below this sliding speed a contact uses the static friction.
inline constexpr float kStaticFrictionSpeed = 0.05f;  // m/s
// Longest query; "infinite" distances are cut to it.
inline constexpr float kMaxQueryDistance = 1.0e5f;  // m
inline constexpr float kMinShapeSize = 1.0e-4f;     // m

inline Vector3 finiteOr(Vector3 v, Vector3 fallback) { return v.isFinite() ? v : fallback; }
inline Quaternion finiteOr(Quaternion q) {
  return q.isFinite() ? q.normalized() : Quaternion::identity();
}
ShapeDef sanitizedShape(ShapeDef s);

class BoxShape final : public btBoxShape {
 public:
  explicit BoxShape(const btVector3& halfExtents) : btBoxShape(halfExtents) {}
  void resize(const btVector3& halfExtents) {
    setSafeMargin(halfExtents);
    const btScalar m = getMargin();
    m_implicitShapeDimensions = halfExtents - btVector3(m, m, m);
  }
};

class CapsuleShape final : public btCapsuleShape {
 public:
  CapsuleShape(int axis, btScalar radius, btScalar cylinderHeight) {
    m_upAxis = axis;
    resize(radius, cylinderHeight);
  }
  void resize(btScalar radius, btScalar cylinderHeight) {
    m_collisionMargin = radius;
    btVector3 d(radius, radius, radius);
    d[m_upAxis] = cylinderHeight * btScalar(0.5);
    m_implicitShapeDimensions = d;
  }
};

class SimulationWorld;

}  // namespace physics_detail

struct PhysicsWorld::Impl {
  struct ColliderRec {
    std::uint32_t generation = 1;
    bool alive = false;
    ShapeDef shape;
    Vector3 position;  // world pose (static) or pose relative to the body
    Quaternion rotation;
    bool trigger = false;
    bool enabled = true;
    int layer = 0;
    PhysicMaterial material;
    std::uint64_t userData = 0;
    std::uint32_t bodySlot = kNone;  // kNone: static
    std::unique_ptr<btCollisionShape> btShape;
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
    bool objectInWorld = false;
    int childIndex = -1;                 // in the body's compound
    std::vector<std::uint32_t> ignored;  // colliders it never touches
  };

  struct BodyRec {
    std::uint32_t generation = 1;
    bool alive = false;
    bool enabled = true;
    bool inWorld = false;
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::uint32_t> colliders;  // attached, in attachment order
    std::vector<std::uint32_t> children;   // compound child index -> collider slot
    float mass = 1;
    bool kinematic = false;
    bool useGravity = true;
    float drag = 0, angularDrag = 0.05f, maxAngularVelocity = 7;
    AxisLock freeze;
    bool allowSleep = true;
    std::uint64_t userData = 0;
    Vector3 com;  // centre of mass in the body frame
    btVector3 stepStartVelocity{0, 0, 0};
  };

  // One touching pair, keyed by (lower slot, higher slot, trigger bit).
  struct Touch {
    std::uint64_t key = 0;
    std::uint32_t slotA = 0, slotB = 0;
    bool trigger = false;
    int pointCount = 0;
    std::array<ContactPoint, kMaxContactPoints> points{};
  };

  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  explicit Impl(const WorldDef& def);
  ~Impl();
  // The Bullet objects below, made with the world's settings, and taken down.
  void createSimulation();
  void destroySimulation();

  // Lookup; null when the id is null or stale. An id of another world is a programmer error.
  ColliderRec* collider(ColliderId id);
  const ColliderRec* collider(ColliderId id) const;
  BodyRec* body(BodyId id);
  const BodyRec* body(BodyId id) const;
  ColliderId colliderId(std::uint32_t slot) const;
  BodyId bodyId(std::uint32_t slot) const;

  // The collider behind a Bullet object (and compound child index), or kNone.
  std::uint32_t colliderSlotAt(const btCollisionObject* object, int childIndex) const;
  std::uint32_t colliderSlotOf(const btCollisionObject* object, const btCollisionShape* shape,
                               int childIndex) const;

  // Whether two colliders may generate contacts or trigger overlaps.
  bool pairAllowed(std::uint32_t a, std::uint32_t b) const;
  bool objectsMayCollide(const btCollisionObject* a, const btCollisionObject* b) const;
  bool isDynamicBody(std::uint32_t bodySlot) const;

  // Representation upkeep.
  bool makeShape(ColliderRec& c, std::string& error);
  btTransform shapeLocalTransform(const ColliderRec& c) const;  // pose * centre
  btTransform bodyPose(const BodyRec& b) const;                 // without the mass offset
  btTransform colliderWorldTransform(const ColliderRec& c) const;
  void rebuildBody(std::uint32_t bodySlot);
  void refreshMass(std::uint32_t bodySlot);
  void setRigidTransform(BodyRec& b, const btTransform& pose, bool teleport);
  void syncAttachedTriggers(const BodyRec& b);
  void addBodyToWorld(std::uint32_t bodySlot);
  void removeBodyFromWorld(std::uint32_t bodySlot);
  void syncColliderObject(std::uint32_t slot);  // own object in or out of the world
  void removeColliderObject(ColliderRec& c);
  void refilter(std::uint32_t colliderSlot);  // drops cached pairs of its Bullet object
  void wakeAround(const btVector3& aabbMin, const btVector3& aabbMax);
  void wakeAroundCollider(const ColliderRec& c);
  void applyBodyFlags(BodyRec& b);
  btVector3 bodyGravity(const BodyRec& b) const;
  bool colliderSimulated(const ColliderRec& c) const;

  // Step internals.
  void applyDragAndLimits(btRigidBody& rb, btScalar dt);
  void updateContactMaterials();
  void gatherEvents();
  void dropTouches(std::uint32_t slot);  // ends the pairs of a collider that leaves
  ContactEvent makeContactEvent(const Touch& t) const;
  TriggerEvent makeTriggerEvent(const Touch& t) const;

  // Query filter: object-level test for a mask and the trigger choice.
  bool queryAccepts(const btCollisionObject* object, LayerMask mask, bool hitTriggers) const;
  bool queryAcceptsSlot(std::uint32_t slot, LayerMask mask, bool hitTriggers) const;
  bool resolveTriggers(QueryTriggers q) const {
    return q == QueryTriggers::UseWorldSetting ? queriesHitTriggers : q == QueryTriggers::Collide;
  }
  QueryHit makeHit(std::uint32_t slot) const;
  // Colliders that `shape` at `pose` overlaps; sorted slots.
  std::vector<std::uint32_t> overlapping(const btConvexShape& shape, const btTransform& pose,
                                         LayerMask mask, bool hitTriggers, bool stopAtFirst);
  std::optional<QueryHit> sweep(const btConvexShape& shape, const btTransform& start,
                                Vector3 direction, float maxDistance, LayerMask mask,
                                bool hitTriggers);

  // Bullet objects, in construction order.
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<physics_detail::SimulationWorld> world;
  std::unique_ptr<btOverlapFilterCallback> filter;

  std::vector<ColliderRec> colliders;
  std::vector<BodyRec> bodies;
  std::vector<std::uint32_t> freeColliders, freeBodies;

  const std::uint32_t worldId;  // stamped into every handle this world gives out
  Vector3 gravity;
  float fixedTimeStep = 0.02f;
  bool queriesHitTriggers = true;
  std::array<LayerMask, kLayerCount> layerMatrix{};
  std::string lastError;

  std::vector<Touch> touches;  // the pairs touching after the last step, sorted
  std::vector<ContactEvent> contactBegin, contactStay, contactEnd;
  std::vector<TriggerEvent> triggerBegin, triggerStay, triggerEnd;
  std::vector<ContactEvent> pendingContactEnd;  // pairs ended between steps
  std::vector<TriggerEvent> pendingTriggerEnd;
};

namespace physics_detail {

// Adds the engine's own drag, spin limit and material rules to Bullet's step.
class SimulationWorld final : public btDiscreteDynamicsWorld {
 public:
  SimulationWorld(PhysicsWorld::Impl& owner, btDispatcher* dispatcher,
                  btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                  btCollisionConfiguration* config)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), owner_(owner) {}

 protected:
  void solveConstraints(btContactSolverInfo& info) override {
    owner_.updateContactMaterials();
    btDiscreteDynamicsWorld::solveConstraints(info);
  }
  void integrateTransforms(btScalar dt) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* rb = m_nonStaticRigidBodies[i];
      if (rb->isActive() && !rb->isStaticOrKinematicObject()) owner_.applyDragAndLimits(*rb, dt);
    }
    btDiscreteDynamicsWorld::integrateTransforms(dt);
  }

 private:
  PhysicsWorld::Impl& owner_;
};

}  // namespace physics_detail

// Reaches the Bullet world for the benchmark's raw baseline.
struct PhysicsWorldAccess {
  static PhysicsWorld::Impl& impl(const PhysicsWorld& w) { return *w.impl_; }
};

}  // namespace engine
