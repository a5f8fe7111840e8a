/*
 * Stores a body's settings in the component and mirrors them into the physics world while the
 * component holds a body id. Setters write the member as well as the world, so a value set without
 * a body is kept, and def() gathers the stored values into a BodyDef. Velocities, forces and sleep
 * state exist only in the world: without a body, reads give zero or false and writes are dropped.
 * Pose reads fall back to the transform instead. Enabling, disabling and destroying are handed to
 * PhysicsSystem.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/runtime.h"
#include "engine/physics/physics_system.h"

namespace engine {

namespace {

// The world, while the body exists in it.
PhysicsWorld* worldOf(const Rigidbody& b) {
  // The id is tested first, so a component without a body never looks up the system. Callers take
  // null to mean "no body", whichever of the two is absent.
  if (b.bodyId().isNull()) return nullptr;
  PhysicsSystem* s = b.runtime().findSystem<PhysicsSystem>();
  return s ? &s->world() : nullptr;
}

}  // namespace

BodyDef Rigidbody::def() const {
  BodyDef d;
  d.position = transform().position();
  d.rotation = transform().rotation();
  d.mass = mass_;
  d.kinematic = isKinematic_;
  d.useGravity = useGravity_;
  d.drag = drag_;
  d.angularDrag = angularDrag_;
  d.freezeRotation = freeze_;
  d.maxAngularVelocity = maxAngularVelocity_;
  const Handle h = handle();
  // The object's handle travels as one number, with the index in the upper 32 bits: index 3,
  // generation 2 becomes 0x0000000300000002. The index is widened before the shift, which would
  // otherwise push it out of a 32-bit value.
  d.userData = (std::uint64_t{h.index} << 32) | h.generation;
  return d;
}

// A non-finite mass is ignored. With a body, the mass is read back from the world, so mass()
// agrees with what the world really uses.
void Rigidbody::setMass(float kg) {
  if (!std::isfinite(kg)) return;
  mass_ = kg;
  if (PhysicsWorld* w = worldOf(*this)) {
    w->setMass(id_, kg);
    mass_ = w->mass(id_);
  }
}

void Rigidbody::setDrag(float perSecond) {
  if (!std::isfinite(perSecond)) return;
  // Clamped before it is stored, so member and world get the same value: -2 becomes 0 in both.
  drag_ = std::max(perSecond, 0.0f);
  if (PhysicsWorld* w = worldOf(*this)) w->setDrag(id_, drag_);
}

void Rigidbody::setAngularDrag(float perSecond) {
  if (!std::isfinite(perSecond)) return;
  angularDrag_ = std::max(perSecond, 0.0f);
  if (PhysicsWorld* w = worldOf(*this)) w->setAngularDrag(id_, angularDrag_);
}

void Rigidbody::setUseGravity(bool use) {
  useGravity_ = use;
  if (PhysicsWorld* w = worldOf(*this)) w->setUseGravity(id_, use);
}

// The stored flag also decides whether movePosition and moveRotation push or teleport.
void Rigidbody::setKinematic(bool kinematic) {
  isKinematic_ = kinematic;
  if (PhysicsWorld* w = worldOf(*this)) w->setKinematic(id_, kinematic);
}

void Rigidbody::setFreezeRotation(bool freeze) {
  setFreezeRotation(AxisLock{freeze, freeze, freeze});
}

void Rigidbody::setFreezeRotation(AxisLock axes) {
  freeze_ = axes;
  if (PhysicsWorld* w = worldOf(*this)) w->setFreezeRotation(id_, axes);
}

void Rigidbody::setMaxAngularVelocity(float radiansPerSecond) {
  if (!std::isfinite(radiansPerSecond)) return;
  maxAngularVelocity_ = std::max(radiansPerSecond, 0.0f);
  if (PhysicsWorld* w = worldOf(*this)) w->setMaxAngularVelocity(id_, maxAngularVelocity_);
}

Vector3 Rigidbody::velocity() const {
  const PhysicsWorld* w = worldOf(*this);
  return w ? w->linearVelocity(id_) : Vector3::zero();
}
void Rigidbody::setVelocity(Vector3 v) {
  if (PhysicsWorld* w = worldOf(*this)) w->setLinearVelocity(id_, v);
}
Vector3 Rigidbody::angularVelocity() const {
  const PhysicsWorld* w = worldOf(*this);
  return w ? w->angularVelocity(id_) : Vector3::zero();
}
void Rigidbody::setAngularVelocity(Vector3 v) {
  if (PhysicsWorld* w = worldOf(*this)) w->setAngularVelocity(id_, v);
}

Vector3 Rigidbody::position() const {
  const PhysicsWorld* w = worldOf(*this);
  return w ? w->bodyPosition(id_) : transform().position();
}
Quaternion Rigidbody::rotation() const {
  const PhysicsWorld* w = worldOf(*this);
  return w ? w->bodyRotation(id_) : transform().rotation();
}
// Without a body there is no mass centre to ask for, so the object's origin stands in.
Vector3 Rigidbody::worldCentreOfMass() const {
  const PhysicsWorld* w = worldOf(*this);
  return w ? w->centreOfMass(id_) : transform().position();
}

// A kinematic body only gets a target here: the transform stays put and moved_ records that the
// move waits for the step. A dynamic body jumps at once, and its transform is written along with
// it. The world takes whole poses, so the current rotation is passed back unchanged.
void Rigidbody::movePosition(Vector3 p) {
  PhysicsWorld* w = worldOf(*this);
  if (w == nullptr || !p.isFinite()) {
    transform().setPosition(p);
    return;
  }
  if (isKinematic_) {
    w->moveKinematic(id_, p, w->bodyRotation(id_));
    moved_ = true;
  } else {
    w->setBodyPose(id_, p, w->bodyRotation(id_));
    transform().setPosition(p);
    // Taken after the write, so the stamp covers it. Taken earlier, this write would look like a
    // new change to the transform.
    syncedStamp_ = transform().changeStamp();
  }
}

void Rigidbody::moveRotation(Quaternion q) {
  PhysicsWorld* w = worldOf(*this);
  if (w == nullptr || !q.isFinite()) {
    transform().setRotation(q);
    return;
  }
  if (isKinematic_) {
    w->moveKinematic(id_, w->bodyPosition(id_), q);
    moved_ = true;
  } else {
    w->setBodyPose(id_, w->bodyPosition(id_), q);
    transform().setRotation(q);
    syncedStamp_ = transform().changeStamp();
  }
}

void Rigidbody::addForce(Vector3 force, ForceMode mode) {
  if (PhysicsWorld* w = worldOf(*this)) w->addForce(id_, force, mode);
}
void Rigidbody::addRelativeForce(Vector3 localForce, ForceMode mode) {
  // Turns the force from the body's axes to world axes: on a body turned 180 degrees about y, (0,
  // 0, 1) pushes along (0, 0, -1).
  if (PhysicsWorld* w = worldOf(*this)) w->addForce(id_, w->bodyRotation(id_) * localForce, mode);
}
void Rigidbody::addForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode) {
  if (PhysicsWorld* w = worldOf(*this)) w->addForceAtPosition(id_, force, worldPoint, mode);
}
void Rigidbody::addTorque(Vector3 torque, ForceMode mode) {
  if (PhysicsWorld* w = worldOf(*this)) w->addTorque(id_, torque, mode);
}
void Rigidbody::addRelativeTorque(Vector3 localTorque, ForceMode mode) {
  if (PhysicsWorld* w = worldOf(*this)) w->addRelativeTorque(id_, localTorque, mode);
}
void Rigidbody::addExplosionForce(float force, Vector3 centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (PhysicsWorld* w = worldOf(*this))
    w->addExplosionForce(id_, force, centre, radius, upwardsModifier, mode);
}

bool Rigidbody::isSleeping() const {
  const PhysicsWorld* w = worldOf(*this);
  return w != nullptr && w->isSleeping(id_);
}
void Rigidbody::wakeUp() {
  if (PhysicsWorld* w = worldOf(*this)) w->wakeUp(id_);
}

// Requests the system outright, whereas onDisable and onDestroy only look for it and do nothing if
// none is found.
void Rigidbody::onEnable() { runtime().system<PhysicsSystem>().enable(*this); }

void Rigidbody::onDisable() {
  if (PhysicsSystem* s = runtime().findSystem<PhysicsSystem>()) s->disable(*this);
}

void Rigidbody::onDestroy() {
  if (PhysicsSystem* s = runtime().findSystem<PhysicsSystem>()) s->destroyed(*this);
}

// Binds the settings only; the id, stamp and flags describe a live body and stay out.
void Rigidbody::reflect(TypeBuilder& t) {
  t.field("mass", &Rigidbody::mass_)
      .field("drag", &Rigidbody::drag_)
      .field("angularDrag", &Rigidbody::angularDrag_)
      .field("useGravity", &Rigidbody::useGravity_)
      .field("isKinematic", &Rigidbody::isKinematic_)
      .field("freezeRotation", &Rigidbody::freeze_)
      .field("maxAngularVelocity", &Rigidbody::maxAngularVelocity_);
}

bool FieldCodec<AxisLock>::read(AxisLock& out, const Value& v, const FieldContext& ctx,
                                std::string& error) {
  if (v.isBool()) {
    out = {v.asBool(), v.asBool(), v.asBool()};
    return true;
  }
  if (!v.isList() || v.asList().size() != 3)
    return error = "expected true, false or [x, y, z] of true and false", false;
  // Read into a local array first, so a bad second or third entry leaves out untouched. [true,
  // false, true] locks x and z.
  bool axes[3];
  for (int i = 0; i < 3; ++i)
    if (!FieldCodec<bool>::read(axes[i], v.asList()[static_cast<std::size_t>(i)], ctx, error))
      return false;
  out = {axes[0], axes[1], axes[2]};
  return true;
}

}  // namespace engine
