#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/nav/nav_geometry.h"

namespace engine {
namespace {

struct Shape {
  std::string name;
  // Adds the shape and returns a point inside it (world space).
  std::function<Vector3(NavGeometry&, const NavTransform&)> add;
};

struct Placement {
  std::string name;
  NavTransform transform;
};

// Every face of a convex shape must face away from its inside, whatever the transform:
// the top faces are then the walkable ones.
TEST(NavGeometry, ShapesWindEveryFaceOutward) {
  const Shape shapes[] = {
      {"box",
       [](NavGeometry& g, const NavTransform& t) {
         g.addBox({1, 2, 3}, {2, 1, 4}, t);
         return t.apply({1, 2, 3});
       }},
      {"box with a negative size",
       [](NavGeometry& g, const NavTransform& t) {
         g.addBox({0, 0, 0}, {-2, 1, 1}, t);
         return t.apply({0, 0, 0});
       }},
      {"ramp",
       [](NavGeometry& g, const NavTransform& t) {
         g.addRamp({0, 1, 0}, {2, 2, 6}, t);
         return t.apply({0, 1 - 1.0f / 3.0f, 1});  // the wedge's centroid
       }},
      {"cylinder",
       [](NavGeometry& g, const NavTransform& t) {
         g.addCylinder({0, 1, 0}, 0.5f, 2, t, 12);
         return t.apply({0, 1, 0});
       }},
  };
  const Placement placements[] = {
      {"identity", {}},
      {"moved and turned", {{5, -2, 7}, Quaternion::angleAxis(37, {1, 1, 0}), {1, 1, 1}}},
      {"stretched", {{0, 0, 0}, Quaternion::euler(0, 90, 0), {2, 0.5f, 3}}},
      {"mirrored in x", {{0, 0, 0}, Quaternion::identity(), {-1, 1, 1}}},
      {"mirrored in y, turned", {{1, 1, 1}, Quaternion::euler(20, 0, 0), {1, -2, 1}}},
      {"mirrored in all axes", {{0, 0, 0}, Quaternion::identity(), {-1, -1, -1}}},
  };
  for (const Shape& shape : shapes) {
    for (const Placement& placement : placements) {
      SCOPED_TRACE(shape.name + ", " + placement.name);
      NavGeometry g;
      const Vector3 inside = shape.add(g, placement.transform);
      ASSERT_GT(g.triangleCount(), 0u);
      const auto& v = g.vertices();
      const auto& idx = g.indices();
      for (std::size_t t = 0; t < g.triangleCount(); ++t) {
        const Vector3 a = v[idx[3 * t]], b = v[idx[3 * t + 1]], c = v[idx[3 * t + 2]];
        const Vector3 normal = Vector3::cross(b - a, c - a);
        const Vector3 outward = (a + b + c) / 3.0f - inside;
        EXPECT_GT(Vector3::dot(normal, outward), 0.0f) << "triangle " << t;
      }
    }
  }
}

TEST(NavGeometry, MeshesKeepTheirFacingUnderMirroringAndFlagBadIndices) {
  const Vector3 verts[] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};  // faces up
  const std::uint32_t tris[] = {0, 1, 2, 0, 1, 7};
  NavGeometry g;
  g.addTriangle({5, 5, 5}, {6, 5, 5}, {5, 6, 5});  // other vertices before the mesh
  g.addMesh(verts, tris, {{0, 0, 0}, Quaternion::identity(), {-1, 1, 1}});
  ASSERT_EQ(g.triangleCount(), 3u);
  const auto& v = g.vertices();
  const auto& idx = g.indices();
  const Vector3 normal = Vector3::cross(v[idx[4]] - v[idx[3]], v[idx[5]] - v[idx[3]]);
  EXPECT_GT(normal.y, 0.0f) << "mirroring must not turn a floor upside down";
  // Index 7 exists in the combined list, but not in the mesh it came with.
  EXPECT_GE(std::max({idx[6], idx[7], idx[8]}), v.size());
}

}  // namespace
}  // namespace engine
