/*
 * Keeps slot records of bodies and colliders matched to the Bullet objects that simulate them. A
 * shape definition is mended, then turned into a Bullet shape. The enabled solid colliders of a
 * body go into one compound whose origin is the centre of mass, while static colliders and
 * triggers each get a collision object of their own. Changes take a body out of the simulation,
 * rebuild it and put it back, because Bullet filters a pair when it forms. Both the broadphase
 * filter and the child-shape hooks settle pairs through the same pair rule, so layers, ignores and
 * trigger rules live in one place.
 */
#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <fmt/format.h>
#include <algorithm>
#include <atomic>
#include <functional>

#include "engine/core/assert.h"
#include "engine/physics/internal/world_impl.h"

namespace engine {

using physics_detail::finiteOr;
using physics_detail::kMinShapeSize;
using Impl = PhysicsWorld::Impl;

// --- Shape definitions -------------------------------------------------------

ShapeDef ShapeDef::box(Vector3 size, Vector3 centre) {
  // The factories store sizes as given and leave the fields of other shape types at their
  // defaults; mending is left to sanitizedShape.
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

// The fallback stands in for a non-finite value only. A negative value keeps its magnitude, so -2
// gives 2, and 0 is raised to kMinShapeSize rather than to the fallback.
float sizeOr(float v, float fallback) {
  return std::max(std::fabs(math::finiteOr(v, fallback)), kMinShapeSize);
}

// Serves as the weight by which refreshMass shares out a body's mass. A capsule is a cylinder plus
// one whole sphere for its two caps: radius 0.5 and height 2 give 0.785 + 0.524 = 1.309. This
// needs a height of at least twice the radius, which sanitizedShape ensures. A mesh has no weight.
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
  // The hooks serve the whole process, so untagged shapes and shapes of two different worlds are
  // let through; only a shared world can judge the pair.
  if (wa == nullptr || wa != wb) return true;
  return wa->pairAllowed(static_cast<std::uint32_t>(a->getUserIndex()),
                         static_cast<std::uint32_t>(b->getUserIndex()));
}

// Bullet asks this when two broadphase boxes begin to overlap and then keeps the pair. A later
// change of layer has no effect on a kept pair until the object is taken out and added again,
// which is what refilter does. Once installed, it also replaces Bullet's own group and mask test.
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

// Wakes bodies whose boxes meet the tested one. Separate collider objects are passed over, and
// kinematic bodies are unaffected because an unforced activate() skips them.
class WakeCallback final : public btBroadphaseAabbCallback {
 public:
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex2() == physics_detail::kBodyObject) o->activate();
    return true;
  }
};

}  // namespace

// Negative and non-finite sizes are mended rather than refused: the shape
// still exists, just at its smallest or default size.
ShapeDef physics_detail::sanitizedShape(ShapeDef s) {
  s.centre = finiteOr(s.centre, Vector3::zero());
  s.size = {sizeOr(s.size.x, 1), sizeOr(s.size.y, 1), sizeOr(s.size.z, 1)};
  s.radius = sizeOr(s.radius, 0.5f);
  // The radius must be mended first, since the height is held to at least two radii. Radius 0.5
  // with height 0.6 becomes height 1, a capsule whose cylinder part has length 0.
  s.height = std::max(sizeOr(s.height, 2), 2 * s.radius);
  return s;
}

// --- Impl: construction and lookup --------------------------------------------

namespace {
// Never 0, so a zero-initialised handle names no world.
std::uint32_t nextWorldId() {
  // Atomic, so worlds built on different threads get different numbers. When the counter wraps
  // round to 0, the loop draws once more.
  static std::atomic<std::uint32_t> last{0};
  std::uint32_t id = ++last;
  while (id == 0) id = ++last;
  return id;
}
}  // namespace

Impl::Impl(const WorldDef& def) : worldId(nextWorldId()) {
  // Process-wide hooks of Bullet; they only act on shapes tagged with a world.
  gCompoundChildShapePairCallback = &childPairAllowed;
  gCompoundCompoundChildShapePairCallback = &childPairAllowed;
  // Each entry is the mask of layers that layer collides with. At first every layer meets every
  // layer, itself included.
  layerMatrix.fill(kAllLayers);
  gravity = finiteOr(def.gravity, Vector3{0, -9.81f, 0});
  // The step stays within 0.0001 to 1 second, so a zero or negative setting cannot reach the
  // solver.
  fixedTimeStep = math::clamp(math::finiteOr(def.fixedTimeStep, 0.02f), 1e-4f, 1.0f);
  queriesHitTriggers = def.queriesHitTriggers;
  // Must come after gravity is set, because it hands that value to the new Bullet world.
  createSimulation();
}

// Builds the Bullet parts in order of need, as each later one keeps raw pointers to earlier ones.
// Gravity, time step and the layer matrix are held outside these parts, so they survive a teardown
// and rebuild.
void Impl::createSimulation() {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<physics_detail::SimulationWorld>(
      *this, dispatcher.get(), broadphase.get(), solver.get(), config.get());
  // Static objects never move by themselves; the ones we move update their own box.
  world->setForceUpdateAllAabbs(false);
  // The pair cache keeps only a raw pointer to the filter, so it has to be unhooked before the
  // filter is destroyed.
  filter = std::make_unique<PairFilter>(*this);
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
  world->setGravity(bt::toBt(gravity));
}

// Tears down in the reverse order of need: the Bullet world goes first because its destructor
// still uses the broadphase and dispatcher. No object may be left in the world, and
// createSimulation must follow before the world is used again.
void Impl::destroySimulation() {
  if (broadphase) broadphase->getOverlappingPairCache()->setOverlapFilterCallback(nullptr);
  world.reset();
  filter.reset();
  solver.reset();
  broadphase.reset();
  dispatcher.reset();
  config.reset();
}

// The records own the Bullet objects, while the Bullet world only points at them, so they are
// taken out while both sides still exist.
Impl::~Impl() {
  for (auto& b : bodies)
    if (b.inWorld) world->removeRigidBody(b.rb.get());
  for (auto& c : colliders)
    if (c.objectInWorld) world->removeCollisionObject(c.object.get());
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(nullptr);
}

// Resolves a handle, or gives null for a none, out-of-range, dead or reused slot. An id with
// index1 3 and generation 5 reads slot 2 and is accepted only while that record is alive and still
// at generation 5.
Impl::ColliderRec* Impl::collider(ColliderId id) {
  if (id.isNull()) return nullptr;
  KESTREL_ASSERT(id.world == worldId, "a collider id of another PhysicsWorld");
  if (id.index1 > colliders.size()) return nullptr;
  ColliderRec& c = colliders[id.index1 - 1];
  return c.alive && c.generation == id.generation ? &c : nullptr;
}
const Impl::ColliderRec* Impl::collider(ColliderId id) const {
  // The lookup changes nothing, so the const version can share it and hand the result back as a
  // pointer to const.
  return const_cast<Impl*>(this)->collider(id);
}
Impl::BodyRec* Impl::body(BodyId id) {
  if (id.isNull()) return nullptr;
  KESTREL_ASSERT(id.world == worldId, "a body id of another PhysicsWorld");
  if (id.index1 > bodies.size()) return nullptr;
  BodyRec& b = bodies[id.index1 - 1];
  return b.alive && b.generation == id.generation ? &b : nullptr;
}
const Impl::BodyRec* Impl::body(BodyId id) const { return const_cast<Impl*>(this)->body(id); }

// The reverse of the lookup: slot 2 becomes index1 3. A slot past the end, as for a collider
// without a body, gives the null id. It does not check that the record is alive.
ColliderId Impl::colliderId(std::uint32_t slot) const {
  if (slot >= colliders.size()) return {};
  return {slot + 1, colliders[slot].generation, worldId};
}
BodyId Impl::bodyId(std::uint32_t slot) const {
  if (slot >= bodies.size()) return {};
  return {slot + 1, bodies[slot].generation, worldId};
}

// A collider object carries its collider's slot; a body object carries the body's slot, and the
// child index then picks the collider. That works because rebuildBody fills children in the same
// order as the compound's child shapes.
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
  // A shape tagged with this world names its collider directly, whatever the child index says;
  // otherwise the object and child index decide.
  if (shape != nullptr && shape->getUserPointer() == this)
    return static_cast<std::uint32_t>(shape->getUserIndex());
  return colliderSlotAt(o, childIndex);
}

bool Impl::isDynamicBody(std::uint32_t bodySlot) const {
  return bodySlot != kNone && !bodies[bodySlot].kinematic;
}

// The one rule for whether two colliders may touch. Colliders of the same body do not. A pair with
// a trigger needs at least one body of either kind, while a solid pair needs a dynamic one: a
// kinematic body meets a static trigger but not a static wall.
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
  // Reading the row of one side is enough because setLayerCollision writes both halves of the
  // matrix together.
  if ((layerMatrix[static_cast<std::size_t>(ca.layer)] & layerBit(cb.layer)) == 0) return false;
  // Searching only the shorter list relies on an ignored pair being recorded in the lists of both
  // colliders.
  const auto& shorter = ca.ignored.size() <= cb.ignored.size() ? ca.ignored : cb.ignored;
  const std::uint32_t other = &shorter == &ca.ignored ? b : a;
  return std::find(shorter.begin(), shorter.end(), other) == shorter.end();
}

// One allowed pair of children is enough to keep the two objects as a candidate; childPairAllowed
// then refuses the single children that may not touch. A body with no solid children yields no
// pairs and so meets nothing.
bool Impl::objectsMayCollide(const btCollisionObject* a, const btCollisionObject* b) const {
  if (a->getUserPointer() != this || b->getUserPointer() != this) return true;
  // For a lone collider the returned pointer refers to the caller's variable, so it stays valid
  // after the lambda returns.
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
      // Bullet takes half extents: a size of (2, 1, 4) is passed as (1, 0.5, 2).
      c.btShape = std::make_unique<physics_detail::BoxShape>(bt::toBt(s.size * 0.5f));
      break;
    case ShapeType::Sphere:
      c.btShape = std::make_unique<btSphereShape>(s.radius);
      break;
    case ShapeType::Capsule:
      // Bullet's capsule height leaves out the caps: radius 0.5 and an end-to-end height of 2 give
      // a cylinder of 1.
      c.btShape = std::make_unique<physics_detail::CapsuleShape>(bulletAxis(s.axis), s.radius,
                                                                 s.height - 2 * s.radius);
      break;
    case ShapeType::Mesh: {
      const TriangleMesh* m = s.mesh.get();
      if (m == nullptr || m->indices.empty() || m->indices.size() % 3 != 0) {
        error = "mesh collider needs a mesh with whole triangles";
        return false;
      }
      // Bullet follows these indices straight into the vertex buffer, so one past the end would
      // read outside it.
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
      // This describes the mesh's own buffers without copying them. They must stay in place and
      // unchanged as long as the Bullet shape lives; the shared pointer in the record's shape
      // keeps them alive.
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

// The centre offset is applied in the collider's own frame, so it turns with the collider. The
// result is a world pose for a static collider and a pose relative to the body for an attached
// one.
btTransform Impl::shapeLocalTransform(const ColliderRec& c) const {
  return bt::toBt(c.position, c.rotation) * bt::translation(c.shape.centre);
}

// Bullet places a body by its centre of mass, while the engine places it by its own origin. With
// com (0, 1, 0) and no rotation, a Bullet height of 6 means a body height of 5. setRigidTransform
// does the reverse.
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
    // Besides the pose, this refreshes Bullet's interpolation state and world inertia, which the
    // plain setter in the other branch leaves alone.
    b.rb->setCenterOfMassTransform(t);
  } else {
    b.rb->setWorldTransform(t);
  }
  if (b.inWorld) world->updateSingleAabb(b.rb.get());
  syncAttachedTriggers(b);
}

// Of a body's colliders, only triggers have an object of their own, and Bullet does not move it
// with the body. Each change of the body's pose therefore has to be followed by this.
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
  // Read before com changes, since bodyPose depends on it. The same pose is set again at the end
  // with the new com, so the body's origin stays put while Bullet's centre moves.
  const btTransform pose = bodyPose(b);

  float totalVolume = 0;
  btVector3 weighted(0, 0, 0);
  for (std::uint32_t cs : b.children) {
    const ColliderRec& c = colliders[cs];
    const float v = shapeVolume(c.shape);
    totalVolume += v;
    weighted += shapeLocalTransform(c).getOrigin() * v;
  }
  // The average of the shape centres, weighted by volume: volumes 1 and 3 at x = 0 and x = 4 put
  // the centre at x = 3. With no children it is the body's origin.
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
    // The offset adds nothing about the axis it runs along: a mass of 2 at d = (3, 0, 0) adds 0 to
    // x and 2 * 9 = 18 to both y and z.
    const btVector3 d = local.getOrigin() - com;
    const float dd = d.dot(d);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        inertia[i][j] += turned[i][j] + m * ((i == j ? dd : 0) - d[i] * d[j]);
  }
  btVector3 diagonal(inertia[0][0], inertia[1][1], inertia[2][2]);
  // A body without solid children has no shape to take inertia from, and Bullet reads zero inertia
  // as unable to turn. A mass of 10 gets 1 on each axis instead.
  if (b.children.empty()) diagonal = btVector3(1, 1, 1) * (0.1f * b.mass);

  b.com = bt::fromBt(com);
  // Children are shifted by -com so that the compound's origin falls on the centre of mass. The
  // false puts off the bounding box, which is worked out once after the loop.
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
  // Must follow setMassProps, because Bullet stores gravity as a force worked out from the current
  // mass.
  b.rb->setGravity(bodyGravity(b));
  b.rb->setAngularFactor(
      btVector3(b.freeze.x ? 0.f : 1.f, b.freeze.y ? 0.f : 1.f, b.freeze.z ? 0.f : 1.f));
  // The state is forced because Bullet's ordinary setter will not leave DISABLE_DEACTIVATION. The
  // second branch touches only bodies in that state, so a sleeping body is not woken by a mass
  // refresh.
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
  // The group joins the layers of all solid children, so a body with children on layers 2 and 5
  // carries both bits. Which pairs form is still up to PairFilter, child by child.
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
  // The box is read while the body is still in the world. Sleeping neighbours would not notice
  // that their support has gone, so they are woken once it is out.
  b.rb->getAabb(lo, hi);
  world->removeRigidBody(b.rb.get());
  b.inWorld = false;
  for (std::uint32_t cs : b.colliders) removeColliderObject(colliders[cs]);
  wakeAround(lo, hi);
}

// Needed whenever a body's set of colliders, or their shape, pose, trigger or enabled state,
// changes. The body leaves the world first, so Bullet holds no pairs or contacts made with the old
// compound, and returns only after its mass and centre are up to date.
void Impl::rebuildBody(std::uint32_t bodySlot) {
  BodyRec& b = bodies[bodySlot];
  removeBodyFromWorld(bodySlot);
  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.colliders.size()));
  b.children.clear();
  for (std::uint32_t cs : b.colliders) {
    ColliderRec& c = colliders[cs];
    // Triggers and disabled colliders keep -1. For the others this index matches both children and
    // the compound, which colliderSlotAt depends on.
    c.childIndex = -1;
    if (c.trigger || !c.enabled) continue;
    c.childIndex = static_cast<int>(b.children.size());
    b.children.push_back(cs);
    compound->addChildShape(shapeLocalTransform(c), c.btShape.get());
  }
  // The body is pointed at the new compound before the old one is freed by the assignment that
  // follows.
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

// Brings a collider's own Bullet object in line with its record. It is always taken out first and
// added afresh, which makes Bullet filter its pairs again. Solid colliders on a body have no such
// object, as they live in the body's compound.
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
  // An attached trigger is kinematic because it is moved along with its body. The no-response flag
  // lets overlaps be found without pushing anything.
  int flags =
      attached ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  c.object->setCollisionFlags(flags);
  c.object->setWorldTransform(colliderWorldTransform(c));
  // A disabled collider, or one on a disabled body, keeps an up-to-date object but stays out of
  // the world.
  if (!colliderSimulated(c)) return;
  world->addCollisionObject(c.object.get(), static_cast<int>(layerBit(c.layer)), -1);
  c.objectInWorld = true;
  // A static object sleeps: it is only looked at when something active meets it.
  c.object->forceActivationState(attached ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
}

// Makes Bullet judge pairs again after a layer or ignore change. A solid collider on a body needs
// the whole body taken out and added again, which also wakes its surroundings. If that body is out
// of the world nothing is done, since adding it later reads the current layers.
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
  // The margin of 5 cm also reaches bodies that rest beside the box with a small gap.
  const btVector3 pad(0.05f, 0.05f, 0.05f);
  WakeCallback wake;
  broadphase->aabbTest(lo - pad, hi + pad, wake);
}

// Works from the collider's present shape and pose, so to wake what rests on it, call this before
// it is moved, changed or disabled.
void Impl::wakeAroundCollider(const ColliderRec& c) {
  if (!colliderSimulated(c)) return;
  btVector3 lo, hi;
  c.btShape->getAabb(colliderWorldTransform(c), lo, hi);
  wakeAround(lo, hi);
}

// --- PhysicsWorld: world ------------------------------------------------------

PhysicsWorld::PhysicsWorld(const WorldDef& def) : impl_(std::make_unique<Impl>(def)) {}
PhysicsWorld::~PhysicsWorld() = default;

// Replaces the Bullet parts only when no collider or body is alive; otherwise it returns false and
// changes nothing. Gravity, time step, layer matrix and world id are kept.
bool PhysicsWorld::restartIfEmpty() {
  Impl& w = *impl_;
  const auto alive = [](const auto& record) { return record.alive; };
  if (std::any_of(w.colliders.begin(), w.colliders.end(), alive) ||
      std::any_of(w.bodies.begin(), w.bodies.end(), alive))
    return false;
  w.destroySimulation();
  w.createSimulation();
  // Slots go out lowest first, as from a new world; generations carry on, so
  // an id kept from before stays stale.
  std::sort(w.freeColliders.begin(), w.freeColliders.end(), std::greater<>());
  std::sort(w.freeBodies.begin(), w.freeBodies.end(), std::greater<>());
  // Old touches and waiting end events refer to colliders that are gone, so they must not be
  // reported by the fresh world.
  w.touches.clear();
  w.pendingContactEnd.clear();
  w.pendingTriggerEnd.clear();
  for (auto* events : {&w.contactBegin, &w.contactStay, &w.contactEnd}) events->clear();
  for (auto* events : {&w.triggerBegin, &w.triggerStay, &w.triggerEnd}) events->clear();
  return true;
}

void PhysicsWorld::setGravity(Vector3 g) {
  if (!g.isFinite()) return;
  impl_->gravity = g;
  impl_->world->setGravity(bt::toBt(g));
  // Has to come after the Bullet world's setGravity, which overwrites the gravity of active
  // bodies; the loop restores zero for those with useGravity off and also reaches sleeping ones.
  // Dynamic bodies are woken, as a sleeping one would not react to the new pull.
  for (auto& b : impl_->bodies) {
    if (!b.alive) continue;
    b.rb->setGravity(impl_->bodyGravity(b));
    if (!b.kinematic) b.rb->activate();
  }
}
Vector3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setFixedTimeStep(float seconds) {
  // A non-finite value is ignored and the old step kept, while a finite one is clamped: 0 becomes
  // 0.0001 and 5 becomes 1.
  if (std::isfinite(seconds)) impl_->fixedTimeStep = math::clamp(seconds, 1e-4f, 1.0f);
}
float PhysicsWorld::fixedTimeStep() const { return impl_->fixedTimeStep; }
void PhysicsWorld::setQueriesHitTriggers(bool hit) { impl_->queriesHitTriggers = hit; }
bool PhysicsWorld::queriesHitTriggers() const { return impl_->queriesHitTriggers; }

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  // A layer outside the range has no bit, so the call does nothing.
  if (layerBit(a) == 0 || layerBit(b) == 0) return;
  auto& m = impl_->layerMatrix;
  const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
  const bool was = (m[ua] & layerBit(b)) != 0;
  // Leaving early spares unchanged pairs from being refiltered, which would re-add bodies and wake
  // their neighbours.
  if (was == collide) return;
  if (collide) {
    m[ua] |= layerBit(b);
    m[ub] |= layerBit(a);
  } else {
    m[ua] &= ~layerBit(b);
    m[ub] &= ~layerBit(a);
  }
  // Pairs that Bullet already holds were judged by the old matrix, so live colliders on either
  // layer are filtered again.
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

}  // namespace engine
