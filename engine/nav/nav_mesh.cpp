#include "engine/nav/nav_mesh.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "engine/nav/nav_mesh_internal.h"
#include "engine/nav/recast_convert.h"

namespace engine {

using nav_detail::fromRecast;
using nav_detail::toRecast;

namespace {

// Polygons that can be walked carry this flag; Detour's default filter skips flag-less ones.
constexpr unsigned short kWalkFlag = 0x01;
// The most polygon vertices Detour stores.
constexpr int kVertsPerPoly = DT_VERTS_PER_POLYGON;
// Columns of the build grid: beyond this the build would need hundreds of megabytes.
constexpr long long kMaxGridColumns = 4096LL * 4096LL;

std::atomic<std::uint64_t> nextBuildId{1};

// Keeps Recast's error messages for the build report.
class BuildContext : public rcContext {
 public:
  BuildContext() : rcContext(true) {}
  const std::string& errors() const { return errors_; }

 protected:
  void doLog(const rcLogCategory category, const char* message, const int length) override {
    if (category != RC_LOG_ERROR) return;
    if (!errors_.empty()) errors_ += "; ";
    errors_.append(message, static_cast<std::size_t>(std::max(0, length)));
  }

 private:
  std::string errors_;
};

template <typename T, void (*Free)(T*)>
struct RecastDeleter {
  void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using RecastPtr = std::unique_ptr<T, RecastDeleter<T, Free>>;

using Heightfield = RecastPtr<rcHeightfield, rcFreeHeightField>;
using CompactHeightfield = RecastPtr<rcCompactHeightfield, rcFreeCompactHeightfield>;
using ContourSet = RecastPtr<rcContourSet, rcFreeContourSet>;
using PolyMesh = RecastPtr<rcPolyMesh, rcFreePolyMesh>;
using PolyMeshDetail = RecastPtr<rcPolyMeshDetail, rcFreePolyMeshDetail>;

bool finite(float v) { return std::isfinite(v); }

std::string checkField(const char* name, float value, float min, bool minInclusive) {
  if (!finite(value) || value < min || (!minInclusive && value == min)) {
    return fmt::format("NavMeshBuildSettings.{} is {} but must be {} {}", name, value,
                       minInclusive ? "at least" : "more than", min);
  }
  return {};
}

// The build itself; fills `impl` only when every stage succeeds.
std::string buildInto(NavMeshAccess::Impl& impl, const NavGeometry& geometry,
                      const NavMeshBuildSettings& s, NavBuildReport& report) {
  if (std::string error = s.validate(); !error.empty()) return error;
  if (geometry.empty()) return "the level has no geometry to build a navigation mesh from";

  const std::vector<Vector3>& vertices = geometry.vertices();
  const std::vector<std::uint32_t>& indices = geometry.indices();
  const std::size_t triangleCount = geometry.triangleCount();
  if (vertices.size() > static_cast<std::size_t>(INT32_MAX / 3) ||
      triangleCount > static_cast<std::size_t>(INT32_MAX / 3)) {
    return "the level geometry is too large for one navigation mesh";
  }
  report.triangleCount = static_cast<int>(triangleCount);

  std::vector<float> verts;
  verts.reserve(vertices.size() * 3);
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Vector3 v = vertices[i];
    if (!v.isFinite()) return fmt::format("geometry vertex {} is not a finite point", i);
    verts.insert(verts.end(), {v.x, v.y, v.z});
  }
  std::vector<int> tris(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] >= vertices.size()) {
      return fmt::format("geometry triangle {} uses vertex {}, but there are only {} vertices",
                         i / 3, static_cast<std::int64_t>(indices[i]), vertices.size());
    }
    tris[i] = static_cast<int>(indices[i]);
  }
  const int nv = static_cast<int>(vertices.size());
  const int nt = static_cast<int>(triangleCount);

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
  cfg.maxSimplificationError = s.maxEdgeError;
  cfg.minRegionArea = static_cast<int>(s.minRegionArea / (s.cellSize * s.cellSize));
  cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (s.cellSize * s.cellSize));
  cfg.maxVertsPerPoly = kVertsPerPoly;
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
  cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
  rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
  // Recast drops spans that touch the top of the grid; leave headroom above the highest roof.
  cfg.bmax[1] += s.agentHeight;
  const double columns = std::ceil((cfg.bmax[0] - cfg.bmin[0]) / cfg.cs) *
                         std::ceil((cfg.bmax[2] - cfg.bmin[2]) / cfg.cs);
  if (!(columns <= static_cast<double>(kMaxGridColumns))) {
    return fmt::format(
        "the level spans {:.0f} x {:.0f} m, {:.0f} grid columns at cellSize {} m; at most {} fit "
        "one navigation mesh, so raise cellSize",
        cfg.bmax[0] - cfg.bmin[0], cfg.bmax[2] - cfg.bmin[2], columns, cfg.cs, kMaxGridColumns);
  }
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  cfg.width = std::max(cfg.width, 1);
  cfg.height = std::max(cfg.height, 1);

  BuildContext ctx;
  auto failed = [&ctx](const char* stage) {
    return ctx.errors().empty()
               ? fmt::format("the navigation mesh build failed at {}", stage)
               : fmt::format("the navigation mesh build failed at {}: {}", stage, ctx.errors());
  };

  Heightfield solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch)) {
    return failed("the height field");
  }
  std::vector<unsigned char> areas(triangleCount, 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt,
                          areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *solid,
                            cfg.walkableClimb)) {
    return failed("rasterising");
  }
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  CompactHeightfield chf(rcAllocCompactHeightfield());
  if (!chf ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    return failed("the compact height field");
  }
  solid.reset();
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return failed("eroding");
  if (!rcBuildDistanceField(&ctx, *chf)) return failed("the distance field");
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    return failed("regions");
  }

  ContourSet contours(rcAllocContourSet());
  if (!contours ||
      !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
    return failed("contours");
  }
  PolyMesh pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) {
    return failed("polygons");
  }
  PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                       cfg.detailSampleMaxError, *dmesh)) {
    return failed("surface detail");
  }
  chf.reset();
  contours.reset();

  if (pmesh->npolys == 0) {
    return "the level has no walkable surface: no upward-facing area is large enough for the "
           "agent (check the triangle winding and the agent settings)";
  }
  if (pmesh->nverts >= 0xffff) {
    return fmt::format(
        "the navigation mesh has {} vertices, more than one mesh can hold; "
        "raise cellSize",
        pmesh->nverts);
  }
  for (int i = 0; i < pmesh->npolys; ++i) {
    pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
  }

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.maxClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) return failed("the Detour mesh data");

  std::unique_ptr<dtNavMesh, NavMeshAccess::Impl::MeshDeleter> mesh(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    return failed("the Detour mesh");
  }
  std::unique_ptr<dtNavMeshQuery, NavMeshAccess::Impl::QueryDeleter> query(dtAllocNavMeshQuery());
  if (!query || dtStatusFailed(query->init(mesh.get(), nav_detail::kMaxSearchNodes))) {
    return failed("the Detour query");
  }

  impl.settings = s;
  impl.polygonCount = pmesh->npolys;
  impl.mesh = std::move(mesh);
  impl.query = std::move(query);
  impl.filter = dtQueryFilter{};
  impl.filter.setIncludeFlags(kWalkFlag);
  impl.filter.setExcludeFlags(0);
  impl.polys.resize(nav_detail::kMaxPathPolys);
  impl.cornerPoints.resize(static_cast<std::size_t>(nav_detail::kMaxPathPolys + 2) * 3);
  impl.buildId = nextBuildId.fetch_add(1);
  report.polygonCount = pmesh->npolys;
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
  for (const auto& f : fields) {
    if (std::string error = checkField(f.name, f.value, f.min, f.inclusive); !error.empty()) {
      return error;
    }
  }
  if (maxSlope >= 90.0f) {
    return fmt::format("NavMeshBuildSettings.maxSlope is {} but must be below 90 degrees",
                       maxSlope);
  }
  return {};
}

float NavPath::length() const {
  float total = 0.0f;
  for (std::size_t i = 1; i < corners.size(); ++i) {
    total += Vector3::distance(corners[i - 1], corners[i]);
  }
  return total;
}

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

NavBuildReport NavMesh::build(const NavGeometry& geometry, const NavMeshBuildSettings& settings) {
  const auto started = std::chrono::steady_clock::now();
  clear();
  NavBuildReport report;
  report.error = buildInto(*impl_, geometry, settings, report);
  report.ok = report.error.empty();
  if (!report.ok) {
    clear();
    report.polygonCount = 0;
  }
  report.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  return report;
}

void NavMesh::clear() {
  if (!impl_) impl_ = std::make_unique<Impl>();
  impl_->query.reset();
  impl_->mesh.reset();
  impl_->polygonCount = 0;
  impl_->buildId = 0;
}

bool NavMesh::empty() const { return !impl_ || !impl_->query; }
int NavMesh::polygonCount() const { return impl_ ? impl_->polygonCount : 0; }

const NavMeshBuildSettings& NavMesh::settings() const {
  static const NavMeshBuildSettings defaults{};
  return impl_ ? impl_->settings : defaults;
}

std::uint64_t NavMesh::buildId() const { return impl_ ? impl_->buildId : 0; }

Vector3 NavMesh::agentExtents() const {
  const NavMeshBuildSettings& s = settings();
  const float across = std::max(2.0f * s.agentRadius, 2.0f * s.cellSize);
  return {across, 0.5f * s.agentHeight + s.maxClimb, across};
}

Vector3 NavMesh::destinationExtents() const {
  const NavMeshBuildSettings& s = settings();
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
  const auto extents = toRecast(Vector3::max(halfExtents, Vector3::zero()));
  dtPolyRef ref = 0;
  float nearest[3] = {};
  if (dtStatusFailed(impl->query->findNearestPoly(centre.data(), extents.data(), &impl->filter,
                                                  &ref, nearest)) ||
      ref == 0) {
    return std::nullopt;
  }
  return MeshPoint{ref, fromRecast(nearest)};
}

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
  const bool reachesGoal = impl->polys[static_cast<std::size_t>(polyCount - 1)] == goal.polygon &&
                           !dtStatusDetail(found, DT_PARTIAL_RESULT) &&
                           !dtStatusDetail(found, DT_BUFFER_TOO_SMALL);

  int cornerCount = 0;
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

bool isValidPolygon(const NavMesh& mesh, dtPolyRef polygon) {
  const NavMeshAccess::Impl* impl = NavMeshAccess::impl(mesh);
  return impl && impl->mesh && polygon != 0 && impl->mesh->isValidPolyRef(polygon);
}

}  // namespace nav_detail

}  // namespace engine
