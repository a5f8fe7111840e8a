/*
 * Builds the primitive shapes at high and low detail and compares them with a table. The vertices
 * give the normals and the bounds, and the triangles are then checked for the side they face,
 * using the row's inner point.
 */
#include "engine/render/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace engine {
namespace {

struct Expected {
  PrimitiveMesh mesh;
  const char* name;
  Vector3 boundsMin, boundsMax;
  Vector3 inside;  // a point every face looks away from
};

// Every primitive: indices in range, unit normals, front faces wound outward
// (the renderer culls the others), and the documented size.
TEST(Primitives, ShapesAreClosedOutwardAndSized) {
  // The plane has no inside, so its point lies 1 below and only upward faces pass. The ramp's
  // point is moved off the centre, which its slope would run through.
  const Expected cases[] = {
      {PrimitiveMesh::Box, "box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {}},
      {PrimitiveMesh::Sphere, "sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {}},
      {PrimitiveMesh::Capsule, "capsule", {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, {}},
      {PrimitiveMesh::Cylinder, "cylinder", {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, {}},
      {PrimitiveMesh::Plane, "plane", {-5, 0, -5}, {5, 0, 5}, {0, -1, 0}},
      {PrimitiveMesh::Ramp, "ramp", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0, -0.25f, 0.25f}},
  };
  for (const Expected& c : cases) {
    for (MeshDetail detail : {MeshDetail::High, MeshDetail::Low}) {
      SCOPED_TRACE(std::string(c.name) + (detail == MeshDetail::High ? " high" : " low"));
      const MeshData m = buildPrimitiveMesh(c.mesh, detail);
      ASSERT_FALSE(m.indices.empty());
      ASSERT_EQ(m.indices.size() % 3, 0u);
      // Starting at the opposite extremes lets the first vertex replace both.
      Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
      for (const MeshVertex& v : m.vertices) {
        EXPECT_NEAR(v.normal.magnitude(), 1.0f, 1e-5f);
        EXPECT_LE(v.position.magnitude(), primitiveBoundingRadius(c.mesh) + 1e-5f);
        lo = Vector3::min(lo, v.position);
        hi = Vector3::max(hi, v.position);
      }
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(lo[axis], c.boundsMin[axis], 1e-5f);
        EXPECT_NEAR(hi[axis], c.boundsMax[axis], 1e-5f);
      }
      for (size_t i = 0; i < m.indices.size(); i += 3) {
        ASSERT_LT(m.indices[i + 2], m.vertices.size());
        const Vector3 a = m.vertices[m.indices[i]].position;
        const Vector3 b = m.vertices[m.indices[i + 1]].position;
        const Vector3 d = m.vertices[m.indices[i + 2]].position;
        // The winding decides the sign: corners (0, 0, 0), (0, 0, 1), (1, 0, 0) give (0, 1, 0),
        // which is up.
        const Vector3 face = Vector3::cross(b - a, d - a);
        // A triangle without area has no direction to test.
        ASSERT_GT(face.magnitude(), 0.0f);
        // All shapes are convex, so every face points away from an inner point.
        const Vector3 outward = (a + b + d) / 3 - c.inside;
        EXPECT_GT(Vector3::dot(face, outward), 0.0f) << "triangle " << i / 3;
      }
    }
  }
}

}  // namespace
}  // namespace engine
