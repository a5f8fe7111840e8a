#pragma once
// Colliders: the shapes of an object in the physics world. A collider belongs
// to the nearest Rigidbody on its object or a parent and moves with it;
// without one it is static, and writing its transform moves (teleports) it.
// Its layer is its object's layer; its size follows the object's scale.
//
// Shape fields are set by scene files before the object activates; at run
// time use the setters, which reach the world at once.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

namespace engine {

class Rigidbody;
class PhysicsSystem;

class Collider : public Component {
  KESTREL_COMPONENT(Collider)

 public:
  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool trigger);
  Vector3 centre() const { return centre_; }  // m, in the object's frame
  void setCentre(Vector3 centre);
  const PhysicMaterial& material() const { return material_; }
  void setMaterial(const PhysicMaterial& material);

  // The body this collider moves with, or null when it is static.
  Rigidbody* attachedRigidbody() const { return body_.get(); }
  // World bounds; empty while the collider is out of the simulation.
  Aabb bounds() const;
  ColliderId colliderId() const { return id_; }

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  // The shape in the object's frame, before the object's scale.
  virtual ShapeDef localShape() const = 0;
  // Call after changing a shape field at run time.
  void shapeChanged();
  static void reflectCommon(TypeBuilder& t);

 private:
  friend class PhysicsSystem;
  bool isTrigger_ = false;
  Vector3 centre_;
  PhysicMaterial material_;

  ColliderId id_;
  Ref<Rigidbody> body_;
  std::uint64_t syncedStamp_ = 0;
  int syncedLayer_ = -1;
  int trackedIndex_ = -1;  // in the system's list of enabled colliders
  Vector3 syncedScale_{1, 1, 1};
  Vector3 syncedPosition_;  // world, or relative to the body
  Quaternion syncedRotation_;
};

class BoxCollider : public Collider {
  KESTREL_COMPONENT(BoxCollider)

 public:
  Vector3 size() const { return size_; }  // m, full extents
  void setSize(Vector3 size);
  static void reflect(TypeBuilder& t);

 protected:
  ShapeDef localShape() const override { return ShapeDef::box(size_, centre()); }

 private:
  Vector3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
  KESTREL_COMPONENT(SphereCollider)

 public:
  float radius() const { return radius_; }  // m
  void setRadius(float radius);
  static void reflect(TypeBuilder& t);

 protected:
  ShapeDef localShape() const override { return ShapeDef::sphere(radius_, centre()); }

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
  KESTREL_COMPONENT(CapsuleCollider)

 public:
  float radius() const { return radius_; }  // m
  void setRadius(float radius);
  float height() const { return height_; }  // m, end to end
  void setHeight(float height);
  Axis direction() const { return direction_; }
  void setDirection(Axis axis);
  static void reflect(TypeBuilder& t);

 protected:
  ShapeDef localShape() const override {
    return ShapeDef::capsule(radius_, height_, centre(), direction_);
  }

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  Axis direction_ = Axis::Y;
};

// Static level geometry: a primitive mesh by name ("Box", "Sphere", "Capsule",
// "Cylinder", "Plane", "Ramp"), or vertices and triangles from the scene file,
// or a mesh set in code. Refused on a Rigidbody.
class MeshCollider : public Collider {
  KESTREL_COMPONENT(MeshCollider)

 public:
  void setMesh(std::shared_ptr<const TriangleMesh> mesh);
  std::shared_ptr<const TriangleMesh> mesh() const;
  static void reflect(TypeBuilder& t);

 protected:
  ShapeDef localShape() const override;

 private:
  std::string primitive_;
  std::vector<Vector3> vertices_;
  std::vector<int> triangles_;
  mutable std::shared_ptr<const TriangleMesh> mesh_;
};

// Scene files: {"staticFriction": 0.6, "dynamicFriction": 0.6, "bounciness": 0,
// "frictionCombine": "Average", "bounceCombine": "Maximum"}; keys may be left out.
template <>
struct FieldCodec<PhysicMaterial> {
  static bool read(PhysicMaterial& out, const Value& v, const FieldContext& ctx,
                   std::string& error);
};

// "Average", "Minimum", "Multiply" or "Maximum".
template <>
struct FieldCodec<CombineMode> {
  static bool read(CombineMode& out, const Value& v, const FieldContext& ctx, std::string& error);
};

// "X", "Y" or "Z" (or 0, 1, 2).
template <>
struct FieldCodec<Axis> {
  static bool read(Axis& out, const Value& v, const FieldContext& ctx, std::string& error);
};

}  // namespace engine
