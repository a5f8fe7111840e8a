// Building the navigation mesh with Recast, tile by tile.
//
// The level is cut into square tiles that are built independently, on worker threads when
// there are several, and joined into one Detour mesh in a fixed order: the result does not
// depend on the number of threads or on their timing.

#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>

#include "engine/nav/internal/nav_mesh_internal.h"

namespace engine::nav_detail {

namespace {

// Polygons that can be walked carry this flag; Detour's default filter skips flag-less ones.
constexpr unsigned short kWalkFlag = 0x01;
// Cells along a tile's side, at most; tiles are evened out to cover the level exactly.
constexpr int kMaxTileCells = 128;
// Columns of the whole build grid: beyond this the build would need gigabytes.
constexpr long long kMaxGridColumns = 4096LL * 4096LL;
// Applies to the automatic choice alone; a positive buildThreads is not limited by it.
constexpr int kMaxAutoThreads = 8;
// A 32-bit polygon id holds the tile, the polygon and at least this many bits of salt.
constexpr int kPolyIdBits = 22;

// Keeps Recast's error messages for the build report.
class BuildContext : public rcContext {
 public:
  // Passing true switches logging on; otherwise Recast would not call doLog.
  BuildContext() : rcContext(true) {}
  const std::string& errors() const { return errors_; }

 protected:
  void doLog(const rcLogCategory category, const char* message, const int length) override {
    // Warnings and progress messages are dropped, so any text in errors() is an error.
    if (category != RC_LOG_ERROR) return;
    if (!errors_.empty()) errors_ += "; ";
    // A negative length would turn into a huge size when cast, hence the floor at 0.
    errors_.append(message, static_cast<std::size_t>(std::max(0, length)));
  }

 private:
  std::string errors_;
};

// Pairs each Recast type with its own free function, so the early returns in buildTile release
// whatever has been built by then.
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

// Everything the tiles share, read-only while they build.
struct LevelInput {
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<unsigned char> areas;  // walkable or not, per triangle
  std::vector<float> footprints;     // per triangle: min x, min z, max x, max z
  // Its width and height count the cells of the whole level; buildTile copies it and replaces the
  // size and the horizontal bounds.
  rcConfig cfg{};                    // for the whole level
  // Cells along one tile's side, without the border.
  int tileCells = 0;
  int tilesX = 0;
  int tilesZ = 0;
  int maxPolysPerTile = 0;
};

// One square of the grid and the slot for its result. Null data with an empty error means there
// was nothing to walk on, which is not a failure.
struct Tile {
  int x = 0;
  int z = 0;
  unsigned char* data = nullptr;  // Detour tile data, owned until handed to the mesh
  int size = 0;
  int polygons = 0;
  std::string error;
};

// Checks the geometry and fills what the tiles share. Returns an empty string on success,
// otherwise the first problem found. The settings must have passed validate(), since it divides by
// the cell sizes.
std::string prepare(const NavGeometry& geometry, const NavMeshBuildSettings& s, LevelInput& in) {
  const std::vector<Vector3>& vertices = geometry.vertices();
  const std::vector<std::uint32_t>& indices = geometry.indices();
  const std::size_t triangleCount = geometry.triangleCount();
  // Recast counts in int, and each vertex takes three floats, so vertices are limited to a third
  // of INT_MAX.
  if (vertices.size() > static_cast<std::size_t>(INT_MAX / 3) ||
      indices.size() > static_cast<std::size_t>(INT_MAX)) {
    return "the level geometry is too large for one navigation mesh";
  }
  in.verts.reserve(vertices.size() * 3);
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Vector3 v = vertices[i];
    if (!v.isFinite()) return fmt::format("geometry vertex {} is not a finite point", i);
    in.verts.insert(in.verts.end(), {v.x, v.y, v.z});
  }
  in.tris.resize(triangleCount * 3);
  for (std::size_t i = 0; i < in.tris.size(); ++i) {
    // This is where the out-of-range marker from NavGeometry::addMesh is caught, before Recast
    // could read past the vertices.
    if (indices[i] >= vertices.size()) {
      return fmt::format("geometry triangle {} uses vertex {}, but there are only {} vertices",
                         i / 3, static_cast<std::int64_t>(indices[i]), vertices.size());
    }
    in.tris[i] = static_cast<int>(indices[i]);
  }
  const int nv = static_cast<int>(vertices.size());
  const int nt = static_cast<int>(triangleCount);

  rcConfig& cfg = in.cfg;
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlope;
  // Height and radius round up and climb rounds down, so rounding to cells does not let the agent
  // through more than was asked for. A radius of 0.6 m with 0.25 m cells is 2.4, so 3 cells; a
  // climb of 0.45 m with 0.1 m cells is 4.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
  cfg.maxSimplificationError = s.maxEdgeError;
  // Square metres become cells: 4 m² at 0.25 m cells is 4 / 0.0625 = 64.
  cfg.minRegionArea = static_cast<int>(s.minRegionArea / (s.cellSize * s.cellSize));
  cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (s.cellSize * s.cellSize));
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  // A distance of zero switches the extra height samples off. The default 6 cells of 0.25 m give
  // 1.5 m.
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
  cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
  rcCalcBounds(in.verts.data(), nv, cfg.bmin, cfg.bmax);
  // Recast drops spans that reach the top of the grid; leave headroom above the highest roof.
  cfg.bmax[1] += s.agentHeight;

  // Counted in double before rcCalcGridSize turns the sizes into int, so a huge level is refused
  // and does not overflow. The negated comparison also refuses NaN. At 0.25 m cells a square of
  // 1024 m just fits.
  const double cellsX = std::ceil((cfg.bmax[0] - cfg.bmin[0]) / cfg.cs);
  const double cellsZ = std::ceil((cfg.bmax[2] - cfg.bmin[2]) / cfg.cs);
  if (!(cellsX * cellsZ <= static_cast<double>(kMaxGridColumns))) {
    return fmt::format(
        "the level spans {:.0f} x {:.0f} m, {:.0f} grid columns at cellSize {} m; at most {} fit "
        "one navigation mesh, so raise cellSize",
        cfg.bmax[0] - cfg.bmin[0], cfg.bmax[2] - cfg.bmin[2], cellsX * cellsZ, cfg.cs,
        kMaxGridColumns);
  }
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // A level with no width or depth can round to zero cells, and the tile division below needs at
  // least one.
  cfg.width = std::max(cfg.width, 1);
  cfg.height = std::max(cfg.height, 1);

  // Even tiles: as few as the size limit allows, all of the same size.
  const int longest = std::max(cfg.width, cfg.height);
  // For 300 x 200 cells: (300 + 127) / 128 = 3 tiles across, (300 + 2) / 3 = 100 cells each, so 3
  // x 2 tiles.
  const int tilesAcross = (longest + kMaxTileCells - 1) / kMaxTileCells;
  in.tileCells = (longest + tilesAcross - 1) / tilesAcross;
  in.tilesX = (cfg.width + in.tileCells - 1) / in.tileCells;
  in.tilesZ = (cfg.height + in.tileCells - 1) / in.tileCells;
  // Counts the bits needed to number the tiles; the polygons get the rest. Six tiles need 3 bits,
  // leaving 19, so up to 524288 polygons per tile.
  int tileBits = 0;
  while ((1 << tileBits) < in.tilesX * in.tilesZ) ++tileBits;
  in.maxPolysPerTile = 1 << (kPolyIdBits - tileBits);

  // Starts at 0 because Recast sets just the triangles that are flat enough and leaves the others
  // as they are.
  in.areas.assign(triangleCount, 0);
  rcContext quiet(false);
  rcMarkWalkableTriangles(&quiet, cfg.walkableSlopeAngle, in.verts.data(), nv, in.tris.data(), nt,
                          in.areas.data());
  in.footprints.resize(triangleCount * 4);
  for (std::size_t t = 0; t < triangleCount; ++t) {
    float* f = &in.footprints[t * 4];
    // Inverted infinite bounds let the first corner set all four values.
    f[0] = f[1] = INFINITY;
    f[2] = f[3] = -INFINITY;
    for (int k = 0; k < 3; ++k) {
      const float* v = &in.verts[static_cast<std::size_t>(in.tris[t * 3 + k]) * 3];
      f[0] = std::min(f[0], v[0]);
      f[1] = std::min(f[1], v[2]);
      f[2] = std::max(f[2], v[0]);
      f[3] = std::max(f[3], v[2]);
    }
  }
  return {};
}

// Builds one tile from the triangles near it: voxels, filtering, regions, contours, polygons, then
// Detour data. It runs on several threads at once, so it may read `in` but write nothing except
// its own `tile`.
void buildTile(const LevelInput& in, const NavMeshBuildSettings& s, Tile& tile) {
  rcConfig cfg = in.cfg;
  cfg.tileSize = in.tileCells;
  // Cells around the tile that it sees but does not keep, so that erosion and region edges
  // match across tile borders.
  cfg.borderSize = cfg.walkableRadius + 3;
  // The border lies on both sides: 100 cells with a radius of 2 cells make 100 + 2 * 5 = 110.
  cfg.width = cfg.height = in.tileCells + 2 * cfg.borderSize;
  const float tileWorld = static_cast<float>(in.tileCells) * cfg.cs;
  const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
  // Measured from the level's corner, so neighbouring tiles agree on where they meet. With 25 m
  // tiles and a 1.25 m border, tile 1 covers 23.75 m to 51.25 m. The vertical bounds stay those of
  // the level.
  cfg.bmin[0] = in.cfg.bmin[0] + static_cast<float>(tile.x) * tileWorld - border;
  cfg.bmin[2] = in.cfg.bmin[2] + static_cast<float>(tile.z) * tileWorld - border;
  cfg.bmax[0] = in.cfg.bmin[0] + static_cast<float>(tile.x + 1) * tileWorld + border;
  cfg.bmax[2] = in.cfg.bmin[2] + static_cast<float>(tile.z + 1) * tileWorld + border;

  std::vector<int> tris;
  std::vector<unsigned char> areas;
  for (std::size_t t = 0; t < in.areas.size(); ++t) {
    const float* f = &in.footprints[t * 4];
    // Skips triangles whose bounding rectangle lies wholly to one side. Those that just touch the
    // border are kept, and the rasteriser clips what sticks out.
    if (f[0] > cfg.bmax[0] || f[2] < cfg.bmin[0] || f[1] > cfg.bmax[2] || f[3] < cfg.bmin[2]) {
      continue;
    }
    tris.insert(tris.end(), &in.tris[t * 3], &in.tris[t * 3] + 3);
    // Must stay in step with `tris`: one area for every three indices.
    areas.push_back(in.areas[t]);
  }
  if (areas.empty()) return;
  const int nv = static_cast<int>(in.verts.size() / 3);
  const int nt = static_cast<int>(areas.size());

  BuildContext ctx;
  // Sets the tile's error with any Recast messages; it returns void, so `return fail(...)` also
  // ends the tile.
  auto fail = [&](const char* stage) {
    tile.error = ctx.errors().empty() ? fmt::format("the navigation mesh build failed at {}", stage)
                                      : fmt::format("the navigation mesh build failed at {}: {}",
                                                    stage, ctx.errors());
  };

  Heightfield solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch)) {
    return fail("the height field");
  }
  if (!rcRasterizeTriangles(&ctx, in.verts.data(), nv, tris.data(), areas.data(), nt, *solid,
                            cfg.walkableClimb)) {
    return fail("rasterising");
  }
  // This filter makes low obstacles such as kerbs walkable and must run before the ledge filter,
  // whose result it would otherwise override. The last one removes floor without enough headroom.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  CompactHeightfield chf(rcAllocCompactHeightfield());
  if (!chf ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    return fail("the compact height field");
  }
  // Freed early, since every worker holds its own set of these grids.
  solid.reset();
  // Pulls the walkable area back from its edges by the agent's radius, so paths can treat the
  // agent as a point. Regions must be built from the shrunken area.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("eroding");
  // rcBuildRegions reads the distance field, so it has to exist first.
  if (!rcBuildDistanceField(&ctx, *chf)) return fail("the distance field");
  if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
    return fail("regions");
  }
  ContourSet contours(rcAllocContourSet());
  if (!contours ||
      !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
    return fail("contours");
  }
  if (contours->nconts == 0) return;  // nothing walkable in this tile
  PolyMesh pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) {
    return fail("polygons");
  }
  PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                       cfg.detailSampleMaxError, *dmesh)) {
    return fail("surface detail");
  }
  // The surface detail step still sampled heights from the compact field, so it cannot be freed
  // sooner.
  chf.reset();
  contours.reset();
  if (pmesh->npolys == 0) return;
  // Detour indexes a tile's vertices with 16 bits, and the polygon count must fit the bits left
  // over in the id. Checking here gives a message the user can act on.
  if (pmesh->nverts >= 0xffff || pmesh->npolys > in.maxPolysPerTile) {
    tile.error = fmt::format(
        "the navigation mesh is too detailed ({} vertices, {} polygons in one tile); raise "
        "cellSize",
        pmesh->nverts, pmesh->npolys);
    return;
  }
  // Recast leaves the flags at zero; without this the query filter would pass over every polygon.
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
  // These three are in metres, unlike the cell counts in `cfg`.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.maxClimb;
  params.tileX = tile.x;
  // Detour calls the second grid axis y; here it runs along z.
  params.tileY = tile.z;
  params.tileLayer = 0;
  // The polygon mesh's bounds no longer include the border, while those in `cfg` do.
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  if (!dtCreateNavMeshData(&params, &tile.data, &tile.size)) return fail("the Detour tile data");
  tile.polygons = pmesh->npolys;
}

// Builds all the tiles and returns when they are done, leaving failures in Tile::error for the
// caller to look through.
void buildTiles(const LevelInput& in, const NavMeshBuildSettings& s, std::vector<Tile>& tiles) {
  auto buildGuarded = [&](Tile& tile) {
    // An exception that escaped a thread's function would end the program, so it becomes the
    // tile's error.
    try {
      buildTile(in, s, tile);
    } catch (const std::exception& e) {
      tile.error = fmt::format("the navigation mesh build failed: {}", e.what());
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned wanted = s.buildThreads > 0 ? static_cast<unsigned>(s.buildThreads)
                                             : std::min(cores, unsigned{kMaxAutoThreads});
  // More workers than tiles would have nothing to do: 4 tiles on 8 cores use 4, three new threads
  // and the calling one.
  const unsigned workers = std::min<unsigned>(wanted, static_cast<unsigned>(tiles.size()));
  if (workers <= 1) {
    for (Tile& tile : tiles) buildGuarded(tile);
    return;
  }
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // Each increment hands out an index once, so no two workers touch the same tile and the list
    // needs no lock.
    for (std::size_t i = next++; i < tiles.size(); i = next++) buildGuarded(tiles[i]);
  };
  std::vector<std::thread> threads;
  // Reserving here means the loop does not have to grow the vector while threads are already
  // running.
  threads.reserve(workers - 1);
  try {
    for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and this one share the work.
  }
  // The calling thread works too, so every tile gets built even if no thread could be started.
  work();
  // The tiles may be read only after this, and a thread must be joined before it is destroyed.
  for (std::thread& t : threads) t.join();
}

// Tiles already handed to the mesh have null data, so they are not freed twice.
void freeTiles(std::vector<Tile>& tiles) {
  for (Tile& tile : tiles) {
    dtFree(tile.data);
    tile.data = nullptr;
  }
}

}  // namespace

// Starts at 1 because 0 stands for no mesh. The counter is shared by all meshes and atomic, so
// builds on different threads get different ids.
std::uint64_t newNavBuildId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

// Makes the query first and changes `impl` only once that has worked. The mesh is taken by value,
// so it is freed if the query fails. Moving the pointer into `impl` leaves the mesh at the same
// address, which the query relies on.
std::string installNavMesh(NavMeshAccess::Impl& impl,
                           std::unique_ptr<dtNavMesh, NavMeshAccess::Impl::MeshDeleter> mesh,
                           const NavMeshBuildSettings& s, int polygons) {
  std::unique_ptr<dtNavMeshQuery, NavMeshAccess::Impl::QueryDeleter> query(dtAllocNavMeshQuery());
  if (!query || dtStatusFailed(query->init(mesh.get(), kMaxSearchNodes))) {
    return "the navigation mesh build failed at the Detour query";
  }
  impl.settings = s;
  impl.polygonCount = polygons;
  impl.mesh = std::move(mesh);
  impl.query = std::move(query);
  impl.filter = dtQueryFilter{};
  // Matches the flag that buildTile gives to walkable polygons.
  impl.filter.setIncludeFlags(kWalkFlag);
  impl.filter.setExcludeFlags(0);
  impl.polys.resize(kMaxPathPolys);
  // Room for three floats per corner, with two corners more than the longest polygon path.
  impl.cornerPoints.resize(static_cast<std::size_t>(kMaxPathPolys + 2) * 3);
  impl.buildId = newNavBuildId();
  return {};
}

// Runs the whole build and returns an empty string on success. `impl` is not touched before
// installNavMesh, the last step that can fail.
std::string buildNavMesh(NavMeshAccess::Impl& impl, const NavGeometry& geometry,
                         const NavMeshBuildSettings& s, NavBuildReport& report) {
  if (std::string error = s.validate(); !error.empty()) return error;
  if (geometry.empty()) return "the level has no geometry to build a navigation mesh from";
  report.triangleCount = static_cast<int>(std::min<std::size_t>(geometry.triangleCount(), INT_MAX));

  LevelInput in;
  if (std::string error = prepare(geometry, s, in); !error.empty()) return error;

  std::vector<Tile> tiles;
  tiles.reserve(static_cast<std::size_t>(in.tilesX) * static_cast<std::size_t>(in.tilesZ));
  // This order is also the order of adding tiles below, so polygon ids do not depend on which
  // worker finished first.
  for (int z = 0; z < in.tilesZ; ++z) {
    for (int x = 0; x < in.tilesX; ++x) {
      Tile tile;
      tile.x = x;
      tile.z = z;
      tiles.push_back(std::move(tile));
    }
  }
  buildTiles(in, s, tiles);

  int polygons = 0;
  // The first failure in grid order is reported, whatever order the workers met them in.
  for (const Tile& tile : tiles) {
    if (!tile.error.empty()) {
      std::string error = tile.error;
      freeTiles(tiles);
      return error;
    }
    polygons += tile.polygons;
  }
  if (polygons == 0) {
    freeTiles(tiles);
    return "the level has no walkable surface: no upward-facing area is large enough for the "
           "agent (check the triangle winding and the agent settings)";
  }

  std::unique_ptr<dtNavMesh, NavMeshAccess::Impl::MeshDeleter> mesh(dtAllocNavMesh());
  dtNavMeshParams params{};
  rcVcopy(params.orig, in.cfg.bmin);
  // Must equal the tile size that buildTile used, or tiles would not line up with the grid.
  params.tileWidth = params.tileHeight = static_cast<float>(in.tileCells) * in.cfg.cs;
  params.maxTiles = in.tilesX * in.tilesZ;
  params.maxPolys = in.maxPolysPerTile;
  if (!mesh || dtStatusFailed(mesh->init(&params))) {
    freeTiles(tiles);
    return "the navigation mesh build failed at the Detour mesh";
  }
  for (Tile& tile : tiles) {
    // Tiles without walkable ground have no data and are left out of the mesh.
    if (!tile.data) continue;
    // The flag makes the mesh free the data later. If adding fails, ownership has not moved, so
    // freeTiles releases this tile and those after it, and the earlier ones go with `mesh`.
    if (dtStatusFailed(mesh->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
      freeTiles(tiles);
      return fmt::format("the navigation mesh build failed at adding tile ({}, {})", tile.x,
                         tile.z);
    }
    tile.data = nullptr;  // the mesh owns it now
  }
  if (std::string error = installNavMesh(impl, std::move(mesh), s, polygons); !error.empty()) {
    return error;
  }
  report.polygonCount = polygons;
  return {};
}

}  // namespace engine::nav_detail
