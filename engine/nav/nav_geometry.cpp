/*
 * Turns shapes into indexed world-space triangles, which the mesh build reads through vertices()
 * and indices(). The shape helpers work out corners in local space, put them through the transform
 * and store them with addVertex; addFace and addQuad then list faces by the returned indices.
 * Between calls to clear, data is only appended, so earlier indices stay good. Winding decides
 * what can be walked on, so the transformed shapes work out one flip flag and pass it to all their
 * faces.
 */
#include "engine/nav/nav_geometry.h"

#include <algorithm>
#include <array>

namespace engine {

namespace {
// True when an odd number of axes is negated: the shape is turned inside out. Zero counts as
// positive, so a flat box keeps its top face up.
bool mirrored(Vector3 scale, Vector3 size) {
  // Scale (-1, 1, 1) with a positive size gives one negative, so the shape is mirrored; scale (-1,
  // 1, -1) gives two, which is a half turn and keeps the winding.
  int negatives = 0;
  for (int axis = 0; axis < 3; ++axis) negatives += (scale[axis] < 0.0f) + (size[axis] < 0.0f);
  return negatives % 2 == 1;
}
}  // namespace

// Keeps the caller's winding as given, since there is no transform here that could mirror it.
void NavGeometry::addTriangle(Vector3 a, Vector3 b, Vector3 c) {
  const std::uint32_t ia = addVertex(a);
  const std::uint32_t ib = addVertex(b);
  const std::uint32_t ic = addVertex(c);
  indices_.insert(indices_.end(), {ia, ib, ic});
}

void NavGeometry::addMesh(std::span<const Vector3> vertices, std::span<const std::uint32_t> indices,
                          const NavTransform& transform) {
  // Taken before the vertices go in: with 8 already stored, this mesh's index 2 becomes 10.
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  for (const Vector3& v : vertices) vertices_.push_back(transform.apply(v));
  const bool flip = mirrored(transform.scale, Vector3::one());
  // One or two indices left over at the end form no triangle and are dropped: 8 indices give 6,
  // two triangles.
  const std::size_t whole = indices.size() - indices.size() % 3;
  for (std::size_t i = 0; i < whole; i += 3) {
    std::array<std::uint32_t, 3> t{};
    for (std::size_t k = 0; k < 3; ++k) {
      // An index past this mesh's own vertices stays out of range after the offset, so the
      // build reports it instead of silently using another shape's vertex.
      const std::uint32_t index = indices[i + k];
      t[k] = index < vertices.size() ? base + index : static_cast<std::uint32_t>(-1);
    }
    addFace(t[0], t[1], t[2], flip);
  }
}

void NavGeometry::addBox(Vector3 center, Vector3 size, const NavTransform& transform) {
  const Vector3 h = size * 0.5f;
  std::array<std::uint32_t, 8> v{};
  // Corners are numbered by bits: 1 = +x, 2 = +y, 4 = +z.
  for (int i = 0; i < 8; ++i) {
    // Corner 5 has bits 1 and 4, so it is (+x, -y, +z). A negative size swaps the sides, which is
    // why it counts towards `flip`.
    const Vector3 local{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
    v[i] = addVertex(transform.apply(center + local));
  }
  const bool flip = mirrored(transform.scale, size);
  addQuad(v[1], v[3], v[7], v[5], flip);  // +x
  addQuad(v[0], v[4], v[6], v[2], flip);  // -x
  addQuad(v[2], v[6], v[7], v[3], flip);  // +y
  addQuad(v[0], v[1], v[5], v[4], flip);  // -y
  addQuad(v[4], v[5], v[7], v[6], flip);  // +z
  addQuad(v[0], v[2], v[3], v[1], flip);  // -z
}

void NavGeometry::addRamp(Vector3 center, Vector3 size, const NavTransform& transform) {
  const Vector3 h = size * 0.5f;
  auto corner = [&](float x, float y, float z) {
    return addVertex(transform.apply(center + Vector3{x, y, z}));
  };
  const std::uint32_t lowLeft = corner(-h.x, -h.y, -h.z);
  const std::uint32_t lowRight = corner(h.x, -h.y, -h.z);
  const std::uint32_t backLeft = corner(-h.x, -h.y, h.z);
  const std::uint32_t backRight = corner(h.x, -h.y, h.z);
  const std::uint32_t topLeft = corner(-h.x, h.y, h.z);
  const std::uint32_t topRight = corner(h.x, h.y, h.z);
  const bool flip = mirrored(transform.scale, size);
  addQuad(lowLeft, lowRight, backRight, backLeft, flip);  // floor
  addQuad(lowLeft, topLeft, topRight, lowRight, flip);    // slope
  addQuad(backLeft, backRight, topRight, topLeft, flip);  // back wall
  addFace(lowLeft, backLeft, topLeft, flip);
  addFace(lowRight, topRight, backRight, flip);
}

void NavGeometry::addCylinder(Vector3 center, float radius, float height,
                              const NavTransform& transform, int segments) {
  // Fewer than three rim points would enclose no volume.
  segments = std::clamp(segments, 3, 256);
  const float half = height * 0.5f;
  const std::uint32_t bottomCentre = addVertex(transform.apply(center + Vector3{0, -half, 0}));
  const std::uint32_t topCentre = addVertex(transform.apply(center + Vector3{0, half, 0}));
  // From here rim point i has its bottom vertex at first + 2i and its top vertex right after it.
  const auto first = static_cast<std::uint32_t>(vertices_.size());
  for (int i = 0; i < segments; ++i) {
    const float angle = 2.0f * math::kPi * static_cast<float>(i) / static_cast<float>(segments);
    const Vector3 rim{radius * std::cos(angle), 0.0f, radius * std::sin(angle)};
    addVertex(transform.apply(center + rim + Vector3{0, -half, 0}));
    addVertex(transform.apply(center + rim + Vector3{0, half, 0}));
  }
  // A negative radius turns the rim half round, which mirrors nothing.
  const bool flip = mirrored(transform.scale, Vector3{1.0f, height, 1.0f});
  for (int i = 0; i < segments; ++i) {
    const std::uint32_t b0 = first + 2 * static_cast<std::uint32_t>(i);
    // The remainder closes the ring: with 16 segments, segment 15 joins back to rim point 0.
    const std::uint32_t b1 = first + 2 * static_cast<std::uint32_t>((i + 1) % segments);
    addFace(bottomCentre, b0, b1, flip);
    addFace(topCentre, b1 + 1, b0 + 1, flip);
    addQuad(b0, b0 + 1, b1 + 1, b1, flip);
  }
}

void NavGeometry::append(const NavGeometry& other) { addMesh(other.vertices_, other.indices_); }

// Both lists go together, because the indices mean nothing without their vertices.
void NavGeometry::clear() {
  vertices_.clear();
  indices_.clear();
}

std::uint32_t NavGeometry::addVertex(Vector3 v) {
  vertices_.push_back(v);
  return static_cast<std::uint32_t>(vertices_.size() - 1);
}

void NavGeometry::addFace(std::uint32_t a, std::uint32_t b, std::uint32_t c, bool flip) {
  // Swapping two corners reverses the winding and so the side the triangle faces.
  if (flip) std::swap(b, c);
  indices_.insert(indices_.end(), {a, b, c});
}

// The corners must run round the outline in order, as the quad is split along a-c: (1, 3, 7, 5)
// becomes (1, 3, 7) and (1, 7, 5).
void NavGeometry::addQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                          bool flip) {
  addFace(a, b, c, flip);
  addFace(a, c, d, flip);
}

}  // namespace engine
