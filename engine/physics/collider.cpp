/*
 * Holds the collider settings, forwards changes to the physics world and reads the special field
 * types from scene values. A setter stores its value first, then passes it on only if a
 * PhysicsSystem exists and id_ is not null; shape setters do this through shapeChanged(), while
 * trigger and material go to the world directly. Enabling, disabling and destroying are handed to
 * the PhysicsSystem. The codecs at the end write their output only once the whole value has been
 * accepted.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <array>

#include "engine/core/runtime.h"
#include "engine/physics/physics_system.h"
#include "engine/render/primitives.h"

namespace engine {

namespace {

// May return null, so callers test the pointer. Only onEnable() asks for the system through
// system(), which yields a reference.
PhysicsSystem* existingSystem(const Component& c) {
  return c.runtime().findSystem<PhysicsSystem>();
}

struct NamedPrimitive {
  const char* name;
  PrimitiveMesh mesh;
};
// MeshCollider::localShape() compares these names exactly, case included. Its error text repeats
// the list, so a new entry has to be added there as well.
constexpr std::array<NamedPrimitive, 6> kPrimitives{{{"Box", PrimitiveMesh::Box},
                                                     {"Sphere", PrimitiveMesh::Sphere},
                                                     {"Capsule", PrimitiveMesh::Capsule},
                                                     {"Cylinder", PrimitiveMesh::Cylinder},
                                                     {"Plane", PrimitiveMesh::Plane},
                                                     {"Ramp", PrimitiveMesh::Ramp}}};

// Puts the key in front of the reader's message, so a bad entry inside a material map can be
// found. `out` is left alone on failure.
bool readNumberKey(float& out, const Value& v, const char* key, std::string& error) {
  double d;
  if (!detail::readNumber(d, v, error)) {
    error = std::string("'") + key + "': " + error;
    return false;
  }
  out = static_cast<float>(d);
  return true;
}

}  // namespace

// --- Collider -----------------------------------------------------------------

void Collider::setTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  // With no system or a null id there is nothing in the world to update, and only the field
  // changes.
  if (PhysicsSystem* s = existingSystem(*this); s && !id_.isNull())
    s->world().setTrigger(id_, trigger);
}

void Collider::setCentre(Vector3 centre) {
  // A NaN or infinite component is dropped silently: the old centre stays and the world is not
  // told.
  if (!centre.isFinite()) return;
  centre_ = centre;
  shapeChanged();
}

void Collider::setMaterial(const PhysicMaterial& material) {
  material_ = material;
  if (PhysicsSystem* s = existingSystem(*this); s && !id_.isNull())
    s->world().setMaterial(id_, material);
}

Aabb Collider::bounds() const {
  PhysicsSystem* s = existingSystem(*this);
  return s && !id_.isNull() ? s->world().colliderBounds(id_) : Aabb{};
}

void Collider::onEnable() { runtime().system<PhysicsSystem>().enable(*this); }

void Collider::onDisable() {
  if (PhysicsSystem* s = existingSystem(*this)) s->disable(*this);
}

void Collider::onDestroy() {
  if (PhysicsSystem* s = existingSystem(*this)) s->destroyed(*this);
}

// Does nothing until the collider has an id, so setters may be called before it enters the world.
void Collider::shapeChanged() {
  if (PhysicsSystem* s = existingSystem(*this); s && !id_.isNull()) s->pushShape(*this);
}

// The common fields are private to Collider, so derived classes cannot name them and call this
// from their own reflect() instead.
void Collider::reflectCommon(TypeBuilder& t) {
  t.field("isTrigger", &Collider::isTrigger_)
      .field("centre", &Collider::centre_)
      .field("material", &Collider::material_);
}

// --- Shapes -------------------------------------------------------------------

void BoxCollider::setSize(Vector3 size) {
  // Only non-finite sizes are turned away here; zero and negative extents are stored and passed
  // on.
  if (!size.isFinite()) return;
  size_ = size;
  shapeChanged();
}

void BoxCollider::reflect(TypeBuilder& t) {
  reflectCommon(t);
  t.field("size", &BoxCollider::size_);
}

void SphereCollider::setRadius(float radius) {
  if (!std::isfinite(radius)) return;
  radius_ = radius;
  shapeChanged();
}

void SphereCollider::reflect(TypeBuilder& t) {
  reflectCommon(t);
  t.field("radius", &SphereCollider::radius_);
}

void CapsuleCollider::setRadius(float radius) {
  if (!std::isfinite(radius)) return;
  radius_ = radius;
  shapeChanged();
}

void CapsuleCollider::setHeight(float height) {
  // The height is not compared with the radius: 0.5 with a radius of 0.5 is stored as given,
  // although the two caps alone span 1.0.
  if (!std::isfinite(height)) return;
  height_ = height;
  shapeChanged();
}

void CapsuleCollider::setDirection(Axis axis) {
  direction_ = axis;
  shapeChanged();
}

void CapsuleCollider::reflect(TypeBuilder& t) {
  reflectCommon(t);
  t.field("radius", &CapsuleCollider::radius_)
      .field("height", &CapsuleCollider::height_)
      .field("direction", &CapsuleCollider::direction_);
}

// Passing null discards the current mesh, and the next localShape() call builds one again from the
// scene fields.
void MeshCollider::setMesh(std::shared_ptr<const TriangleMesh> mesh) {
  mesh_ = std::move(mesh);
  shapeChanged();
}

std::shared_ptr<const TriangleMesh> MeshCollider::mesh() const {
  // Called for its side effect of filling mesh_; the returned shape is dropped. The pointer
  // returned below is therefore not null, though the mesh may be empty.
  localShape();
  return mesh_;
}

// Builds the mesh on first use and keeps it in the mutable mesh_, so later calls share the same
// data. A mesh already given to setMesh() wins over the scene fields, and among those a primitive
// name wins over vertices_ and triangles_.
ShapeDef MeshCollider::localShape() const {
  if (!mesh_) {
    auto m = std::make_shared<TriangleMesh>();
    if (!primitive_.empty()) {
      const auto it = std::find_if(kPrimitives.begin(), kPrimitives.end(),
                                   [&](const auto& p) { return primitive_ == p.name; });
      if (it == kPrimitives.end()) {
        // The mesh stays empty but is still stored below, so a wrong name is logged once and not
        // on each call.
        logError(
            "MeshCollider on '{}': unknown primitive '{}' (Box, Sphere, Capsule, Cylinder, "
            "Plane or Ramp)",
            name(), primitive_);
      } else {
        const MeshData data = buildPrimitiveMesh(it->mesh);
        // Positions are copied one for one and in order, which keeps the primitive's indices valid
        // for the new list.
        for (const MeshVertex& v : data.vertices) m->vertices.push_back(v.position);
        m->indices = data.indices;
      }
    } else {
      m->vertices = vertices_;
      // A negative index is kept out of range, so the world names it.
      for (int i : triangles_)
        m->indices.push_back(i < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(i));
    }
    mesh_ = std::move(m);
  }
  return ShapeDef::triangleMesh(mesh_);
}

void MeshCollider::reflect(TypeBuilder& t) {
  reflectCommon(t);
  // mesh_ is not listed, so a mesh set in code is not reachable through these fields.
  t.field("primitive", &MeshCollider::primitive_)
      .field("vertices", &MeshCollider::vertices_)
      .field("triangles", &MeshCollider::triangles_);
}

// --- Scene file fields --------------------------------------------------------

bool FieldCodec<CombineMode>::read(CombineMode& out, const Value& v, const FieldContext& ctx,
                                   std::string& error) {
  // The order must match the numeric values of CombineMode, because the index is cast straight to
  // it: "Multiply" is found at 2 and becomes value 2.
  static constexpr std::array<const char*, 4> kNames{"Average", "Minimum", "Multiply", "Maximum"};
  if (v.isString()) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (v.asString() == kNames[i]) {
        out = static_cast<CombineMode>(i);
        return true;
      }
    }
    error = "unknown combine rule '" + v.asString() + "' (Average, Minimum, Multiply or Maximum)";
    return false;
  }
  int i = 0;
  if (!FieldCodec<int>::read(i, v, ctx, error)) return false;
  // Checked before the cast so that no value outside the four rules gets through: 4 fails with
  // "combine rule 4 is not 0..3".
  if (i < 0 || i > 3) return error = "combine rule " + std::to_string(i) + " is not 0..3", false;
  out = static_cast<CombineMode>(i);
  return true;
}

bool FieldCodec<Axis>::read(Axis& out, const Value& v, const FieldContext& ctx,
                            std::string& error) {
  int i = -1;
  if (v.isString()) {
    const std::string& s = v.asString();
    // The match is case-sensitive: "Y" gives 1, while "y" gives -1 and is reported as unknown.
    i = s == "X" ? 0 : (s == "Y" ? 1 : (s == "Z" ? 2 : -1));
    if (i < 0) return error = "unknown axis '" + s + "' (X, Y or Z)", false;
  } else if (!FieldCodec<int>::read(i, v, ctx, error)) {
    return false;
  } else if (i < 0 || i > 2) {
    return error = "axis " + std::to_string(i) + " is not 0..2", false;
  }
  out = static_cast<Axis>(i);
  return true;
}

bool FieldCodec<PhysicMaterial>::read(PhysicMaterial& out, const Value& v, const FieldContext& ctx,
                                      std::string& error) {
  if (!v.isMap()) return error = std::string("expected a map, got ") + v.kindName(), false;
  // Works on a copy that starts from the current values, so keys left out of the map keep what
  // they had.
  PhysicMaterial m = out;
  for (const auto& [key, value] : v.asMap()) {
    bool ok;
    if (key == "staticFriction") {
      ok = readNumberKey(m.staticFriction, value, "staticFriction", error);
    } else if (key == "dynamicFriction") {
      ok = readNumberKey(m.dynamicFriction, value, "dynamicFriction", error);
    } else if (key == "bounciness") {
      ok = readNumberKey(m.bounciness, value, "bounciness", error);
    } else if (key == "frictionCombine") {
      ok = FieldCodec<CombineMode>::read(m.frictionCombine, value, ctx, error);
    } else if (key == "bounceCombine") {
      ok = FieldCodec<CombineMode>::read(m.bounceCombine, value, ctx, error);
    } else {
      error = "unknown key '" + key +
              "' (staticFriction, dynamicFriction, bounciness, frictionCombine, bounceCombine)";
      return false;
    }
    if (!ok) return false;
  }
  // Reached only when each key was read. A map with staticFriction 0.3 and an unknown key fails
  // above, and `out` keeps its old friction.
  out = m;
  return true;
}

}  // namespace engine
