/*
 * Checks build settings, runs and times builds, and answers point and path queries through Detour.
 * Points are converted with toRecast on the way in and fromRecast on the way out. A path query
 * first snaps both ends to polygons with findMeshPoint, then hands them to planPath, while
 * moveOnSurface carries an already snapped point along the mesh. All state sits in Impl, where a
 * present query marks a usable mesh; path queries write to buffers there, so two must not run at
 * once on one mesh.
 */
#include "engine/nav/nav_mesh.h"

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/nav/internal/nav_mesh_internal.h"
#include "engine/nav/internal/recast_convert.h"

namespace engine {

using nav_detail::fromRecast;
using nav_detail::toRecast;

namespace {

bool finite(float v) { return std::isfinite(v); }

std::string checkField(const char* name, float value, float min, bool minInclusive) {
  // The finite test is needed for NaN, which compares false with `min` and would pass both range
  // tests.
  if (!finite(value) || value < min || (!minInclusive && value == min)) {
    return fmt::format("NavMeshBuildSettings.{} is {} but must be {} {}", name, value,
                       minInclusive ? "at least" : "more than", min);
  }
  return {};
}

}  // namespace

std::string NavMeshBuildSettings::validate() const {
  const struct {
    const char* name;
    float value;
    float min;
    bool inclusive;
  } fields[] = {
      {"agentRadius", agentRadius, 0.0f, true},
      {"agentHeight", agentHeight, 0.0f, false},
      {"maxClimb", maxClimb, 0.0f, true},
      {"maxSlope", maxSlope, 0.0f, true},
      {"cellSize", cellSize, 0.01f, true},
      {"cellHeight", cellHeight, 0.01f, true},
      {"minRegionArea", minRegionArea, 0.0f, true},
      {"mergeRegionArea", mergeRegionArea, 0.0f, true},
      {"maxEdgeLength", maxEdgeLength, 0.0f, true},
      {"maxEdgeError", maxEdgeError, 0.0f, true},
      {"detailSampleDistance", detailSampleDistance, 0.0f, true},
      {"detailSampleMaxError", detailSampleMaxError, 0.0f, true},
  };
  // The first bad field in table order is the one reported. The build divides by cellSize and
  // cellHeight, so their minimum is above zero.
  for (const auto& f : fields) {
    if (std::string error = checkField(f.name, f.value, f.min, f.inclusive); !error.empty()) {
      return error;
    }
  }
  if (buildThreads < 0) {
    return fmt::format("NavMeshBuildSettings.buildThreads is {} but must be at least 0",
                       buildThreads);
  }
  // Just the upper bound is left to test; the table has already refused negative and non-finite
  // slopes.
  if (maxSlope >= 90.0f) {
    return fmt::format("NavMeshBuildSettings.maxSlope is {} but must be below 90 degrees",
                       maxSlope);
  }
  return {};
}

float NavPath::length() const {
  float total = 0.0f;
  // Starting at 1 makes an empty or one-corner path 0 long. Corners (0,0,0), (3,0,0), (3,0,4) give
  // 3 + 4 = 7.
  for (std::size_t i = 1; i < corners.size(); ++i) {
    total += Vector3::distance(corners[i - 1], corners[i]);
  }
  return total;
}

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
// Defaulted here and not in the header, because deleting or moving the unique_ptr needs the full
// Impl type.
NavMesh::~NavMesh() = default;
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

NavBuildReport NavMesh::build(const NavGeometry& geometry, const NavMeshBuildSettings& settings) {
  const auto started = std::chrono::steady_clock::now();
  // The old mesh goes before the new build starts, so a failure does not bring it back.
  clear();
  NavBuildReport report;
  report.error = nav_detail::buildNavMesh(*impl_, geometry, settings, report);
  report.ok = report.error.empty();
  // Clearing again guarantees an empty mesh and build id 0, whatever stage the build stopped at.
  if (!report.ok) {
    clear();
    report.polygonCount = 0;
  }
  report.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  return report;
}

void NavMesh::clear() {
  // A moved-from mesh has no Impl; a new one makes it usable for building again.
  if (!impl_) impl_ = std::make_unique<Impl>();
  // The query points into the mesh, so it goes first. The settings are left alone and still
  // describe the last successful build.
  impl_->query.reset();
  impl_->mesh.reset();
  impl_->polygonCount = 0;
  impl_->buildId = 0;
}

bool NavMesh::empty() const { return !impl_ || !impl_->query; }
int NavMesh::polygonCount() const { return impl_ ? impl_->polygonCount : 0; }

const NavMeshBuildSettings& NavMesh::settings() const {
  // Gives a moved-from mesh something lasting to return a reference to.
  static const NavMeshBuildSettings defaults{};
  return impl_ ? impl_->settings : defaults;
}

std::uint64_t NavMesh::buildId() const { return impl_ ? impl_->buildId : 0; }

Vector3 NavMesh::agentExtents() const {
  const NavMeshBuildSettings& s = settings();
  // The cell term keeps the box at least two cells to each side for a thin agent. The defaults
  // give max(1.0, 0.5) = 1 m across and 1 + 0.4 = 1.4 m vertically.
  const float across = std::max(2.0f * s.agentRadius, 2.0f * s.cellSize);
  return {across, 0.5f * s.agentHeight + s.maxClimb, across};
}

Vector3 NavMesh::destinationExtents() const {
  const NavMeshBuildSettings& s = settings();
  // The defaults give 2 m across and 4 m vertically; a radius of 1 m widens it to 4 m.
  const float across = std::max(4.0f * s.agentRadius, 2.0f);
  return {across, 2.0f * s.agentHeight, across};
}

std::optional<Vector3> NavMesh::nearestPoint(Vector3 point, Vector3 halfExtents) const {
  if (auto found = nav_detail::findMeshPoint(*this, point, halfExtents)) return found->position;
  return std::nullopt;
}

std::optional<Vector3> NavMesh::nearestPoint(Vector3 point) const {
  return nearestPoint(point, destinationExtents());
}

NavPath NavMesh::findPath(Vector3 from, Vector3 to) const {
  const auto start = nav_detail::findMeshPoint(*this, from, agentExtents());
  // A default NavPath has status None and no corners, which is how a failed lookup is reported.
  if (!start) return {};
  const auto goal = nav_detail::findMeshPoint(*this, to, destinationExtents());
  if (!goal) return {};
  return nav_detail::planPath(*this, *start, *goal);
}

namespace nav_detail {

std::optional<MeshPoint> findMeshPoint(const NavMesh& mesh, Vector3 point, Vector3 halfExtents) {
  NavMeshAccess::Impl* impl = NavMeshAccess::impl(mesh);
  if (!impl || !impl->query || !point.isFinite() || !halfExtents.isFinite()) return std::nullopt;
  const auto centre = toRecast(point);
  // Negative half extents are raised to zero, so the box is never inverted.
  const auto extents = toRecast(Vector3::max(halfExtents, Vector3::zero()));
  dtPolyRef ref = 0;
  float nearest[3] = {};
  // Detour also reports success when no polygon lies in the box, and then leaves the reference at
  // 0, so both are checked.
  if (dtStatusFailed(impl->query->findNearestPoly(centre.data(), extents.data(), &impl->filter,
                                                  &ref, nearest)) ||
      ref == 0) {
    return std::nullopt;
  }
  return MeshPoint{ref, fromRecast(nearest)};
}

// Works in two stages: findPath fills the shared buffer with the polygons to cross, then
// findStraightPath pulls a line through them and yields the corners. Status stays None until both
// have succeeded.
NavPath planPath(const NavMesh& mesh, const MeshPoint& start, const MeshPoint& goal) {
  NavMeshAccess::Impl* impl = NavMeshAccess::impl(mesh);
  NavPath path;
  if (!impl || !impl->query) return path;
  const auto from = toRecast(start.position);
  const auto to = toRecast(goal.position);
  int polyCount = 0;
  const dtStatus found =
      impl->query->findPath(start.polygon, goal.polygon, from.data(), to.data(), &impl->filter,
                            impl->polys.data(), &polyCount, kMaxPathPolys);
  if (dtStatusFailed(found) || polyCount == 0) return path;
  // A successful search may still have stopped short, so the last polygon must be the goal's and
  // neither detail flag may be set.
  const bool reachesGoal = impl->polys[static_cast<std::size_t>(polyCount - 1)] == goal.polygon &&
                           !dtStatusDetail(found, DT_PARTIAL_RESULT) &&
                           !dtStatusDetail(found, DT_BUFFER_TOO_SMALL);

  int cornerCount = 0;
  // The buffer holds three floats per corner.
  const int maxCorners = static_cast<int>(impl->cornerPoints.size() / 3);
  // For a partial path Detour clamps the goal onto the last polygon reached: the closest
  // reachable point.
  if (dtStatusFailed(impl->query->findStraightPath(from.data(), to.data(), impl->polys.data(),
                                                   polyCount, impl->cornerPoints.data(), nullptr,
                                                   nullptr, &cornerCount, maxCorners)) ||
      cornerCount == 0) {
    return path;
  }
  path.corners.reserve(static_cast<std::size_t>(cornerCount));
  for (int i = 0; i < cornerCount; ++i) {
    path.corners.push_back(fromRecast(&impl->cornerPoints[static_cast<std::size_t>(i) * 3]));
  }
  path.status = reachesGoal ? NavPathStatus::Complete : NavPathStatus::Partial;
  return path;
}

// Slides the point towards `to` without leaving the mesh, so a wall stops or deflects it. On bad
// input or a failed move the agent's point comes back unchanged.
MeshPoint moveOnSurface(const NavMesh& mesh, const MeshPoint& from, Vector3 to) {
  NavMeshAccess::Impl* impl = NavMeshAccess::impl(mesh);
  if (!impl || !impl->query || !to.isFinite()) return from;
  const auto start = toRecast(from.position);
  const auto end = toRecast(to);
  float result[3] = {};
  constexpr int kMaxVisited = 16;
  dtPolyRef visited[kMaxVisited] = {};
  int visitedCount = 0;
  if (dtStatusFailed(impl->query->moveAlongSurface(from.polygon, start.data(), end.data(),
                                                   &impl->filter, result, visited, &visitedCount,
                                                   kMaxVisited)) ||
      visitedCount == 0) {
    return from;
  }
  // The last polygon visited is the one the move ended in.
  MeshPoint moved{visited[visitedCount - 1], fromRecast(result)};
  // The move works in the plane; put the point back on the polygon's surface.
  float height = 0.0f;
  if (dtStatusSucceed(impl->query->getPolyHeight(moved.polygon, result, &height))) {
    moved.position.y = height;
  } else {
    // Rounding left the point a hair outside the polygon: take the nearest point on it.
    float closest[3] = {};
    if (dtStatusSucceed(impl->query->closestPointOnPoly(moved.polygon, result, closest, nullptr))) {
      moved.position = fromRecast(closest);
    }
  }
  return moved;
}

// Reference 0 means no polygon. A reference from another build may still look valid here, so
// callers that keep one must compare buildId() as well.
bool isValidPolygon(const NavMesh& mesh, dtPolyRef polygon) {
  const NavMeshAccess::Impl* impl = NavMeshAccess::impl(mesh);
  return impl && impl->mesh && polygon != 0 && impl->mesh->isValidPolyRef(polygon);
}

}  // namespace nav_detail

}  // namespace engine
