#pragma once
// Vertex data of the unit primitive meshes (sizes are in frame.h). Built on
// the CPU so their shape can be checked headless; the renderer uploads them.

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/frame.h"

namespace engine {

struct MeshVertex {
  Vector3 position;  // metres, mesh space
  Vector3 normal;    // unit, outward
};

// Triangles are wound so that cross(b - a, c - a) points along the outward
// normal; the renderer treats that winding as front-facing.
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
};

MeshData buildPrimitiveMesh(PrimitiveMesh mesh);

}  // namespace engine
