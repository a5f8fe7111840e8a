/*
 * Generates the vertices and triangle indices of the primitive shapes. buildPrimitiveMesh picks a
 * tessellation for the detail level and calls one generator, which fills a MeshBuilder and takes
 * the mesh out at the end. The generators supply outward normals and corners in order round each
 * face; the builder derives the winding from those normals. Where faces meet at a hard edge the
 * vertices are duplicated, since a vertex has one normal.
 */
#include "engine/render/primitives.h"

#include <cmath>

namespace engine {

namespace {

// Tessellation of the round shapes: segments around the y axis and rings
// from pole to pole (even, so there is an equator to stretch a capsule at).
struct Tessellation {
  int segments, rings;
};
constexpr Tessellation kHigh{24, 16};
constexpr Tessellation kLow{12, 8};
constexpr Tessellation kShadow{8, 4};

class MeshBuilder {
 public:
  uint32_t vertex(Vector3 p, Vector3 n) {
    mesh_.vertices.push_back({p, n.normalized()});
    return static_cast<uint32_t>(mesh_.vertices.size() - 1);
  }

  // Fixes the winding from the vertex normals, so generators need not care.
  void triangle(uint32_t a, uint32_t b, uint32_t c) {
    const auto& v = mesh_.vertices;
    const Vector3 face =
        Vector3::cross(v[b].position - v[a].position, v[c].position - v[a].position);
    if (face.sqrMagnitude() < 1e-14f) return;  // degenerate (at a pole)
    // The summed normals point outward, so a face pointing against them gets its last two corners
    // swapped.
    const Vector3 n = v[a].normal + v[b].normal + v[c].normal;
    if (Vector3::dot(face, n) < 0.0f) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }

  // Splits along a-c, so the corners must run round the edge. Where two of them meet at a pole,
  // one triangle is dropped and the other stays.
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }

  // A flat quad of four corners with one normal.
  void flatQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n) {
    // C++ does not fix the order of the four vertex calls, so the numbering may vary, but each
    // index stays with its corner.
    quad(vertex(a, n), vertex(b, n), vertex(c, n), vertex(d, n));
  }

  void flatTriangle(Vector3 a, Vector3 b, Vector3 c, Vector3 n) {
    triangle(vertex(a, n), vertex(b, n), vertex(c, n));
  }

  // Moves the mesh out, so this is the last call on a builder.
  MeshData take() { return std::move(mesh_); }

 private:
  MeshData mesh_;
};

Vector3 ringPoint(int segment, int segments, float radius, float y) {
  // The point for segment == segments falls on segment 0 again, up to rounding, which closes the
  // ring.
  const float phi = 2.0f * math::kPi * static_cast<float>(segment) / static_cast<float>(segments);
  return {radius * std::cos(phi), y, radius * std::sin(phi)};
}

MeshData box() {
  MeshBuilder b;
  const Vector3 axes[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
  for (int axis = 0; axis < 3; ++axis) {
    for (float side : {-1.0f, 1.0f}) {
      const Vector3 n = axes[axis] * side;
      const Vector3 u = axes[(axis + 1) % 3] * 0.5f;
      const Vector3 v = axes[(axis + 2) % 3] * 0.5f;
      const Vector3 c = n * 0.5f;
      // The corners already run the right way for side 1; for side -1 triangle swaps them.
      b.flatQuad(c - u - v, c + u - v, c + u + v, c - u + v, n);
    }
  }
  return b.take();
}

// A latitude-longitude sphere of radius 0.5 whose upper half is lifted by
// `stretch` and lower half lowered by it: stretch 0 is a sphere, 0.5 a capsule.
MeshData roundedBody(float stretch, Tessellation t) {
  MeshBuilder b;
  std::vector<std::vector<uint32_t>> rings;
  for (int ring = 0; ring <= t.rings; ++ring) {
    const float theta = math::kPi * static_cast<float>(ring) / static_cast<float>(t.rings);
    const bool upper = ring <= t.rings / 2;
    // The equator is emitted twice when stretched: once for each half.
    const int copies = (stretch > 0.0f && ring == t.rings / 2) ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
      // The first equator ring ends the upper half, the second starts the lower one. With stretch
      // 0.5 they sit at y = 0.5 and -0.5, and the quads between them form the capsule's straight
      // wall, 1 tall within a total height of 2.
      const float lift = (upper && copy == 0) ? stretch : -stretch;
      std::vector<uint32_t> ids;
      for (int s = 0; s <= t.segments; ++s) {
        const Vector3 n = ringPoint(s, t.segments, std::sin(theta), std::cos(theta));
        ids.push_back(b.vertex(n * 0.5f + Vector3{0, lift, 0}, n));
      }
      rings.push_back(std::move(ids));
    }
  }
  for (size_t r = 0; r + 1 < rings.size(); ++r) {
    for (int s = 0; s < t.segments; ++s) {
      b.quad(rings[r][s], rings[r][s + 1], rings[r + 1][s + 1], rings[r + 1][s]);
    }
  }
  return b.take();
}

MeshData cylinder(Tessellation t) {
  MeshBuilder b;
  for (int s = 0; s < t.segments; ++s) {
    const Vector3 n0 = ringPoint(s, t.segments, 1.0f, 0.0f);
    const Vector3 n1 = ringPoint(s + 1, t.segments, 1.0f, 0.0f);
    // The wall has radial normals and the caps below add their own rim vertices facing up or down,
    // which keeps the rim sharp.
    b.quad(b.vertex(n0 * 0.5f + Vector3{0, -1, 0}, n0), b.vertex(n1 * 0.5f + Vector3{0, -1, 0}, n1),
           b.vertex(n1 * 0.5f + Vector3{0, 1, 0}, n1), b.vertex(n0 * 0.5f + Vector3{0, 1, 0}, n0));
  }
  for (float y : {-1.0f, 1.0f}) {
    const Vector3 n{0, y, 0};
    const uint32_t centre = b.vertex({0, y, 0}, n);
    std::vector<uint32_t> rim;
    for (int s = 0; s <= t.segments; ++s) {
      rim.push_back(b.vertex(ringPoint(s, t.segments, 0.5f, y), n));
    }
    for (int s = 0; s < t.segments; ++s) b.triangle(centre, rim[s], rim[s + 1]);
  }
  return b.take();
}

MeshData plane() {
  MeshBuilder b;
  b.flatQuad({-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, Vector3::up());
  return b.take();
}

MeshData ramp() {
  MeshBuilder b;
  const float h = 0.5f;
  // Bottom, high back wall, slope.
  b.flatQuad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, Vector3::down());
  b.flatQuad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, Vector3::forward());
  // Climbs from the low edge at z = -0.5 to the top of the wall at z = 0.5; (0, 1, -1) is at right
  // angles to that climb.
  b.flatQuad({-h, -h, -h}, {h, -h, -h}, {h, h, h}, {-h, h, h}, Vector3{0, 1, -1}.normalized());
  for (float x : {-h, h}) {
    b.flatTriangle({x, -h, -h}, {x, -h, h}, {x, h, h}, Vector3{x, 0, 0}.normalized());
  }
  return b.take();
}

}  // namespace

MeshData buildPrimitiveMesh(PrimitiveMesh mesh, MeshDetail detail) {
  const Tessellation t =
      detail == MeshDetail::High ? kHigh : (detail == MeshDetail::Low ? kLow : kShadow);
  switch (mesh) {
    case PrimitiveMesh::Box:
      return box();
    case PrimitiveMesh::Sphere:
      return roundedBody(0.0f, t);
    case PrimitiveMesh::Capsule:
      return roundedBody(0.5f, t);
    case PrimitiveMesh::Cylinder:
      return cylinder(t);
    case PrimitiveMesh::Plane:
      return plane();
    case PrimitiveMesh::Ramp:
      return ramp();
  }
  // Reached by a value that no case lists.
  return box();
}

// Distance to the farthest point of each unscaled shape above, so a size changed there must change
// here. The cylinder's rim is 0.5 out and 1 up, sqrt(0.25 + 1); a plane corner is 5 along x and z,
// sqrt(50); box and ramp corners are 0.5 on each axis, sqrt(0.75).
float primitiveBoundingRadius(PrimitiveMesh mesh) {
  switch (mesh) {
    case PrimitiveMesh::Sphere:
      return 0.5f;
    case PrimitiveMesh::Capsule:
      return 1.0f;
    case PrimitiveMesh::Cylinder:
      return std::sqrt(1.25f);
    case PrimitiveMesh::Plane:
      return std::sqrt(50.0f);
    case PrimitiveMesh::Box:
    case PrimitiveMesh::Ramp:
      break;
  }
  return std::sqrt(0.75f);
}

}  // namespace engine
