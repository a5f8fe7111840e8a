#pragma once
// Input geometry for building a navigation mesh: a triangle soup in world space.
//
// Winding: a triangle (a, b, c) faces the side that cross(b - a, c - a) points to. Seen from
// that side its corners run clockwise (left-handed, y up). Only triangles that face up
// (within the agent's maximum slope) can be walked on; the rest are obstacles. The shape
// helpers below always wind their faces outward, also under a mirroring (negative) scale.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// Where a shape sits in the world: scale first, then rotation, then position.
struct NavTransform {
  Vector3 position = Vector3::zero();  // metres
  Quaternion rotation = Quaternion::identity();
  Vector3 scale = Vector3::one();

  Vector3 apply(Vector3 local) const { return position + rotation * Vector3::scale(local, scale); }
};

class NavGeometry {
 public:
  void addTriangle(Vector3 a, Vector3 b, Vector3 c);
  // Triangles given as index triples into `vertices`, placed by `transform`. Indices out of
  // range are kept and reported by the mesh build (which names the triangle), not dropped here.
  void addMesh(std::span<const Vector3> vertices, std::span<const std::uint32_t> indices,
               const NavTransform& transform = {});
  // A box of full size `size` (metres) centred on `center` in the transform's local space.
  void addBox(Vector3 center, Vector3 size, const NavTransform& transform = {});
  // A wedge filling the box `center`/`size`: its floor is the whole bottom face and its
  // slope rises from the bottom edge at local -z to the top edge at local +z.
  void addRamp(Vector3 center, Vector3 size, const NavTransform& transform = {});
  // An upright cylinder (axis along local y) of `height` metres around `center`.
  void addCylinder(Vector3 center, float radius, float height, const NavTransform& transform = {},
                   int segments = 16);
  void append(const NavGeometry& other);
  void clear();

  const std::vector<Vector3>& vertices() const { return vertices_; }
  // Three indices per triangle.
  const std::vector<std::uint32_t>& indices() const { return indices_; }
  std::size_t triangleCount() const { return indices_.size() / 3; }
  bool empty() const { return indices_.empty(); }

 private:
  std::uint32_t addVertex(Vector3 v);
  // The shapes list their faces wound outward in local space; a mirroring transform (or a
  // negative size) turns them inside out, so `flip` reverses them back.
  void addFace(std::uint32_t a, std::uint32_t b, std::uint32_t c, bool flip);
  void addQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, bool flip);

  std::vector<Vector3> vertices_;
  std::vector<std::uint32_t> indices_;
};

}  // namespace engine
