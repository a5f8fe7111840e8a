// Bodies: creation, state, velocities and forces.

#include "engine/physics/physics_world.h"

#include <fmt/format.h>
#include <algorithm>

#include "engine/physics/internal/world_impl.h"

namespace engine {

using physics_detail::finiteOr;
using Impl = PhysicsWorld::Impl;

// --- PhysicsWorld: bodies -----------------------------------------------------

BodyId PhysicsWorld::createBody(const BodyDef& def) {
  // A freed slot is reused before the table grows. The slot's generation is left as destroyBody
  // raised it, so the new id differs from those of earlier bodies in the same slot.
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
  // The sign is dropped, non-finite input becomes 1 and the rest is clamped: -5 gives 5, and 0
  // gives 1e-4. A mass of exactly 0 must not get through, because Bullet treats such a body as
  // static.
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
  // The compound starts empty. Colliders join it later, when createCollider or attachCollider
  // calls rebuildBody.
  b.compound = std::make_unique<btCompoundShape>(true, 0);
  // No motion state is passed, so the transform held by the Bullet body is the one source of its
  // pose. The inertia is a starting value of a tenth of the mass per axis, 0.2 for a mass of 2.
  btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.compound.get(),
                                                btVector3(1, 1, 1) * (0.1f * b.mass));
  // Bullet's own damping stays at zero; drag and angularDrag are kept in the record, outside
  // Bullet's integrator.
  info.m_linearDamping = 0;
  info.m_angularDamping = 0;
  b.rb = std::make_unique<btRigidBody>(info);
  // These three tags lead from a Bullet object back to its record: the owning world, the slot, and
  // the kind of slot. Queries compare the pointer with their own world and must check the kind
  // before they use the index.
  b.rb->setUserPointer(impl_.get());
  b.rb->setUserIndex(static_cast<int>(slot));
  b.rb->setUserIndex2(physics_detail::kBodyObject);
  // Without this flag Bullet would overwrite the body's gravity with the world's when the body is
  // added, and useGravity would have no lasting effect.
  b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  // Bullet stores the centre-of-mass transform. It can take the body's pose unchanged here because
  // com was just set to zero and no collider is attached yet.
  b.rb->setCenterOfMassTransform(
      bt::toBt(finiteOr(def.position, Vector3::zero()), finiteOr(def.rotation)));
  w.refreshMass(slot);
  // A kinematic body starts at rest whatever the definition says, in line with the velocity
  // setters, which ignore kinematic bodies.
  if (!b.kinematic) {
    b.rb->setLinearVelocity(bt::toBt(finiteOr(def.linearVelocity, Vector3::zero())));
    b.rb->setAngularVelocity(bt::toBt(finiteOr(def.angularVelocity, Vector3::zero())) *
                             b.rb->getAngularFactor());
  }
  w.addBodyToWorld(slot);
  return w.bodyId(slot);
}

// The body's colliders outlive it. Each becomes a static collider that stays where it was in the
// world, with its id still valid.
void PhysicsWorld::destroyBody(BodyId id) {
  Impl& w = *impl_;
  Impl::BodyRec* b = w.body(id);
  if (b == nullptr) return;
  const std::uint32_t slot = id.index1 - 1;
  // Read before anything is torn down, since it is needed below to place the colliders and the
  // Bullet body will be gone by then.
  const btTransform pose = w.bodyPose(*b);
  w.removeBodyFromWorld(slot);
  const std::vector<std::uint32_t> former = std::move(b->colliders);
  b->colliders.clear();
  b->children.clear();
  for (std::uint32_t cs : former) {
    Impl::ColliderRec& c = w.colliders[cs];
    // Turns a pose relative to the body into a world pose. With an unrotated body at (10, 0, 0), a
    // collider at (0, 1, 0) ends up at (10, 1, 0).
    const btTransform placed = pose * bt::toBt(c.position, c.rotation);
    c.position = bt::fromBt(placed.getOrigin());
    c.rotation = bt::fromBt(placed.getRotation());
    c.bodySlot = Impl::kNone;
    c.childIndex = -1;
  }
  // The Bullet body holds a raw pointer to the compound, so it goes first.
  b->rb.reset();
  b->compound.reset();
  b->alive = false;
  // Raising the generation makes old ids stale, so they can't reach the next body that takes this
  // slot.
  ++b->generation;
  w.freeBodies.push_back(slot);
  // Runs last, when the records already say that they have no body and hold world poses.
  for (std::uint32_t cs : former) w.syncColliderObject(cs);
}

bool PhysicsWorld::isValid(BodyId id) const { return impl_->body(id) != nullptr; }

void PhysicsWorld::setBodyEnabled(BodyId id, bool enabled) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || b->enabled == enabled) return;
  const std::uint32_t slot = id.index1 - 1;
  // Touches are dropped while the body still counts as enabled and is still in the world, the same
  // order as in setColliderEnabled.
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

// Goes through bodyPose because Bullet's transform sits at the centre of mass, which may lie away
// from the body's origin. bodyRotation can read Bullet directly, as that offset is a translation
// and leaves the rotation alone.
Vector3 PhysicsWorld::bodyPosition(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b ? bt::fromBt(impl_->bodyPose(*b).getOrigin()) : Vector3::zero();
}
Quaternion PhysicsWorld::bodyRotation(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b ? bt::fromBt(b->rb->getWorldTransform().getRotation()) : Quaternion::identity();
}

// Non-finite input leaves the body where it is. Only a dynamic body is woken here, whereas
// moveKinematic wakes either kind.
void PhysicsWorld::setBodyPose(BodyId id, Vector3 position, Quaternion rotation) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || !position.isFinite() || !rotation.isFinite()) return;
  impl_->setRigidTransform(*b, bt::toBt(position, rotation), true);
  if (!b->kinematic) b->rb->activate(true);
}

void PhysicsWorld::moveKinematic(BodyId id, Vector3 position, Quaternion rotation) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || !position.isFinite() || !rotation.isFinite()) return;
  // For a dynamic body this is the same call that setBodyPose makes; the last argument differs
  // only for a kinematic one.
  impl_->setRigidTransform(*b, bt::toBt(position, rotation), !b->kinematic);
  b->rb->activate(true);
}

// Bullet's transform origin is the centre of mass itself, so no conversion is needed, unlike in
// bodyPosition.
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
  // Bullet doesn't integrate a sleeping body, so without the wake-up the new velocity would not
  // move it.
  b->rb->activate(true);
}

Vector3 PhysicsWorld::angularVelocity(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b ? bt::fromBt(b->rb->getAngularVelocity()) : Vector3::zero();
}
void PhysicsWorld::setAngularVelocity(BodyId id, Vector3 v) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || b->kinematic || !v.isFinite()) return;
  // Locked axes are removed before the length is measured, so they don't use up the limit. With x
  // locked and a limit of 8, (6, 8, 0) becomes (0, 8, 0) and passes unscaled; clamping first would
  // have cut y to 6.4.
  btVector3 w = bt::toBt(v) * b->rb->getAngularFactor();
  const btScalar len = w.length();
  // Scales the whole vector, which keeps the spin axis. The limit is at least 0, so len is above
  // zero whenever this divides.
  if (len > b->maxAngularVelocity) w *= b->maxAngularVelocity / len;
  b->rb->setAngularVelocity(w);
  b->rb->activate(true);
}

void PhysicsWorld::setKinematic(BodyId id, bool kinematic) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || b->kinematic == kinematic) return;
  const std::uint32_t slot = id.index1 - 1;
  // Remembered so that a body which was out of the world, such as a disabled one, is not put back
  // by the change of kind.
  const bool inWorld = b->inWorld;
  impl_->removeBodyFromWorld(slot);
  b->kinematic = kinematic;
  if (kinematic) {
    // Leftover velocity has to be cleared here, because the setters refuse a kinematic body from
    // now on.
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
  // A non-finite mass is ignored here and the old one kept, whereas createBody replaces it with 1.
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
  // Bullet keeps gravity per body, so the change must be written to it at once. The wake-up below
  // lets a resting body start to fall.
  b->rb->setGravity(impl_->bodyGravity(*b));
  if (!b->kinematic) b->rb->activate(true);
}
bool PhysicsWorld::useGravity(BodyId id) const {
  const Impl::BodyRec* b = impl_->body(id);
  return b != nullptr && b->useGravity;
}

// Changes the record alone: nothing is passed to Bullet and the body isn't woken. Negative and
// non-finite values become 0.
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
  // One factor per world axis, 0 for locked and 1 for free. Locking x and z gives (0, 1, 0), which
  // turns a spin of (1, 2, 3) into (0, 2, 0).
  const btVector3 factor(lock.x ? 0.f : 1.f, lock.y ? 0.f : 1.f, lock.z ? 0.f : 1.f);
  b->rb->setAngularFactor(factor);
  // The factor limits later changes only, so spin already present on a locked axis is removed by
  // hand.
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
  // Force and Acceleration add up in Bullet and act over the next step, while Impulse and
  // VelocityChange alter the velocity at once. Multiplying by the mass cancels Bullet's division
  // by it: with a mass of 2, an input of 10 adds 5 m/s as an Impulse and 10 m/s as a
  // VelocityChange.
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
  // Bullet expects the lever arm in world axes, measured from the centre of mass. A force whose
  // line passes through that centre causes no spin.
  const btVector3 rel = bt::toBt(point) - b->rb->getWorldTransform().getOrigin();
  const btVector3 f = bt::toBt(force);
  b->rb->activate(true);
  switch (mode) {
    case ForceMode::Force:
      b->rb->applyForce(f, rel);
      break;
    case ForceMode::Acceleration:
      // The mass factor makes only the linear part independent of mass; the turning part still
      // depends on the inertia.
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
    // The inertia is stored as a diagonal in the body's own axes. The vector is turned into those
    // axes by the transpose, which is the inverse of a rotation, then scaled per axis and turned
    // back.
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
      // Sets the velocity directly, so no inertia is needed, but locked axes must then be masked
      // out here.
      rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor());
      break;
  }
}

// A stale id yields the identity rotation here, and addTorque then rejects it.
void PhysicsWorld::addRelativeTorque(BodyId id, Vector3 localTorque, ForceMode mode) {
  addTorque(id, bodyRotation(id) * localTorque, mode);
}

void PhysicsWorld::addExplosionForce(BodyId id, float force, Vector3 centre, float radius,
                                     float upwardsModifier, ForceMode mode) {
  Impl::BodyRec* b = impl_->body(id);
  if (b == nullptr || b->kinematic || !std::isfinite(force) || !centre.isFinite() ||
      !std::isfinite(radius) || !std::isfinite(upwardsModifier))
    return;
  // Distance is measured to the centre of mass, not to the nearest surface, and addForce acts
  // there too, so the blast gives no spin.
  const Vector3 com = centreOfMass(id);
  const float d = Vector3::distance(com, centre);
  if (radius > 0 && d >= radius) return;
  // Falls off linearly to nothing at the radius: at distance 4 of 10 the scale is 0.6. A radius of
  // 0 or less means full strength at any distance.
  const float scale = radius > 0 ? 1.0f - d / radius : 1.0f;
  // Lowering the centre tilts the push upwards but leaves the falloff alone. With the centre at
  // the origin, the body at (3, 0, 0) and a modifier of 3, the push points 45 degrees up.
  const Vector3 lowered = centre - Vector3::up() * upwardsModifier;
  Vector3 dir = (com - lowered).normalized();
  // A body exactly at the lowered centre has no direction of its own, so it is pushed straight up.
  if (dir == Vector3::zero()) dir = Vector3::up();
  addForce(id, dir * (force * scale), mode);
}

}  // namespace engine
