#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <fmt/format.h>
#include <algorithm>

#include "engine/physics/world_impl.h"

namespace engine {

using physics_detail::kMinShapeSize;
using Impl = PhysicsWorld::Impl;

// --- Shape definitions -------------------------------------------------------

ShapeDef ShapeDef::box(Vector3 size, Vector3 centre) {
  ShapeDef s;
  s.type = ShapeType::Box;
  s.size = size;
  s.centre = centre;
  return s;
}

ShapeDef ShapeDef::sphere(float radius, Vector3 centre) {
  ShapeDef s;
  s.type = ShapeType::Sphere;
  s.radius = radius;
  s.centre = centre;
  return s;
}

ShapeDef ShapeDef::capsule(float radius, float height, Vector3 centre, Axis axis) {
  ShapeDef s;
  s.type = ShapeType::Capsule;
  s.radius = radius;
  s.height = height;
  s.centre = centre;
  s.axis = axis;
  return s;
}

ShapeDef ShapeDef::triangleMesh(std::shared_ptr<const TriangleMesh> mesh) {
  ShapeDef s;
  s.type = ShapeType::Mesh;
  s.mesh = std::move(mesh);
  return s;
}

namespace {

float sizeOr(float v, float fallback) {
  return std::max(std::fabs(math::finiteOr(v, fallback)), kMinShapeSize);
}

Vector3 finiteOr(Vector3 v, Vector3 fallback) { return v.isFinite() ? v : fallback; }
Quaternion finiteOr(Quaternion q) { return q.isFinite() ? q.normalized() : Quaternion::identity(); }

// Negative and non-finite sizes are mended rather than refused: the shape
// still exists, just at its smallest or default size.
ShapeDef sanitized(ShapeDef s) {
  s.centre = finiteOr(s.centre, Vector3::zero());
  s.size = {sizeOr(s.size.x, 1), sizeOr(s.size.y, 1), sizeOr(s.size.z, 1)};
  s.radius = sizeOr(s.radius, 0.5f);
  s.height = std::max(sizeOr(s.height, 2), 2 * s.radius);
  return s;
}

float shapeVolume(const ShapeDef& s) {
  constexpr float k = 4.0f / 3.0f * math::kPi;
  switch (s.type) {
    case ShapeType::Box:
      return s.size.x * s.size.y * s.size.z;
    case ShapeType::Sphere:
      return k * s.radius * s.radius * s.radius;
    case ShapeType::Capsule:
      return math::kPi * s.radius * s.radius * (s.height - 2 * s.radius) +
             k * s.radius * s.radius * s.radius;
    case ShapeType::Mesh:
      return 0;
  }
  return 0;
}

int bulletAxis(Axis a) { return a == Axis::X ? 0 : (a == Axis::Y ? 1 : 2); }

// Compound children carry their collider in the shape's user fields, so the
// narrow phase can ask the owning world whether two children may touch.
bool childPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
  auto* wa = static_cast<Impl*>(a->getUserPointer());
  auto* wb = static_cast<Impl*>(b->getUserPointer());
  if (wa == nullptr || wa != wb) return true;
  return wa->pairAllowed(static_cast<std::uint32_t>(a->getUserIndex()),
                         static_cast<std::uint32_t>(b->getUserIndex()));
}

class PairFilter final : public btOverlapFilterCallback {
 public:
  explicit PairFilter(const Impl& w) : w_(w) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return w_.objectsMayCollide(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                static_cast<const btCollisionObject*>(p1->m_clientObject));
  }

 private:
  const Impl& w_;
};

class WakeCallback final : public btBroadphaseAabbCallback {
 public:
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex2() == physics_detail::kBodyObject) o->activate();
    return true;
  }
};

}  // namespace

// --- Impl: construction and lookup --------------------------------------------

Impl::Impl(const WorldDef& def) {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<physics_detail::SimulationWorld>(
      *this, dispatcher.get(), broadphase.get(), solver.get(), config.get());
  // Static objects never move by themselves; the ones we move update their own box.
  world->setForceUpdateAllAabbs(false);
  filter = std::make_unique<PairFilter>(*this);
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
  // Process-wide hooks of Bullet; they only act on shapes tagged with a world.
  gCompoundChildShapePairCallback = &childPairAllowed;
  gCompoundCompoundChildShapePairCallback = &childPairAllowed;
  layerMatrix.fill(kAllLayers);
  gravity = finiteOr(def.gravity, Vector3{0, -9.81f, 0});
  world->setGravity(bt::toBt(gravity));
  fixedTimeStep = math::clamp(math::finiteOr(def.fixedTimeStep, 0.02f), 1e-4f, 1.0f);
  queriesHitTriggers = def.queriesHitTriggers;
}

Impl::~Impl() {
  for (auto& b : bodies)
    if (b.inWorld) world->removeRigidBody(b.rb.get());
  for (auto& c : colliders)
    if (c.objectInWorld) world->removeCollisionObject(c.object.get());
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(nullptr);
}

Impl::ColliderRec* Impl::collider(ColliderId id) {
  if (id.index1 == 0 || id.index1 > colliders.size()) return nullptr;
  ColliderRec& c = colliders[id.index1 - 1];
  return c.alive && c.generation == id.generation ? &c : nullptr;
}
const Impl::ColliderRec* Impl::collider(ColliderId id) const {
  return const_cast<Impl*>(this)->collider(id);
}
Impl::BodyRec* Impl::body(BodyId id) {
  if (id.index1 == 0 || id.index1 > bodies.size()) return nullptr;
  BodyRec& b = bodies[id.index1 - 1];
  return b.alive && b.generation == id.generation ? &b : nullptr;
}
const Impl::BodyRec* Impl::body(BodyId id) const { return const_cast<Impl*>(this)->body(id); }

ColliderId Impl::colliderId(std::uint32_t slot) const {
  if (slot >= colliders.size()) return {};
  return {slot + 1, colliders[slot].generation};
}
BodyId Impl::bodyId(std::uint32_t slot) const {
  if (slot >= bodies.size()) return {};
  return {slot + 1, bodies[slot].generation};
}

std::uint32_t Impl::colliderSlotAt(const btCollisionObject* o, int childIndex) const {
  const int kind = o->getUserIndex2();
  const auto slot = static_cast<std::uint32_t>(o->getUserIndex());
  if (kind == physics_detail::kColliderObject) return slot;
  if (kind != physics_detail::kBodyObject) return kNone;
  const auto& children = bodies[slot].children;
  if (childIndex < 0 || childIndex >= static_cast<int>(children.size())) return kNone;
  return children[static_cast<std::size_t>(childIndex)];
}

std::uint32_t Impl::colliderSlotOf(const btCollisionObject* o, const btCollisionShape* shape,
                                   int childIndex) const {
  if (shape != nullptr && shape->getUserPointer() == this)
    return static_cast<std::uint32_t>(shape->getUserIndex());
  return colliderSlotAt(o, childIndex);
}

bool Impl::isDynamicBody(std::uint32_t bodySlot) const {
  return bodySlot != kNone && !bodies[bodySlot].kinematic;
}

bool Impl::pairAllowed(std::uint32_t a, std::uint32_t b) const {
  if (a >= colliders.size() || b >= colliders.size() || a == b) return false;
  const ColliderRec& ca = colliders[a];
  const ColliderRec& cb = colliders[b];
  if (ca.bodySlot == cb.bodySlot && ca.bodySlot != kNone) return false;
  if (ca.trigger || cb.trigger) {
    if (ca.bodySlot == kNone && cb.bodySlot == kNone) return false;
  } else if (!isDynamicBody(ca.bodySlot) && !isDynamicBody(cb.bodySlot)) {
    return false;
  }
  if ((layerMatrix[static_cast<std::size_t>(ca.layer)] & layerBit(cb.layer)) == 0) return false;
  const auto& shorter = ca.ignored.size() <= cb.ignored.size() ? ca.ignored : cb.ignored;
  const std::uint32_t other = &shorter == &ca.ignored ? b : a;
  return std::find(shorter.begin(), shorter.end(), other) == shorter.end();
}

bool Impl::objectsMayCollide(const btCollisionObject* a, const btCollisionObject* b) const {
  if (a->getUserPointer() != this || b->getUserPointer() != this) return true;
  auto slotsOf = [this](const btCollisionObject* o,
                        std::uint32_t& single) -> std::pair<const std::uint32_t*, std::size_t> {
    const auto slot = static_cast<std::uint32_t>(o->getUserIndex());
    if (o->getUserIndex2() == physics_detail::kBodyObject) {
      const auto& ch = bodies[slot].children;
      return {ch.data(), ch.size()};
    }
    single = slot;
    return {&single, 1};
  };
  std::uint32_t sa = 0, sb = 0;
  const auto [pa, na] = slotsOf(a, sa);
  const auto [pb, nb] = slotsOf(b, sb);
  for (std::size_t i = 0; i < na; ++i)
    for (std::size_t j = 0; j < nb; ++j)
      if (pairAllowed(pa[i], pb[j])) return true;
  return false;
}

// --- Impl: representation upkeep ---------------------------------------------

bool Impl::makeShape(ColliderRec& c, std::string& error) {
  const ShapeDef& s = c.shape;
  c.meshData.reset();
  switch (s.type) {
    case ShapeType::Box:
      c.btShape = std::make_unique<physics_detail::BoxShape>(bt::toBt(s.size * 0.5f));
      break;
    case ShapeType::Sphere:
      c.btShape = std::make_unique<btSphereShape>(s.radius);
      break;
    case ShapeType::Capsule:
      c.btShape = std::make_unique<physics_detail::CapsuleShape>(bulletAxis(s.axis), s.radius,
                                                                 s.height - 2 * s.radius);
      break;
    case ShapeType::Mesh: {
      const TriangleMesh* m = s.mesh.get();
      if (m == nullptr || m->indices.empty() || m->indices.size() % 3 != 0) {
        error = "mesh collider needs a mesh with whole triangles";
        return false;
      }
      for (std::size_t i = 0; i < m->indices.size(); ++i) {
        if (m->indices[i] >= m->vertices.size()) {
          error = fmt::format("mesh collider index {} (value {}) is past the {} vertices", i,
                              m->indices[i], m->vertices.size());
          return false;
        }
      }
      for (std::size_t i = 0; i < m->vertices.size(); ++i) {
        if (!m->vertices[i].isFinite()) {
          error = fmt::format("mesh collider vertex {} is not finite", i);
          return false;
        }
      }
      static_assert(sizeof(Vector3) == 3 * sizeof(float));
      btIndexedMesh part;
      part.m_numTriangles = static_cast<int>(m->indices.size() / 3);
      part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m->indices.data());
      part.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
      part.m_numVertices = static_cast<int>(m->vertices.size());
      part.m_vertexBase = reinterpret_cast<const unsigned char*>(m->vertices.data());
      part.m_vertexStride = sizeof(Vector3);
      part.m_indexType = PHY_INTEGER;
      part.m_vertexType = PHY_FLOAT;
      c.meshData = std::make_unique<btTriangleIndexVertexArray>();
      c.meshData->addIndexedMesh(part, PHY_INTEGER);
      c.btShape = std::make_unique<btBvhTriangleMeshShape>(c.meshData.get(), true);
      break;
    }
  }
  return true;
}

btTransform Impl::shapeLocalTransform(const ColliderRec& c) const {
  return bt::toBt(c.position, c.rotation) * bt::translation(c.shape.centre);
}

btTransform Impl::bodyPose(const BodyRec& b) const {
  return b.rb->getWorldTransform() * bt::translation(-b.com);
}

btTransform Impl::colliderWorldTransform(const ColliderRec& c) const {
  if (c.bodySlot == kNone) return shapeLocalTransform(c);
  return bodyPose(bodies[c.bodySlot]) * shapeLocalTransform(c);
}

bool Impl::colliderSimulated(const ColliderRec& c) const {
  if (!c.alive || !c.enabled) return false;
  return c.bodySlot == kNone || bodies[c.bodySlot].enabled;
}

btVector3 Impl::bodyGravity(const BodyRec& b) const {
  return b.useGravity ? bt::toBt(gravity) : btVector3(0, 0, 0);
}

void Impl::setRigidTransform(BodyRec& b, const btTransform& pose, bool teleport) {
  const btTransform t = pose * bt::translation(b.com);
  if (teleport) {
    b.rb->setCenterOfMassTransform(t);
  } else {
    b.rb->setWorldTransform(t);
  }
  if (b.inWorld) world->updateSingleAabb(b.rb.get());
  syncAttachedTriggers(b);
}

void Impl::syncAttachedTriggers(const BodyRec& b) {
  for (std::uint32_t cs : b.colliders) {
    ColliderRec& c = colliders[cs];
    if (!c.object) continue;
    c.object->setWorldTransform(colliderWorldTransform(c));
    if (c.objectInWorld) world->updateSingleAabb(c.object.get());
  }
}

void Impl::refreshMass(std::uint32_t bodySlot) {
  BodyRec& b = bodies[bodySlot];
  const btTransform pose = bodyPose(b);

  float totalVolume = 0;
  btVector3 weighted(0, 0, 0);
  for (std::uint32_t cs : b.children) {
    const ColliderRec& c = colliders[cs];
    const float v = shapeVolume(c.shape);
    totalVolume += v;
    weighted += shapeLocalTransform(c).getOrigin() * v;
  }
  const btVector3 com = totalVolume > 0 ? weighted / totalVolume : btVector3(0, 0, 0);

  // Inertia about the centre of mass: each child's own, turned into the body
  // frame, plus its offset (parallel axes). Products of inertia are dropped.
  btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (std::uint32_t cs : b.children) {
    const ColliderRec& c = colliders[cs];
    const btTransform local = shapeLocalTransform(c);
    const float m = b.mass * shapeVolume(c.shape) / totalVolume;
    btVector3 own;
    c.btShape->calculateLocalInertia(m, own);
    const btMatrix3x3& r = local.getBasis();
    btMatrix3x3 diag(own.x(), 0, 0, 0, own.y(), 0, 0, 0, own.z());
    const btMatrix3x3 turned = r * diag * r.transpose();
    const btVector3 d = local.getOrigin() - com;
    const float dd = d.dot(d);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        inertia[i][j] += turned[i][j] + m * ((i == j ? dd : 0) - d[i] * d[j]);
  }
  btVector3 diagonal(inertia[0][0], inertia[1][1], inertia[2][2]);
  if (b.children.empty()) diagonal = btVector3(1, 1, 1) * (0.1f * b.mass);

  b.com = bt::fromBt(com);
  for (std::size_t i = 0; i < b.children.size(); ++i) {
    b.compound->updateChildTransform(
        static_cast<int>(i),
        bt::translation(-b.com) * shapeLocalTransform(colliders[b.children[i]]), false);
  }
  b.compound->recalculateLocalAabb();

  if (b.kinematic) {
    b.rb->setMassProps(0, btVector3(0, 0, 0));
  } else {
    b.rb->setMassProps(b.mass, diagonal);
  }
  // Bullet marks mass-0 bodies static; ours are kinematic instead.
  int flags = b.rb->getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b.rb->setCollisionFlags(flags);
  b.rb->updateInertiaTensor();
  b.rb->setGravity(bodyGravity(b));
  b.rb->setAngularFactor(
      btVector3(b.freeze.x ? 0.f : 1.f, b.freeze.y ? 0.f : 1.f, b.freeze.z ? 0.f : 1.f));
  if (b.kinematic || !b.allowSleep) {
    b.rb->forceActivationState(DISABLE_DEACTIVATION);
  } else if (b.rb->getActivationState() == DISABLE_DEACTIVATION) {
    b.rb->forceActivationState(ACTIVE_TAG);
  }
  setRigidTransform(b, pose, true);
}

void Impl::addBodyToWorld(std::uint32_t bodySlot) {
  BodyRec& b = bodies[bodySlot];
  if (b.inWorld) return;
  LayerMask group = 0;
  for (std::uint32_t cs : b.children) group |= layerBit(colliders[cs].layer);
  world->addRigidBody(b.rb.get(), static_cast<int>(group), -1);
  b.inWorld = true;
  if (!b.kinematic) b.rb->activate(true);
  for (std::uint32_t cs : b.colliders) syncColliderObject(cs);
}

void Impl::removeBodyFromWorld(std::uint32_t bodySlot) {
  BodyRec& b = bodies[bodySlot];
  if (!b.inWorld) return;
  btVector3 lo, hi;
  b.rb->getAabb(lo, hi);
  world->removeRigidBody(b.rb.get());
  b.inWorld = false;
  for (std::uint32_t cs : b.colliders) removeColliderObject(colliders[cs]);
  wakeAround(lo, hi);
}

void Impl::rebuildBody(std::uint32_t bodySlot) {
  BodyRec& b = bodies[bodySlot];
  removeBodyFromWorld(bodySlot);
  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.colliders.size()));
  b.children.clear();
  for (std::uint32_t cs : b.colliders) {
    ColliderRec& c = colliders[cs];
    c.childIndex = -1;
    if (c.trigger || !c.enabled) continue;
    c.childIndex = static_cast<int>(b.children.size());
    b.children.push_back(cs);
    compound->addChildShape(shapeLocalTransform(c), c.btShape.get());
  }
  b.rb->setCollisionShape(compound.get());
  b.compound = std::move(compound);
  refreshMass(bodySlot);
  if (b.enabled) {
    addBodyToWorld(bodySlot);  // brings its triggers along
  } else {
    for (std::uint32_t cs : b.colliders) syncColliderObject(cs);
  }
}

void Impl::removeColliderObject(ColliderRec& c) {
  if (!c.objectInWorld) return;
  world->removeCollisionObject(c.object.get());
  c.objectInWorld = false;
}

void Impl::syncColliderObject(std::uint32_t slot) {
  ColliderRec& c = colliders[slot];
  const bool attached = c.bodySlot != kNone;
  removeColliderObject(c);
  if (!c.alive || (attached && !c.trigger)) {
    c.object.reset();
    return;
  }
  if (!c.object) {
    c.object = std::make_unique<btCollisionObject>();
    c.object->setUserPointer(this);
    c.object->setUserIndex(static_cast<int>(slot));
    c.object->setUserIndex2(physics_detail::kColliderObject);
  }
  c.object->setCollisionShape(c.btShape.get());
  int flags =
      attached ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  c.object->setCollisionFlags(flags);
  c.object->setWorldTransform(colliderWorldTransform(c));
  if (!colliderSimulated(c)) return;
  world->addCollisionObject(c.object.get(), static_cast<int>(layerBit(c.layer)), -1);
  c.objectInWorld = true;
  // A static object sleeps: it is only looked at when something active meets it.
  c.object->forceActivationState(attached ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
}

void Impl::refilter(std::uint32_t slot) {
  ColliderRec& c = colliders[slot];
  if (c.bodySlot != kNone && !c.trigger) {
    if (bodies[c.bodySlot].inWorld) {
      removeBodyFromWorld(c.bodySlot);
      addBodyToWorld(c.bodySlot);
    }
  } else {
    syncColliderObject(slot);
  }
}

void Impl::wakeAround(const btVector3& lo, const btVector3& hi) {
  const btVector3 pad(0.05f, 0.05f, 0.05f);
  WakeCallback wake;
  broadphase->aabbTest(lo - pad, hi + pad, wake);
}

void Impl::wakeAroundCollider(const ColliderRec& c) {
  if (!colliderSimulated(c)) return;
  btVector3 lo, hi;
  c.btShape->getAabb(colliderWorldTransform(c), lo, hi);
  wakeAround(lo, hi);
}

// --- PhysicsWorld: world ------------------------------------------------------

PhysicsWorld::PhysicsWorld(const WorldDef& def) : impl_(std::make_unique<Impl>(def)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::setGravity(Vector3 g) {
  if (!g.isFinite()) return;
  impl_->gravity = g;
  impl_->world->setGravity(bt::toBt(g));
  for (auto& b : impl_->bodies) {
    if (!b.alive) continue;
    b.rb->setGravity(impl_->bodyGravity(b));
    if (!b.kinematic) b.rb->activate();
  }
}
Vector3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setFixedTimeStep(float seconds) {
  if (std::isfinite(seconds)) impl_->fixedTimeStep = math::clamp(seconds, 1e-4f, 1.0f);
}
float PhysicsWorld::fixedTimeStep() const { return impl_->fixedTimeStep; }
void PhysicsWorld::setQueriesHitTriggers(bool hit) { impl_->queriesHitTriggers = hit; }
bool PhysicsWorld::queriesHitTriggers() const { return impl_->queriesHitTriggers; }

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (layerBit(a) == 0 || layerBit(b) == 0) return;
  auto& m = impl_->layerMatrix;
  const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
  const bool was = (m[ua] & layerBit(b)) != 0;
  if (was == collide) return;
  if (collide) {
    m[ua] |= layerBit(b);
    m[ub] |= layerBit(a);
  } else {
    m[ua] &= ~layerBit(b);
    m[ub] &= ~layerBit(a);
  }
  for (std::uint32_t s = 0; s < impl_->colliders.size(); ++s) {
    const auto& c = impl_->colliders[s];
    if (c.alive && (c.layer == a || c.layer == b)) impl_->refilter(s);
  }
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  if (layerBit(a) == 0 || layerBit(b) == 0) return false;
  return (impl_->layerMatrix[static_cast<std::size_t>(a)] & layerBit(b)) != 0;
}

const std::string& PhysicsWorld::lastError() const { return impl_->lastError; }

// --- PhysicsWorld: bodies -----------------------------------------------------

BodyId PhysicsWorld::createBody(const BodyDef& def) {
  Impl& w = *impl_;
  std::uint32_t slot;
  if (!w.freeBodies.empty()) {
    slot = w.freeBodies.back();
    w.freeBodies.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(w.bodies.size());
    w.bodies.emplace_back();
  }
  Impl::BodyRec& b = w.bodies[slot];
  b.alive = true;
  b.enabled = true;
  b.mass = math::clamp(std::fabs(math::finiteOr(def.mass, 1)), 1e-4f, 1e9f);
  b.kinematic = def.kinematic;
  b.useGravity = def.useGravity;
  b.drag = std::max(math::finiteOr(def.drag, 0), 0.0f);
  b.angularDrag = std::max(math::finiteOr(def.angularDrag, 0.05f), 0.0f);
  b.maxAngularVelocity = std::max(math::finiteOr(def.maxAngularVelocity, 7), 0.0f);
  b.freeze = def.freezeRotation;
  b.allowSleep = def.allowSleep;
  b.userData = def.userData;
  b.com = Vector3::zero();
  b.colliders.clear();
  b.children.clear();
  b.compound = std::make_unique<btCompoundShape>(true, 0);
  btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.compound.get(),
                                                btVector3(1, 1, 1) * (0.1f * b.mass));
  info.m_linearDamping = 0;
  info.m_angularDamping = 0;
  b.rb = std::make_unique<btRigidBody>(info);
  b.rb->setUserPointer(impl_.get());
  b.rb->setUserIndex(static_cast<int>(slot));
  b.rb->setUserIndex2(physics_detail::kBodyObject);
  b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  b.rb->setCenterOfMassTransform(
      bt::toBt(finiteOr(def.position, Vector3::zero()), finiteOr(def.rotation)));
  w.refreshMass(slot);
  if (!b.kinematic) {
    b.rb->setLinearVelocity(bt::toBt(finiteOr(def.linearVelocity, Vector3::zero())));
    b.rb->setAngularVelocity(bt::toBt(finiteOr(def.angularVelocity, Vector3::zero())) *
                             b.rb->getAngularFactor());
  }
  w.addBodyToWorld(slot);
  return w.bodyId(slot);
}

void PhysicsWorld::destroyBody(BodyId id) {
  Impl& w = *impl_;
  Impl::BodyRec* b = w.body(id);
  if (b == nullptr) return;
  const std::uint32_t slot = id.index1 - 1;
  const btTransform pose = w.bodyPose(*b);
  w.removeBodyFromWorld(slot);
  const std::vector<std::uint32_t> former = std::move(b->colliders);
  b->colliders.clear();
  b->children.clear();
  for (std::uint32_t cs : former) {
    Impl::ColliderRec& c = w.colliders[cs];
    const btTransform placed = pose * bt::toBt(c.position, c.rotation);
    c.position = bt::fromBt(placed.getOrigin());
    c.rotation = bt::fromBt(placed.getRotation());
    c.bodySlot = Impl::kNone;
    c.childIndex = -1;
  }
  b->rb.reset();
  b->compound.reset();
  b->alive = false;
  ++b->generation;
  w.freeBodies.push_back(slot);
  for (std::uint32_t cs : former) w.syncColliderObject(cs);
}

bool PhysicsWorld::isValid(BodyId id) const { return impl_->body(id) != nullptr; }

void PhysicsWorld::setBodyEnabled(BodyId id, bool enabled) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || b->enabled == enabled) return;
  const std::uint32_t slot = id.index1 - 1;
  if (!enabled)
    for (std::uint32_t cs : b->colliders) impl_->dropTouches(cs);
  b->enabled = enabled;
  if (enabled) {
    impl_->addBodyToWorld(slot);
  } else {
    impl_->removeBodyFromWorld(slot);
  }
}
bool PhysicsWorld::bodyEnabled(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b != nullptr && b->enabled;
}

Vector3 PhysicsWorld::bodyPosition(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b ? bt::fromBt(impl_->bodyPose(*b).getOrigin()) : Vector3::zero();
}
Quaternion PhysicsWorld::bodyRotation(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b ? bt::fromBt(b->rb->getWorldTransform().getRotation()) : Quaternion::identity();
}

void PhysicsWorld::setBodyPose(BodyId id, Vector3 position, Quaternion rotation) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || !position.isFinite() || !rotation.isFinite()) return;
  impl_->setRigidTransform(*b, bt::toBt(position, rotation), true);
  if (!b->kinematic) b->rb->activate(true);
}

void PhysicsWorld::moveKinematic(BodyId id, Vector3 position, Quaternion rotation) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || !position.isFinite() || !rotation.isFinite()) return;
  impl_->setRigidTransform(*b, bt::toBt(position, rotation), !b->kinematic);
  b->rb->activate(true);
}

Vector3 PhysicsWorld::centreOfMass(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b ? bt::fromBt(b->rb->getWorldTransform().getOrigin()) : Vector3::zero();
}

Vector3 PhysicsWorld::linearVelocity(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b ? bt::fromBt(b->rb->getLinearVelocity()) : Vector3::zero();
}
void PhysicsWorld::setLinearVelocity(BodyId id, Vector3 v) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || b->kinematic || !v.isFinite()) return;
  b->rb->setLinearVelocity(bt::toBt(v));
  b->rb->activate(true);
}

Vector3 PhysicsWorld::angularVelocity(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b ? bt::fromBt(b->rb->getAngularVelocity()) : Vector3::zero();
}
void PhysicsWorld::setAngularVelocity(BodyId id, Vector3 v) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || b->kinematic || !v.isFinite()) return;
  btVector3 w = bt::toBt(v) * b->rb->getAngularFactor();
  const btScalar len = w.length();
  if (len > b->maxAngularVelocity) w *= b->maxAngularVelocity / len;
  b->rb->setAngularVelocity(w);
  b->rb->activate(true);
}

void PhysicsWorld::setKinematic(BodyId id, bool kinematic) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || b->kinematic == kinematic) return;
  const std::uint32_t slot = id.index1 - 1;
  const bool inWorld = b->inWorld;
  impl_->removeBodyFromWorld(slot);
  b->kinematic = kinematic;
  if (kinematic) {
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
  }
  impl_->refreshMass(slot);
  if (inWorld) impl_->addBodyToWorld(slot);
}
bool PhysicsWorld::isKinematic(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b != nullptr && b->kinematic;
}

void PhysicsWorld::setMass(BodyId id, float m) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || !std::isfinite(m)) return;
  b->mass = math::clamp(std::fabs(m), 1e-4f, 1e9f);
  impl_->refreshMass(id.index1 - 1);
}
float PhysicsWorld::mass(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b ? b->mass : 0.0f;
}

void PhysicsWorld::setUseGravity(BodyId id, bool use) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr) return;
  b->useGravity = use;
  b->rb->setGravity(impl_->bodyGravity(*b));
  if (!b->kinematic) b->rb->activate(true);
}
bool PhysicsWorld::useGravity(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b != nullptr && b->useGravity;
}

void PhysicsWorld::setDrag(BodyId id, float d) {
  if (Impl::BodyRec* b = impl_->body(id)) b->drag = std::max(math::finiteOr(d, 0), 0.0f);
}
float PhysicsWorld::drag(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b ? b->drag : 0.0f;
}
void PhysicsWorld::setAngularDrag(BodyId id, float d) {
  if (Impl::BodyRec* b = impl_->body(id)) b->angularDrag = std::max(math::finiteOr(d, 0), 0.0f);
}
float PhysicsWorld::angularDrag(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b ? b->angularDrag : 0.0f;
}

void PhysicsWorld::setFreezeRotation(BodyId id, AxisLock lock) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr) return;
  b->freeze = lock;
  const btVector3 factor(lock.x ? 0.f : 1.f, lock.y ? 0.f : 1.f, lock.z ? 0.f : 1.f);
  b->rb->setAngularFactor(factor);
  b->rb->setAngularVelocity(b->rb->getAngularVelocity() * factor);
}
AxisLock PhysicsWorld::freezeRotation(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b ? b->freeze : AxisLock{};
}

void PhysicsWorld::setMaxAngularVelocity(BodyId id, float v) {
  if (Impl::BodyRec* b = impl_->body(id))
    b->maxAngularVelocity = std::max(math::finiteOr(v, 7), 0.0f);
}
float PhysicsWorld::maxAngularVelocity(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b ? b->maxAngularVelocity : 0.0f;
}

void PhysicsWorld::setBodyUserData(BodyId id, std::uint64_t data) {
  if (Impl::BodyRec* b = impl_->body(id)) b->userData = data;
}
std::uint64_t PhysicsWorld::bodyUserData(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b ? b->userData : 0;
}

bool PhysicsWorld::isSleeping(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b != nullptr && b->rb->getActivationState() == ISLAND_SLEEPING;
}
void PhysicsWorld::wakeUp(BodyId id) {
  Impl::BodyRec* b = impl_->body(id);
  if (b != nullptr && !b->kinematic) b->rb->activate(true);
}

// --- PhysicsWorld: forces -----------------------------------------------------

void PhysicsWorld::addForce(BodyId id, Vector3 force, ForceMode mode) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || b->kinematic || !force.isFinite()) return;
  const btVector3 f = bt::toBt(force);
  b->rb->activate(true);
  switch (mode) {
    case ForceMode::Force:
      b->rb->applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      b->rb->applyCentralForce(f * b->mass);
      break;
    case ForceMode::Impulse:
      b->rb->applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      b->rb->applyCentralImpulse(f * b->mass);
      break;
  }
}

void PhysicsWorld::addForceAtPosition(BodyId id, Vector3 force, Vector3 point, ForceMode mode) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || b->kinematic || !force.isFinite() || !point.isFinite()) return;
  const btVector3 rel = bt::toBt(point) - b->rb->getWorldTransform().getOrigin();
  const btVector3 f = bt::toBt(force);
  b->rb->activate(true);
  switch (mode) {
    case ForceMode::Force:
      b->rb->applyForce(f, rel);
      break;
    case ForceMode::Acceleration:
      b->rb->applyForce(f * b->mass, rel);
      break;
    case ForceMode::Impulse:
      b->rb->applyImpulse(f, rel);
      break;
    case ForceMode::VelocityChange:
      b->rb->applyImpulse(f * b->mass, rel);
      break;
  }
}

void PhysicsWorld::addTorque(BodyId id, Vector3 torque, ForceMode mode) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || b->kinematic || !torque.isFinite()) return;
  btRigidBody& rb = *b->rb;
  const btVector3 t = bt::toBt(torque);
  // Turns an angular acceleration into the torque that gives it.
  auto inertiaTimes = [&rb](const btVector3& alpha) {
    const btMatrix3x3& r = rb.getWorldTransform().getBasis();
    return r * (rb.getLocalInertia() * (r.transpose() * alpha));
  };
  rb.activate(true);
  switch (mode) {
    case ForceMode::Force:
      rb.applyTorque(t);
      break;
    case ForceMode::Acceleration:
      rb.applyTorque(inertiaTimes(t));
      break;
    case ForceMode::Impulse:
      rb.applyTorqueImpulse(t);
      break;
    case ForceMode::VelocityChange:
      rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor());
      break;
  }
}

void PhysicsWorld::addRelativeTorque(BodyId id, Vector3 localTorque, ForceMode mode) {
  addTorque(id, bodyRotation(id) * localTorque, mode);
}

void PhysicsWorld::addExplosionForce(BodyId id, float force, Vector3 centre, float radius,
                                     float upwardsModifier, ForceMode mode) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || b->kinematic || !std::isfinite(force) || !centre.isFinite() ||
      !std::isfinite(radius) || !std::isfinite(upwardsModifier))
    return;
  const Vector3 com = centreOfMass(id);
  const float d = Vector3::distance(com, centre);
  if (radius > 0 && d >= radius) return;
  const float scale = radius > 0 ? 1.0f - d / radius : 1.0f;
  const Vector3 lowered = centre - Vector3::up() * upwardsModifier;
  Vector3 dir = (com - lowered).normalized();
  if (dir == Vector3::zero()) dir = Vector3::up();
  addForce(id, dir * (force * scale), mode);
}

// --- PhysicsWorld: colliders --------------------------------------------------

ColliderId PhysicsWorld::createCollider(BodyId bodyId, const ColliderDef& def) {
  Impl& w = *impl_;
  w.lastError.clear();
  const bool attached = !bodyId.isNull();
  if (attached && w.body(bodyId) == nullptr) {
    w.lastError = "createCollider: the body no longer exists";
    return {};
  }
  if (attached && def.shape.type == ShapeType::Mesh) {
    w.lastError =
        "createCollider: mesh colliders are static level geometry; a body takes a box, "
        "sphere or capsule";
    return {};
  }
  if (layerBit(def.layer) == 0) {
    w.lastError = fmt::format("createCollider: layer {} is outside 0..31", def.layer);
    return {};
  }
  std::uint32_t slot;
  if (!w.freeColliders.empty()) {
    slot = w.freeColliders.back();
    w.freeColliders.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(w.colliders.size());
    w.colliders.emplace_back();
  }
  Impl::ColliderRec& c = w.colliders[slot];
  c.shape = sanitized(def.shape);
  c.position = finiteOr(def.position, Vector3::zero());
  c.rotation = finiteOr(def.rotation);
  c.trigger = def.isTrigger;
  c.enabled = def.enabled;
  c.layer = def.layer;
  c.material = def.material;
  c.userData = def.userData;
  c.bodySlot = attached ? bodyId.index1 - 1 : Impl::kNone;
  c.childIndex = -1;
  c.ignored.clear();
  std::string error;
  if (!w.makeShape(c, error)) {
    w.lastError = "createCollider: " + error;
    w.freeColliders.push_back(slot);
    return {};
  }
  c.btShape->setUserPointer(impl_.get());
  c.btShape->setUserIndex(static_cast<int>(slot));
  c.alive = true;
  if (attached) {
    w.bodies[c.bodySlot].colliders.push_back(slot);
    w.rebuildBody(c.bodySlot);
  } else {
    w.syncColliderObject(slot);
  }
  w.wakeAroundCollider(c);
  return w.colliderId(slot);
}

void PhysicsWorld::destroyCollider(ColliderId id) {
  Impl& w = *impl_;
  Impl::ColliderRec* c = w.collider(id);
  if (c == nullptr) return;
  const std::uint32_t slot = id.index1 - 1;
  w.dropTouches(slot);
  for (std::uint32_t other : c->ignored) {
    auto& list = w.colliders[other].ignored;
    list.erase(std::remove(list.begin(), list.end(), slot), list.end());
  }
  c->ignored.clear();
  w.wakeAroundCollider(*c);
  w.removeColliderObject(*c);
  c->object.reset();
  c->alive = false;
  if (c->bodySlot != Impl::kNone) {
    auto& list = w.bodies[c->bodySlot].colliders;
    list.erase(std::remove(list.begin(), list.end(), slot), list.end());
    w.rebuildBody(c->bodySlot);
  }
  c->btShape.reset();
  c->meshData.reset();
  c->shape.mesh.reset();
  ++c->generation;
  w.freeColliders.push_back(slot);
}

bool PhysicsWorld::isValid(ColliderId id) const { return impl_->collider(id) != nullptr; }

BodyId PhysicsWorld::colliderBody(ColliderId id) const {
  const Impl::ColliderRec* c = impl_->collider(id);
  return c && c->bodySlot != Impl::kNone ? impl_->bodyId(c->bodySlot) : BodyId{};
}

void PhysicsWorld::setColliderEnabled(ColliderId id, bool enabled) {
  Impl& w = *impl_;
  Impl::ColliderRec* c = w.collider(id);
  if (c == nullptr || c->enabled == enabled) return;
  const std::uint32_t slot = id.index1 - 1;
  if (!enabled) {
    w.dropTouches(slot);
    w.wakeAroundCollider(*c);
  }
  c->enabled = enabled;
  if (c->bodySlot != Impl::kNone && !c->trigger) {
    w.rebuildBody(c->bodySlot);
  } else {
    w.syncColliderObject(slot);
  }
  if (enabled) w.wakeAroundCollider(*c);
}
bool PhysicsWorld::colliderEnabled(ColliderId id) const {
  const Impl::ColliderRec* c = impl_->collider(id);
  return c != nullptr && c->enabled;
}

void PhysicsWorld::setTrigger(ColliderId id, bool trigger) {
  Impl& w = *impl_;
  Impl::ColliderRec* c = w.collider(id);
  if (c == nullptr || c->trigger == trigger) return;
  w.wakeAroundCollider(*c);
  c->trigger = trigger;
  if (c->bodySlot != Impl::kNone) {
    w.rebuildBody(c->bodySlot);
  } else {
    w.syncColliderObject(id.index1 - 1);
  }
}
bool PhysicsWorld::isTrigger(ColliderId id) const {
  const Impl::ColliderRec* c = impl_->collider(id);
  return c != nullptr && c->trigger;
}

void PhysicsWorld::setColliderLayer(ColliderId id, int layer) {
  Impl::ColliderRec* c = impl_->collider(id);
  if (c == nullptr || layerBit(layer) == 0 || c->layer == layer) return;
  c->layer = layer;
  impl_->refilter(id.index1 - 1);
}
int PhysicsWorld::colliderLayer(ColliderId id) const {
  const Impl::ColliderRec* c = impl_->collider(id);
  return c ? c->layer : 0;
}

void PhysicsWorld::setMaterial(ColliderId id, const PhysicMaterial& m) {
  if (Impl::ColliderRec* c = impl_->collider(id)) c->material = m;
}
PhysicMaterial PhysicsWorld::material(ColliderId id) const {
  const Impl::ColliderRec* c = impl_->collider(id);
  return c ? c->material : PhysicMaterial{};
}

bool PhysicsWorld::setShape(ColliderId id, const ShapeDef& shape) {
  Impl& w = *impl_;
  w.lastError.clear();
  Impl::ColliderRec* c = w.collider(id);
  if (c == nullptr) return false;
  const std::uint32_t slot = id.index1 - 1;
  const bool attached = c->bodySlot != Impl::kNone;
  if (attached && shape.type == ShapeType::Mesh) {
    w.lastError = "setShape: mesh colliders are static level geometry";
    return false;
  }
  const ShapeDef next = sanitized(shape);
  w.wakeAroundCollider(*c);
  const bool inPlace = next.type == c->shape.type && next.type != ShapeType::Mesh &&
                       (next.type != ShapeType::Capsule || next.axis == c->shape.axis);
  if (inPlace) {
    c->shape = next;
    switch (next.type) {
      case ShapeType::Box:
        static_cast<physics_detail::BoxShape&>(*c->btShape).resize(bt::toBt(next.size * 0.5f));
        break;
      case ShapeType::Sphere:
        static_cast<btSphereShape&>(*c->btShape).setUnscaledRadius(next.radius);
        break;
      case ShapeType::Capsule:
        static_cast<physics_detail::CapsuleShape&>(*c->btShape)
            .resize(next.radius, next.height - 2 * next.radius);
        break;
      case ShapeType::Mesh:
        break;
    }
    if (attached && c->childIndex >= 0) {
      w.refreshMass(c->bodySlot);
    } else if (c->object) {
      c->object->setWorldTransform(w.colliderWorldTransform(*c));
      if (c->objectInWorld) w.world->updateSingleAabb(c->object.get());
    }
  } else {
    Impl::ColliderRec trial;
    trial.shape = next;
    std::string error;
    if (!w.makeShape(trial, error)) {
      w.lastError = "setShape: " + error;
      return false;
    }
    w.removeColliderObject(*c);
    // The old shape lives until nothing in Bullet points at it.
    auto oldShape = std::move(c->btShape);
    auto oldMesh = std::move(c->meshData);
    c->shape = next;
    c->btShape = std::move(trial.btShape);
    c->meshData = std::move(trial.meshData);
    c->btShape->setUserPointer(impl_.get());
    c->btShape->setUserIndex(static_cast<int>(slot));
    if (attached) {
      w.rebuildBody(c->bodySlot);
    } else {
      w.syncColliderObject(slot);
    }
  }
  w.wakeAroundCollider(*c);
  return true;
}

ShapeDef PhysicsWorld::shape(ColliderId id) const {
  const Impl::ColliderRec* c = impl_->collider(id);
  return c ? c->shape : ShapeDef{};
}

void PhysicsWorld::setColliderPose(ColliderId id, Vector3 position, Quaternion rotation) {
  Impl& w = *impl_;
  Impl::ColliderRec* c = w.collider(id);
  if (c == nullptr || !position.isFinite() || !rotation.isFinite()) return;
  w.wakeAroundCollider(*c);
  c->position = position;
  c->rotation = rotation.normalized();
  if (c->bodySlot != Impl::kNone && c->childIndex >= 0) {
    w.refreshMass(c->bodySlot);
  } else if (c->object) {
    c->object->setWorldTransform(w.colliderWorldTransform(*c));
    if (c->objectInWorld) w.world->updateSingleAabb(c->object.get());
  }
  w.wakeAroundCollider(*c);
}

void PhysicsWorld::setColliderUserData(ColliderId id, std::uint64_t data) {
  if (Impl::ColliderRec* c = impl_->collider(id)) c->userData = data;
}
std::uint64_t PhysicsWorld::colliderUserData(ColliderId id) const {
  const Impl::ColliderRec* c = impl_->collider(id);
  return c ? c->userData : 0;
}

Aabb PhysicsWorld::colliderBounds(ColliderId id) const {
  const Impl::ColliderRec* c = impl_->collider(id);
  if (c == nullptr || !impl_->colliderSimulated(*c)) return {};
  btVector3 lo, hi;
  c->btShape->getAabb(impl_->colliderWorldTransform(*c), lo, hi);
  return {bt::fromBt(lo), bt::fromBt(hi)};
}

void PhysicsWorld::setIgnoreCollision(ColliderId a, ColliderId b, bool ignore) {
  Impl& w = *impl_;
  Impl::ColliderRec* ca = w.collider(a);
  Impl::ColliderRec* cb = w.collider(b);
  if (ca == nullptr || cb == nullptr || ca == cb || isIgnoringCollision(a, b) == ignore) return;
  const std::uint32_t sa = a.index1 - 1, sb = b.index1 - 1;
  if (ignore) {
    ca->ignored.push_back(sb);
    cb->ignored.push_back(sa);
  } else {
    ca->ignored.erase(std::remove(ca->ignored.begin(), ca->ignored.end(), sb), ca->ignored.end());
    cb->ignored.erase(std::remove(cb->ignored.begin(), cb->ignored.end(), sa), cb->ignored.end());
  }
  w.refilter(sa);
}

bool PhysicsWorld::isIgnoringCollision(ColliderId a, ColliderId b) const {
  const Impl::ColliderRec* ca = impl_->collider(a);
  if (ca == nullptr || impl_->collider(b) == nullptr) return false;
  return std::find(ca->ignored.begin(), ca->ignored.end(), b.index1 - 1) != ca->ignored.end();
}

}  // namespace engine
