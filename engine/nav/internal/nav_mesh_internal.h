#pragma once
// The Detour side of NavMesh, shared by the mesh queries and the agent step. Private to
// engine/nav: nothing outside this folder includes Recast or Detour.

#ifndef KESTREL_ENGINE_INTERNALS
#error "private to the engine and its benchmarks: include engine/nav/nav_mesh.h"
#endif

// Spelled with the package's folder so that the benchmarks, which compare against raw Detour
// but do not get Recast's include directory, can include this header too.
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/nav/nav_mesh.h"

namespace engine {

struct NavMesh::Impl {
  struct MeshDeleter {
    void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
  };
  struct QueryDeleter {
    void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
  };

  NavMeshBuildSettings settings;
  std::uint64_t buildId = 0;
  int polygonCount = 0;
  std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  dtQueryFilter filter;
  // Scratch space reused by every path query.
  std::vector<dtPolyRef> polys;
  std::vector<float> cornerPoints;
};

// Reaches a mesh's Detour objects; only code in this folder uses it.
struct NavMeshAccess {
  using Impl = NavMesh::Impl;
  static Impl* impl(const NavMesh& mesh) { return mesh.impl_.get(); }
};

namespace nav_detail {

// Longest polygon corridor a path may have; longer searches end in a partial path.
inline constexpr int kMaxPathPolys = 4096;
// Nodes the path search may open.
inline constexpr int kMaxSearchNodes = 8192;

// A polygon of the mesh and the point on it that a query settled on.
struct MeshPoint {
  dtPolyRef polygon = 0;
  Vector3 position;
};

// Builds the mesh into `impl` (left untouched on failure); returns the error, empty on success.
std::string buildNavMesh(NavMeshAccess::Impl& impl, const NavGeometry& geometry,
                         const NavMeshBuildSettings& settings, NavBuildReport& report);
// Hands a finished Detour mesh to `impl` with its query and filter; returns the error, empty on
// success. Built and loaded meshes both come in here, so they answer queries alike.
std::string installNavMesh(NavMeshAccess::Impl& impl,
                           std::unique_ptr<dtNavMesh, NavMeshAccess::Impl::MeshDeleter> mesh,
                           const NavMeshBuildSettings& settings, int polygons);
// A number no other build or load of any mesh has had.
std::uint64_t newNavBuildId();
// The polygon nearest to `point` within `halfExtents`; none when the mesh is empty.
std::optional<MeshPoint> findMeshPoint(const NavMesh& mesh, Vector3 point, Vector3 halfExtents);
// A path from `start` (on the mesh) to the mesh point nearest to `goal`.
NavPath planPath(const NavMesh& mesh, const MeshPoint& start, const MeshPoint& goal);
// Moves from `from` toward `to` along the mesh surface, sliding along its edges. Returns
// where the move ended, on the surface, and the polygon it ended on.
MeshPoint moveOnSurface(const NavMesh& mesh, const MeshPoint& from, Vector3 to);
// True when `polygon` still belongs to `mesh`.
bool isValidPolygon(const NavMesh& mesh, dtPolyRef polygon);

}  // namespace nav_detail

}  // namespace engine
