// Baked meshes: what is loaded answers as what was built, and no damaged, stale or foreign
// file is ever used.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh_cache.h"
#include "engine/nav/nav_system.h"
#include "tests/nav/nav_levels.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The cache's checksum, so a test can forge a file that passes it.
std::uint64_t fnv(const std::string& bytes) {
  // Each byte is xored in before the multiplication, which wraps at 64 bits. The bytes are read as
  // unsigned, since a negative char such as 0x80 would widen to 0xFFFFFFFFFFFFFF80 and change the
  // upper bits too.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
  return h;
}

// Binary mode keeps the bytes exactly as stored, which the offsets and the whole-file comparison
// below depend on. A file that cannot be opened gives an empty string.
std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const fs::path& file, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the next load sees the complete
  // file.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Rewrites the body and signs it again, as a hostile or newer writer would.
void resign(std::string& bytes) {
  // The last 8 bytes hold the checksum of everything before them, so `bytes` must be at least 8
  // long or the subtraction wraps round.
  const std::uint64_t sum = fnv(bytes.substr(0, bytes.size() - 8));
  std::memcpy(bytes.data() + bytes.size() - 8, &sum, 8);
}

// Gives each test a cache folder of its own and one set of build settings, which a test may change
// between loads.
class NavCacheTest : public ::testing::Test {
 protected:
  NavCacheTest() {
    // The test's name is part of the path, so tests running at the same time in separate processes
    // do not share files.
    folder = fs::path(::testing::TempDir()) /
             ("navcache-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Also cleared before the test, because a run that was killed leaves its files behind and the
    // first load would then find them.
    fs::remove_all(folder);
  }
  ~NavCacheTest() override { fs::remove_all(folder); }

  // Makes a new NavMeshCache for every call, so a hit can come only from the folder and not from
  // an earlier cache object.
  NavCacheResult load(const NavGeometry& g, NavMesh& mesh) {
    return NavMeshCache(folder).loadOrBuild(mesh, g, settings);
  }

  fs::path folder;
  NavMeshBuildSettings settings;
};

TEST_F(NavCacheTest, TheLoadedMeshAnswersPathsAsTheBuiltOne) {
  const struct {
    const char* level;
    NavGeometry geometry;
    Vector3 from, to;
  } cases[] = {
      {"round the wall", nav_test::floorWithWall(), {0, 0, -5}, {0, 0, 5}},
      {"up the ramp", nav_test::rampToPlatform(), {0, 0, -8}, {0, 1.5f, 9}},
      {"across the gap", nav_test::twoIslands(), {-8, 0, 0}, {8, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    // Two meshes, so that both stay alive and can be asked for the same path.
    NavMesh built, loaded;
    const NavCacheResult first = load(c.geometry, built);
    ASSERT_TRUE(first.report.ok) << first.report.error;
    EXPECT_FALSE(first.loaded);
    ASSERT_TRUE(fs::exists(first.file));
    const NavCacheResult second = load(c.geometry, loaded);
    ASSERT_TRUE(second.loaded) << second.refused;
    EXPECT_EQ(second.file, first.file);
    EXPECT_EQ(loaded.polygonCount(), built.polygonCount());
    EXPECT_NE(loaded.buildId(), built.buildId()) << "stale agent state must see a new mesh";

    // Across the gap no complete path exists, so the loaded mesh has to agree on the status as
    // well as the corners.
    const NavPath a = built.findPath(c.from, c.to), b = loaded.findPath(c.from, c.to);
    EXPECT_EQ(a.status, b.status);
    ASSERT_EQ(a.corners.size(), b.corners.size());
    for (std::size_t i = 0; i < a.corners.size(); ++i) {
      // Compared exactly, without a tolerance: loading must give back the same numbers, not merely
      // a similar mesh.
      EXPECT_EQ(a.corners[i].x, b.corners[i].x);
      EXPECT_EQ(a.corners[i].y, b.corners[i].y);
      EXPECT_EQ(a.corners[i].z, b.corners[i].z);
    }
  }
}

TEST_F(NavCacheTest, AChangedBoxOrSettingRebuildsButTheThreadCountDoesNot) {
  NavMesh mesh;
  ASSERT_TRUE(load(nav_test::floorWithWall(), mesh).report.ok);

  // The wall grows across the whole floor: the old mesh would walk through it.
  NavGeometry changed;
  nav_test::addFloor(changed, {0, 0, 0}, 20, 20);
  // At 20 m the wall spans the floor from x = -10 to 10 and leaves no way round, so the path below
  // can only be partial.
  changed.addBox(nav_test::kWallCenter, {20, 2, 1});
  const NavCacheResult rebuilt = load(changed, mesh);
  EXPECT_FALSE(rebuilt.loaded);
  EXPECT_EQ(mesh.findPath({0, 0, -5}, {0, 0, 5}).status, NavPathStatus::Partial);
  EXPECT_TRUE(load(changed, mesh).loaded);

  settings.agentRadius = 0.8f;
  EXPECT_FALSE(load(changed, mesh).loaded) << "another agent size is another mesh";
  // The radius stays at 0.8, so this load should find the file that the line above has just
  // stored.
  settings.buildThreads = 3;
  EXPECT_TRUE(load(changed, mesh).loaded) << "the build's thread count makes the same mesh";
}

TEST_F(NavCacheTest, ADamagedStaleOrForgedFileIsRebuiltWithALineNamingIt) {
  NavMesh reference;
  const NavCacheResult stored = load(nav_test::floorWithWall(), reference);
  ASSERT_TRUE(stored.report.ok);
  // Kept as the yardstick: after every kind of damage the rebuild must write exactly these bytes
  // again.
  const std::string good = readAll(stored.file);
  ASSERT_GT(good.size(), 200u);
  // Header: magic 8, version 4, key 8, origin 12, tile sizes 8, limits 8, polygons 4, tiles 4;
  // then each tile's byte count and its Detour data.
  constexpr std::size_t kVersionAt = 8, kFirstTileAt = 60, kPolyCountInTile = 24;

  const struct {
    const char* damage;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "not a navigation mesh cache file"},
      {"truncated", good.substr(0, good.size() / 2), "damaged"},
      {"a flipped byte",
       [&] {
         std::string b = good;
         // Not signed again, so the checksum no longer fits and the file counts as damaged.
         b[b.size() / 2] ^= 0x40;
         return b;
       }(),
       "damaged"},
      {"another format version",
       [&] {
         std::string b = good;
         b[kVersionAt] = 99;
         // Signed again so that the checksum fits and the version check is what refuses the file.
         resign(b);
         return b;
       }(),
       "format version 99"},
      {"a tile claiming more polygons than it holds",
       [&] {
         std::string b = good;
         const int lie = 5000;
         // Writes at 60 + 24 = 84: 56 bytes of header, 4 of the tile's byte count, then 24 into
         // its data. The copy avoids assuming that this place is aligned for an int.
         std::memcpy(b.data() + kFirstTileAt + kPolyCountInTile, &lie, sizeof lie);
         resign(b);
         return b;
       }(),
       "bad tile: a tile has"},
      {"not a cache file", "polygons: lots\n", "not a navigation mesh cache file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    // Every case overwrites the same file, under the name the cache will look for with this level
    // and these settings.
    writeAll(stored.file, c.bytes);
    LogCapture log;
    NavMesh mesh;
    const NavCacheResult result = load(nav_test::floorWithWall(), mesh);
    EXPECT_FALSE(result.loaded);
    EXPECT_NE(result.refused.find(c.reason), std::string::npos) << result.refused;
    ASSERT_TRUE(result.report.ok) << result.report.error;
    EXPECT_TRUE(log.contains(stored.file.string())) << "the line names the file";
    EXPECT_TRUE(log.contains("building it again"));
    EXPECT_EQ(mesh.findPath({0, 0, -5}, {0, 0, 5}).status, NavPathStatus::Complete);
    EXPECT_EQ(readAll(stored.file), good) << "the rebuilt mesh replaced the bad file";
  }
}

TEST_F(NavCacheTest, TheSystemLoadsALevelItBuiltBeforeAndSaysSo) {
  Runtime rt;
  NavSystem& nav = rt.system<NavSystem>();
  // Set before the first build, so that build stores its mesh for the rebuild to load.
  nav.setCacheFolder(folder);
  LogCapture log;
  ASSERT_TRUE(nav.build({nav_test::floorWithWall(), {}}).ok);
  EXPECT_TRUE(log.contains("navigation mesh built in "));
  const int polygons = nav.mesh().polygonCount();
  // Drops the first build's lines, leaving only what the rebuild logs.
  log.clear();
  ASSERT_TRUE(nav.rebuild().ok);
  EXPECT_TRUE(log.contains("navigation mesh loaded in "));
  EXPECT_EQ(nav.lastReport().polygonCount, polygons);
  EXPECT_TRUE(nav.mesh().findPath({0, 0, -5}, {0, 0, 5}).found());

  // A failed build leaves nothing behind to load.
  EXPECT_FALSE(nav.build({NavGeometry{}, {}}).ok);
  EXPECT_TRUE(nav.mesh().empty());
}

}  // namespace
}  // namespace engine
