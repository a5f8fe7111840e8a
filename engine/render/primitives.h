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

// Round shapes have a coarse version for when they cover few pixels and a
// coarser one still for the shadows they cast; the flat ones are the same at
// every level.
enum class MeshDetail : uint8_t { High, Low, Shadow };

MeshData buildPrimitiveMesh(PrimitiveMesh mesh, MeshDetail detail = MeshDetail::High);

// Radius of a sphere around the mesh's origin that holds all of it.
float primitiveBoundingRadius(PrimitiveMesh mesh);

}  // namespace engine
