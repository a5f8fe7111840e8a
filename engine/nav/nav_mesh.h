#pragma once
// A navigation mesh built from level geometry, and path queries on it.
//
// One mesh covers the whole level. Queries are single-threaded (they share search buffers)
// and never fail loudly: an empty mesh, or a point too far from it, gives "not found".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/nav/nav_geometry.h"

namespace engine {

// What the mesh is built for. The defaults fit a human-sized character.
struct NavMeshBuildSettings {
  float agentRadius = 0.5f;           // metres kept clear of walls
  float agentHeight = 2.0f;           // metres of headroom needed
  float maxClimb = 0.4f;              // metres: the highest step walked up or down
  float maxSlope = 45.0f;             // degrees from horizontal
  float cellSize = 0.25f;             // metres: horizontal sampling; smaller is finer and slower
  float cellHeight = 0.1f;            // metres: vertical sampling
  float minRegionArea = 4.0f;         // square metres: smaller islands are dropped
  float mergeRegionArea = 20.0f;      // square metres: smaller regions merge into neighbours
  float maxEdgeLength = 12.0f;        // metres along a wall before an extra vertex
  float maxEdgeError = 1.3f;          // cells the outline may stray from the walls
  float detailSampleDistance = 6.0f;  // cells between height samples on each polygon
  float detailSampleMaxError = 1.0f;  // cells of height error allowed
  // Worker threads for the build (the level is built in tiles); 0 picks one per core, up to
  // 8. The result is the same for any count.
  int buildThreads = 0;

  // Empty when every value is usable; otherwise what is wrong, naming the field.
  std::string validate() const;
};

struct NavBuildReport {
  bool ok = false;
  std::string error;          // why the build failed; empty when ok
  double milliseconds = 0.0;  // wall-clock time of the build
  int polygonCount = 0;
  int triangleCount = 0;  // input triangles
};

enum class NavPathStatus {
  None,      // no path: no mesh, or a point not on or near it
  Partial,   // the goal cannot be reached; the path ends at the closest reachable point
  Complete,  // the path ends at the goal (snapped onto the mesh)
};

struct NavPath {
  NavPathStatus status = NavPathStatus::None;
  // From the start to the end, both on the mesh; a turn at every inner corner.
  std::vector<Vector3> corners;

  bool found() const { return status != NavPathStatus::None; }
  // Metres along the corners; 0 for no path.
  float length() const;
};

class NavMesh {
 public:
  NavMesh();
  ~NavMesh();
  NavMesh(NavMesh&&) noexcept;
  NavMesh& operator=(NavMesh&&) noexcept;
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Replaces the mesh. On failure the mesh is left empty and the report says why.
  NavBuildReport build(const NavGeometry& geometry, const NavMeshBuildSettings& settings = {});
  void clear();

  bool empty() const;
  int polygonCount() const;
  const NavMeshBuildSettings& settings() const;
  // Different for every build of every mesh (0 for none), so state computed against one
  // build can tell when it is stale.
  std::uint64_t buildId() const;

  // The point on the mesh nearest to `point` within the box `point` ± `halfExtents`.
  std::optional<Vector3> nearestPoint(Vector3 point, Vector3 halfExtents) const;
  // As above, with the box used for the destinations of agents.
  std::optional<Vector3> nearestPoint(Vector3 point) const;
  // A path between the mesh points nearest to `from` and `to`; `from` is looked for within
  // agentExtents() and `to` within destinationExtents().
  NavPath findPath(Vector3 from, Vector3 to) const;

  // Half extents of the box in which an agent's position must find the mesh to stand on it:
  // two radii across, half the height plus a step up and down.
  Vector3 agentExtents() const;
  // Half extents of the box searched for a destination: wider and taller, so a waypoint
  // above the floor or just inside an obstacle still finds the floor near it.
  Vector3 destinationExtents() const;

 private:
  friend struct NavMeshAccess;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
