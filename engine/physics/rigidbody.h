#pragma once
// A rigid body: moves its object by the physics step and carries the
// colliders on its object and below (down to the next Rigidbody).
// Writing the object's transform teleports the body; movePosition and
// moveRotation move a kinematic body so that it pushes what is in the way.
// Disabling the component takes the body and its colliders out of the
// simulation until it is enabled again.
// Units: kg, m, s; angular velocities in radians per second, world axes.

#include <vector>

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

namespace engine {

class Collider;
class PhysicsSystem;

class Rigidbody : public Component {
  KESTREL_COMPONENT(Rigidbody)

 public:
  float mass() const { return mass_; }
  void setMass(float kg);
  float drag() const { return drag_; }
  void setDrag(float perSecond);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float perSecond);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool use);
  // Switching back to dynamic restores the mass and inertia.
  bool isKinematic() const { return isKinematic_; }
  void setKinematic(bool kinematic);
  // All three axes; freezeRotationAxes() tells them apart.
  bool freezeRotation() const { return freeze_.x && freeze_.y && freeze_.z; }
  void setFreezeRotation(bool freeze);
  AxisLock freezeRotationAxes() const { return freeze_; }
  void setFreezeRotation(AxisLock axes);
  float maxAngularVelocity() const { return maxAngularVelocity_; }
  void setMaxAngularVelocity(float radiansPerSecond);

  Vector3 velocity() const;
  void setVelocity(Vector3 v);
  Vector3 angularVelocity() const;
  void setAngularVelocity(Vector3 w);
  Vector3 position() const;  // the body's, which the transform follows after a step
  Quaternion rotation() const;
  Vector3 worldCentreOfMass() const;
  void movePosition(Vector3 position);
  void moveRotation(Quaternion rotation);

  void addForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void addRelativeForce(Vector3 localForce, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
  void addTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  void addRelativeTorque(Vector3 localTorque, ForceMode mode = ForceMode::Force);
  // Fall-off as PhysicsWorld::addExplosionForce describes.
  void addExplosionForce(float force, Vector3 centre, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);
  bool isSleeping() const;
  void wakeUp();

  BodyId bodyId() const { return id_; }
  static void reflect(TypeBuilder& t);

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class PhysicsSystem;
  BodyDef def() const;

  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  AxisLock freeze_;
  float maxAngularVelocity_ = 7;

  BodyId id_;
  std::uint64_t syncedStamp_ = 0;
  bool wasAwake_ = true;
  bool moved_ = false;  // a kinematic move waits for the step
  std::vector<Ref<Collider>> colliders_;
};

// Scene files: true or false for all three axes, or [x, y, z].
template <>
struct FieldCodec<AxisLock> {
  static bool read(AxisLock& out, const Value& v, const FieldContext& ctx, std::string& error);
};

}  // namespace engine
