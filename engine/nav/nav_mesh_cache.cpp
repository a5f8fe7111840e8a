/*
 * Turns a baked navigation mesh into one checksummed file and back, and picks between loading that
 * file and building afresh. A hash of geometry, settings and format version names the file and is
 * also stored in it, so a changed input looks for another file. Saving writes a header, the tiles
 * and a trailing checksum, and loading walks the same fields in the same order, so both sides must
 * change together. Each tile passes structural checks before it is handed to the Detour mesh.
 * Problems travel as strings, where empty means success, and a refused file leads to a rebuild.
 */
#include "engine/nav/nav_mesh_cache.h"

#include <DetourAlloc.h>
#include <fmt/core.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/core/file_read.h"
#include "engine/core/log.h"
#include "engine/nav/internal/nav_mesh_internal.h"

namespace engine {

namespace {

// Eight characters with no terminator, so it is compared with memcmp and sizeof, not as a C
// string.
constexpr char kMagic[8] = {'K', 'N', 'A', 'V', 'M', 'E', 'S', 'H'};
// Raise whenever the layout below or the tile data the build makes changes.
constexpr std::uint32_t kFormatVersion = 1;
// A level's mesh is a few megabytes at most; anything larger is not ours.
constexpr std::size_t kMaxCacheBytes = 256u << 20;

// 64-bit FNV-1a: each byte is xored in before the multiply. The state carries over between calls,
// so hashing "ab" then "c" equals "a" then "bc"; callers with variable-length data must hash the
// lengths too.
class Fnv {
 public:
  void bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001b3ULL;
  }
  // Hashes the bytes of the object itself, so T must have no padding, whose contents could differ
  // between equal values.
  template <typename T>
  void value(T v) {
    bytes(&v, sizeof v);
  }
  std::uint64_t hash() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// Appends values exactly as they lie in memory, with no tags or separators, so the type written
// here decides how many bytes the reader must take.
class Writer {
 public:
  template <typename T>
  void value(T v) {
    bytes(&v, sizeof v);
  }
  void bytes(const void* data, std::size_t size) {
    out_.append(static_cast<const char*>(data), size);
  }
  std::string& text() { return out_; }

 private:
  std::string out_;
};

// Keeps a reference to the string, which must outlive the reader. A failed read copies nothing and
// leaves the position where it was.
class Reader {
 public:
  explicit Reader(const std::string& data) : data_(data) {}
  template <typename T>
  bool value(T& v) {
    return bytes(&v, sizeof v);
  }
  bool bytes(void* out, std::size_t size) {
    // at_ never passes the end, so the subtraction cannot wrap, while at_ + size could. With 10
    // bytes and at_ at 8, asking for 4 is refused because 4 > 2.
    if (size > data_.size() - at_) return false;
    std::memcpy(out, data_.data() + at_, size);
    at_ += size;
    return true;
  }
  std::size_t remaining() const { return data_.size() - at_; }

 private:
  const std::string& data_;
  std::size_t at_ = 0;
};

// Rounds up to a multiple of 4, as Detour does for each part of a tile: 13 gives 16, and 12 stays
// 12.
int align4(int x) { return (x + 3) & ~3; }

bool finiteAll(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// The header's counts against the tile's size: Detour lays the parts out from them.
std::string checkTileHeader(const dtMeshHeader& h, int size) {
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) {
    return "a tile is not Detour tile data of this version";
  }
  const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount};
  // The upper limit also keeps the int products below from overflowing, since every element type
  // multiplied here is only a few dozen bytes.
  for (int c : counts)
    if (c < 0 || c > (1 << 20)) return "a tile has an impossible element count";
  // One detail mesh per polygon is a rule checkTile relies on: it uses a detail's index to look up
  // its polygon. With no off-mesh connections, the size sum below needs no term for them.
  if (h.offMeshConCount != 0 || h.detailMeshCount != h.polyCount) {
    return "a tile has parts this game's builds never make";
  }
  // The terms follow the order in which the parts lie in a tile, and each is padded separately.
  // checkTile steps through the same lengths.
  const long long expected =
      static_cast<long long>(align4(static_cast<int>(sizeof(dtMeshHeader)))) +
      align4(static_cast<int>(sizeof(float)) * 3 * h.vertCount) +
      align4(static_cast<int>(sizeof(dtPoly)) * h.polyCount) +
      align4(static_cast<int>(sizeof(dtLink)) * h.maxLinkCount) +
      align4(static_cast<int>(sizeof(dtPolyDetail)) * h.detailMeshCount) +
      align4(static_cast<int>(sizeof(float)) * 3 * h.detailVertCount) +
      align4(4 * h.detailTriCount) + align4(static_cast<int>(sizeof(dtBVNode)) * h.bvNodeCount);
  if (expected != size) return "a tile's size does not match its header";
  return {};
}

// Detour trusts a tile's counts and indices; a tile that passes here cannot make it read
// outside the tile.
std::string checkTile(const unsigned char* data, int size) {
  if (size < static_cast<int>(sizeof(dtMeshHeader))) return "a tile is shorter than its header";
  dtMeshHeader h;
  // Copied out, here and for the arrays below, so that the checks work on properly aligned objects
  // instead of casting into raw bytes.
  std::memcpy(&h, data, sizeof h);
  if (std::string problem = checkTileHeader(h, size); !problem.empty()) return problem;

  // From here p moves from part to part by the padded lengths that checkTileHeader summed. Because
  // that sum equals size, the last part ends exactly at the end of the tile.
  const unsigned char* p = data + align4(static_cast<int>(sizeof(dtMeshHeader)));
  std::vector<float> verts(static_cast<std::size_t>(h.vertCount) * 3);
  std::memcpy(verts.data(), p, verts.size() * sizeof(float));
  p += align4(static_cast<int>(sizeof(float)) * 3 * h.vertCount);
  if (!finiteAll(verts.data(), static_cast<int>(verts.size())) || !finiteAll(h.bmin, 3) ||
      !finiteAll(h.bmax, 3)) {
    return "a tile has a point that is not finite";
  }
  std::vector<dtPoly> polys(static_cast<std::size_t>(h.polyCount));
  std::memcpy(polys.data(), p, polys.size() * sizeof(dtPoly));
  p += align4(static_cast<int>(sizeof(dtPoly)) * h.polyCount);
  for (const dtPoly& poly : polys) {
    // Also bounds the loop below, as verts and neis hold DT_VERTS_PER_POLYGON entries each.
    if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON) {
      return "a tile has a polygon with an impossible corner count";
    }
    for (int j = 0; j < poly.vertCount; ++j) {
      if (poly.verts[j] >= h.vertCount) return "a tile has a polygon corner out of range";
      const unsigned short n = poly.neis[j];
      // Neighbours inside the tile are stored as index + 1, with 0 for none, so n may equal
      // polyCount: with 5 polygons, 1 to 5 are valid. Values with DT_EXT_LINK set describe a tile
      // border, not a polygon.
      if (!(n & DT_EXT_LINK) && n > h.polyCount) return "a tile has a neighbour out of range";
    }
  }
  // Links are stepped over unchecked because addTile sets them up anew from the polygons.
  p += align4(static_cast<int>(sizeof(dtLink)) * h.maxLinkCount);
  std::vector<dtPolyDetail> details(static_cast<std::size_t>(h.detailMeshCount));
  std::memcpy(details.data(), p, details.size() * sizeof(dtPolyDetail));
  p += align4(static_cast<int>(sizeof(dtPolyDetail)) * h.detailMeshCount);
  p += align4(static_cast<int>(sizeof(float)) * 3 * h.detailVertCount);
  const unsigned char* tris = p;
  p += align4(4 * h.detailTriCount);
  for (std::size_t i = 0; i < details.size(); ++i) {
    const dtPolyDetail& d = details[i];
    // Widened first, so that a huge unsigned base cannot wrap round to a small sum.
    if (static_cast<long long>(d.vertBase) + d.vertCount > h.detailVertCount ||
        static_cast<long long>(d.triBase) + d.triCount > h.detailTriCount) {
      return "a tile's surface detail is out of range";
    }
    // Triangle corners number the polygon's own corners first and the extra detail vertices after
    // them. With 4 corners and 2 extra vertices, 0 to 5 are valid. The fourth byte of each
    // triangle holds flags, so it is not compared.
    const int corners = polys[i].vertCount + d.vertCount;
    for (unsigned t = d.triBase; t < d.triBase + d.triCount; ++t)
      for (int k = 0; k < 3; ++k)
        if (tris[t * 4 + static_cast<unsigned>(k)] >= corners) {
          return "a tile's surface detail is out of range";
        }
  }
  std::vector<dtBVNode> nodes(static_cast<std::size_t>(h.bvNodeCount));
  std::memcpy(nodes.data(), p, nodes.size() * sizeof(dtBVNode));
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const int i = nodes[n].i;
    // A leaf stores its polygon index. An inner node stores a negative skip distance, used when
    // its box is missed. In a tree of 7 nodes, node 3 may hold -4, since 3 + 4 = 7 lands just past
    // the end and stops the walk.
    const bool inRange = i >= 0 ? i < h.polyCount : static_cast<long long>(n) - i <= h.bvNodeCount;
    if (!inRange) return "a tile's search tree is out of range";
  }
  return {};
}

std::string readMesh(const std::string& data, std::uint64_t key,
                     std::unique_ptr<dtNavMesh, NavMeshAccess::Impl::MeshDeleter>& mesh,
                     int& polygons) {
  // The minimum length keeps the subtractions of the checksum size below from wrapping.
  if (data.size() < sizeof kMagic + sizeof(std::uint64_t) ||
      std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) {
    return "not a navigation mesh cache file";
  }
  std::uint64_t stored = 0;
  std::memcpy(&stored, data.data() + data.size() - sizeof stored, sizeof stored);
  // The checksum is the last 8 bytes and covers everything before them. It is compared before any
  // field is interpreted.
  Fnv sum;
  sum.bytes(data.data(), data.size() - sizeof stored);
  if (sum.hash() != stored) return "damaged (its checksum does not match)";

  Reader in(data);
  char magic[sizeof kMagic];
  std::uint32_t version = 0;
  std::uint64_t fileKey = 0;
  dtNavMeshParams params{};
  int tileCount = 0;
  // The magic was compared above; it is read again only to move the reader past it.
  if (!in.bytes(magic, sizeof magic) || !in.value(version)) return "truncated";
  // Checked before the remaining fields, whose layout depends on the version.
  if (version != kFormatVersion) {
    return fmt::format("of format version {}, not {}", version, kFormatVersion);
  }
  if (!in.value(fileKey) || !in.bytes(params.orig, sizeof params.orig) ||
      !in.value(params.tileWidth) || !in.value(params.tileHeight) || !in.value(params.maxTiles) ||
      !in.value(params.maxPolys) || !in.value(polygons) || !in.value(tileCount)) {
    return "truncated";
  }
  if (fileKey != key) return "built from other geometry or settings";
  // Limits maxTiles before init allocates by it. Writing !(x > 0) instead of x <= 0 also rejects
  // NaN.
  if (params.maxTiles <= 0 || params.maxTiles > (1 << 16) || params.maxPolys <= 0 ||
      tileCount < 0 || tileCount > params.maxTiles || polygons <= 0 || !finiteAll(params.orig, 3) ||
      !(params.tileWidth > 0) || !(params.tileHeight > 0)) {
    return "holding impossible mesh figures";
  }
  mesh.reset(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(&params))) return "holding a mesh Detour refuses";
  for (int t = 0; t < tileCount; ++t) {
    int size = 0;
    if (!in.value(size) || size <= 0 ||
        static_cast<std::size_t>(size) > in.remaining() - sizeof stored) {
      return "truncated";
    }
    auto* tile =
        static_cast<unsigned char*>(dtAlloc(static_cast<std::size_t>(size), DT_ALLOC_PERM));
    if (!tile) return "too large to load";
    in.bytes(tile, static_cast<std::size_t>(size));
    std::string problem = checkTile(tile, size);
    // With DT_TILE_FREE_DATA the mesh owns the buffer once addTile succeeds. After a failed check
    // or a failed addTile it is still ours, hence the dtFree below.
    if (problem.empty() &&
        dtStatusFailed(mesh->addTile(tile, size, DT_TILE_FREE_DATA, 0, nullptr))) {
      problem = "Detour refuses it";
    }
    if (!problem.empty()) {
      dtFree(tile);
      return "holding a bad tile: " + problem;
    }
  }
  // Exactly the checksum must be left after the last tile.
  if (in.remaining() != sizeof stored) return "longer than its contents";
  return {};
}

std::string writeFileAtomically(const std::filesystem::path& file, const std::string& data) {
  static std::atomic<unsigned> serial{0};
  std::filesystem::path temp = file;
  // Process id plus a counter keeps processes and threads writing the same file apart. The suffix
  // is added to the full path, so the temporary file lies in the same folder and the rename stays
  // within one file system.
  temp += fmt::format(".{}.{}.tmp", static_cast<long>(::getpid()), serial++);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closed before the test, so that an error in flushing the last buffered bytes is noticed too.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return fmt::format("could not write '{}'", temp.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return fmt::format("could not move '{}' into place", file.string());
  }
  return {};
}

}  // namespace

// A new setting that shapes the mesh must be added to this list, or files built with its old value
// would still match.
std::uint64_t navInputKey(const NavGeometry& geometry, const NavMeshBuildSettings& s) {
  Fnv h;
  h.bytes(kMagic, sizeof kMagic);
  h.value(kFormatVersion);
  for (float f : {s.agentRadius, s.agentHeight, s.maxClimb, s.maxSlope, s.cellSize, s.cellHeight,
                  s.minRegionArea, s.mergeRegionArea, s.maxEdgeLength, s.maxEdgeError,
                  s.detailSampleDistance, s.detailSampleMaxError}) {
    // Hashes exact bits, so 0.0 and -0.0 give different keys; the cost is at most an extra build.
    h.value(std::bit_cast<std::uint32_t>(f));
  }
  // The counts go in ahead of the data so that the boundary between vertices and indices is part
  // of the key.
  h.value(static_cast<std::uint64_t>(geometry.vertices().size()));
  for (const Vector3& v : geometry.vertices()) {
    h.value(std::bit_cast<std::uint32_t>(v.x));
    h.value(std::bit_cast<std::uint32_t>(v.y));
    h.value(std::bit_cast<std::uint32_t>(v.z));
  }
  h.value(static_cast<std::uint64_t>(geometry.indices().size()));
  h.bytes(geometry.indices().data(), geometry.indices().size() * sizeof(std::uint32_t));
  return h.hash();
}

std::string saveNavMesh(const NavMesh& mesh, std::uint64_t key, const std::filesystem::path& file) {
  const NavMeshAccess::Impl* impl = NavMeshAccess::impl(mesh);
  if (!impl || !impl->mesh) return "there is no navigation mesh to save";
  const dtNavMesh& detour = *impl->mesh;
  const dtNavMeshParams* params = detour.getParams();
  std::vector<const dtMeshTile*> tiles;
  for (int i = 0; i < detour.getMaxTiles(); ++i) {
    const dtMeshTile* tile = detour.getTile(i);
    // Unused slots have no header and are left out, so the stored tile count can be below
    // maxTiles.
    if (tile && tile->header && tile->dataSize > 0) tiles.push_back(tile);
  }
  Writer out;
  out.bytes(kMagic, sizeof kMagic);
  out.value(kFormatVersion);
  out.value(key);
  out.bytes(params->orig, sizeof params->orig);
  out.value(params->tileWidth);
  out.value(params->tileHeight);
  out.value(params->maxTiles);
  out.value(params->maxPolys);
  out.value(impl->polygonCount);
  out.value(static_cast<int>(tiles.size()));
  // In slot order, so the loaded mesh hands out the same polygon ids as the built one.
  for (const dtMeshTile* tile : tiles) {
    out.value(tile->dataSize);
    out.bytes(tile->data, static_cast<std::size_t>(tile->dataSize));
  }
  Fnv sum;
  // Hashed before the sum itself is appended, matching what readMesh recomputes.
  sum.bytes(out.text().data(), out.text().size());
  out.value(sum.hash());
  return writeFileAtomically(file, out.text());
}

std::string loadNavMesh(NavMesh& mesh, std::uint64_t key, const NavMeshBuildSettings& settings,
                        const std::filesystem::path& file) {
  // Cleared first, so a file refused while reading leaves nothing of the previous mesh behind.
  mesh.clear();
  std::string data, error;
  if (!readRegularFile(file, data, error, kMaxCacheBytes)) return error;
  std::unique_ptr<dtNavMesh, NavMeshAccess::Impl::MeshDeleter> detour;
  int polygons = 0;
  if (std::string problem = readMesh(data, key, detour, polygons); !problem.empty()) {
    // The fragments from readMesh complete a sentence, and loadOrBuild logs the result right after
    // the file name. A partly filled detour mesh is released on this return.
    return "is " + problem;
  }
  return nav_detail::installNavMesh(*NavMeshAccess::impl(mesh), std::move(detour), settings,
                                    polygons);
}

std::filesystem::path NavMeshCache::fileFor(std::uint64_t key) const {
  // Padded to 16 hex digits: key 255 gives navmesh-00000000000000ff.bin.
  return folder_ / fmt::format("navmesh-{:016x}.bin", key);
}

NavCacheResult NavMeshCache::loadOrBuild(NavMesh& mesh, const NavGeometry& geometry,
                                         const NavMeshBuildSettings& settings) const {
  NavCacheResult result;
  // Settings that would fail the build fail it before any file is touched.
  if (!settings.validate().empty() || geometry.empty()) {
    // Build is still called, so that the caller gets its report of what is wrong.
    result.report = mesh.build(geometry, settings);
    return result;
  }
  const std::uint64_t key = navInputKey(geometry, settings);
  result.file = fileFor(key);
  std::error_code ec;
  // An error while looking counts as no file and leads to a build.
  if (std::filesystem::exists(result.file, ec)) {
    const auto started = std::chrono::steady_clock::now();
    result.refused = loadNavMesh(mesh, key, settings, result.file);
    if (result.refused.empty()) {
      result.loaded = true;
      // No build ran, so the report is filled in by hand. The time covers reading, checking and
      // installing, but not computing the key.
      result.report.ok = true;
      result.report.polygonCount = mesh.polygonCount();
      result.report.triangleCount = static_cast<int>(geometry.triangleCount());
      result.report.milliseconds =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
              .count();
      return result;
    }
    // result.refused stays set through the rebuild, so the caller can tell a replaced file from a
    // missing one.
    logWarning("navigation mesh cache '{}' {}; building it again", result.file.string(),
               result.refused);
  }
  result.report = mesh.build(geometry, settings);
  if (!result.report.ok) return result;
  // An error here is not examined; if the folder is missing, the save below fails and is logged.
  // Neither changes the report, as the built mesh is usable without a file.
  std::filesystem::create_directories(folder_, ec);
  if (std::string error = saveNavMesh(mesh, key, result.file); !error.empty()) {
    logWarning("navigation mesh cache not stored: {}", error);
  }
  return result;
}

}  // namespace engine
