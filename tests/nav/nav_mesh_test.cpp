/*
 * Builds navigation meshes directly from small geometries, without a runtime or agents, and checks
 * both the build reports and the answers to nearest-point and path queries. The build tests cover
 * ids, winding, rejected input and tiling; the query tests then ask about levels whose distances
 * can be worked out by hand. Heights are compared with a tolerance of 0.25, because the mesh only
 * approximates the surface it was built from. Expected positions near edges and walls allow for
 * the agent's radius, which the mesh keeps clear.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/nav/nav_mesh.h"
#include "tests/nav/nav_levels.h"

namespace engine {
namespace {

using nav_test::addFloor;

TEST(NavMeshBuild, ReportsTimeAndSizeAndAnswersQueries) {
  NavMesh mesh;
  EXPECT_TRUE(mesh.empty());
  // Id 0 stands for having no mesh; a failed build goes back to it, as a later test checks.
  EXPECT_EQ(mesh.buildId(), 0u);
  const NavGeometry level = nav_test::floorWithWall();
  const NavBuildReport report = mesh.build(level);
  ASSERT_TRUE(report.ok) << report.error;
  EXPECT_TRUE(report.error.empty());
  EXPECT_GT(report.milliseconds, 0.0);
  EXPECT_EQ(report.triangleCount, static_cast<int>(level.triangleCount()));
  EXPECT_GT(report.polygonCount, 0);
  EXPECT_EQ(mesh.polygonCount(), report.polygonCount);
  EXPECT_FALSE(mesh.empty());

  const std::uint64_t first = mesh.buildId();
  EXPECT_NE(first, 0u);
  // The same level again: the id must change even when the input does not, so that a holder of the
  // old id notices the rebuild.
  ASSERT_TRUE(mesh.build(level).ok);
  EXPECT_NE(mesh.buildId(), first) << "every build must be told apart from the last";
}

// Each way of laying a floor must give a walkable surface: the helpers wind faces outward
// under turns, mirrors and flat sizes alike.
TEST(NavMeshBuild, FloorsFromEveryHelperAreWalkable) {
  // Each entry puts its walkable top at y = 0, so one query and one set of expected values serve
  // them all.
  const struct {
    const char* name;
    std::function<void(NavGeometry&)> add;
  } floors[] = {
      {"box",
       [](NavGeometry& g) {
         addFloor(g, {0, 0, 0}, 10, 10);
       }},
      {"flat box",
       [](NavGeometry& g) {
         // With no height, top and bottom lie in the same plane, and the upward faces must still
         // be found.
         g.addBox({0, 0, 0}, {10, 0, 10});
       }},
      {"flat box mirrored",
       [](NavGeometry& g) {
         // Scaling one axis by -1 reverses the winding, which the helper has to undo or the floor
         // would face down.
         g.addBox({0, 0, 0}, {10, 0, 10}, {{0, 0, 0}, Quaternion::identity(), {-1, 1, 1}});
       }},
      {"box upside down",
       [](NavGeometry& g) {
         // The box spans y = 0 to 0.2 before the half turn about x and -0.2 to 0 after it, so its
         // former underside becomes the floor at 0.
         g.addBox({0, 0.1f, 0}, {10, 0.2f, 10},
                  {{0, 0, 0}, Quaternion::euler(180, 0, 0), {1, 1, 1}});
       }},
      {"wide flat cylinder",
       [](NavGeometry& g) {
         g.addCylinder({0, -0.1f, 0}, 6, 0.2f);
       }},
      {"triangles wound clockwise from above",
       [](NavGeometry& g) {
         g.addTriangle({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5});
         g.addTriangle({-5, 0, -5}, {5, 0, 5}, {5, 0, -5});
       }},
  };
  for (const auto& floor : floors) {
    SCOPED_TRACE(floor.name);
    NavGeometry g;
    floor.add(g);
    NavMesh mesh;
    const NavBuildReport report = mesh.build(g);
    ASSERT_TRUE(report.ok) << report.error;
    // Asks from half a metre above the floor and away from its centre; x must come back unchanged,
    // since there is mesh straight below.
    const auto p = mesh.nearestPoint({1, 0.5f, 1}, {1, 1, 1});
    ASSERT_TRUE(p.has_value());
    EXPECT_NEAR(p->x, 1.0f, 1e-3f);
    EXPECT_NEAR(p->y, 0.0f, 0.25f);
  }
}

TEST(NavMeshBuild, BadInputFailsWithAReasonAndLeavesTheMeshEmpty) {
  // Starts from the default settings and changes one, so a refusal can be blamed on that field
  // alone.
  auto withSettings = [](std::function<void(NavMeshBuildSettings&)> change) {
    NavMeshBuildSettings s;
    change(s);
    return s;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  NavGeometry badIndex;
  // A floor box adds 8 vertices and 12 triangles, so whatever comes next is triangle 12 and vertex
  // 8, the numbers expected in the messages below.
  addFloor(badIndex, {0, 0, 0}, 10, 10);
  const Vector3 tri[] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  // The mesh brings three vertices, 0 to 2, so index 3 is the first one out of range.
  const std::uint32_t indices[] = {0, 1, 3};
  badIndex.addMesh(tri, indices);
  NavGeometry badVertex;
  addFloor(badVertex, {0, 0, 0}, 10, 10);
  badVertex.addTriangle({0, nan, 0}, {0, 0, 1}, {1, 0, 0});
  NavGeometry ceilingOnly;  // faces down: nothing to stand on
  // For this triangle the cross product of its first two edges has y = 10 * 0 - 10 * 10 = -100, so
  // it faces down.
  ceilingOnly.addTriangle({-5, 0, -5}, {5, 0, 5}, {-5, 0, 5});
  ceilingOnly.addTriangle({-5, 0, -5}, {5, 0, -5}, {5, 0, 5});
  NavGeometry huge;
  addFloor(huge, {0, 0, 0}, 5000, 5000);
  const NavGeometry floor = nav_test::floorWithWall();

  // The geometry is held by reference to avoid copies. The temporary in the first case lives as
  // long as the array, because it is bound inside the braces.
  const struct {
    const char* name;
    const NavGeometry& geometry;
    NavMeshBuildSettings settings;
    const char* mentions;
  } cases[] = {
      {"no geometry", NavGeometry{}, {}, "no geometry"},
      {"zero height", floor, withSettings([](auto& s) { s.agentHeight = 0; }), "agentHeight"},
      {"NaN cell size", floor, withSettings([=](auto& s) { s.cellSize = nan; }), "cellSize"},
      {"negative radius", floor, withSettings([](auto& s) { s.agentRadius = -1; }), "agentRadius"},
      {"vertical slope", floor, withSettings([](auto& s) { s.maxSlope = 90; }), "maxSlope"},
      {"negative threads", floor, withSettings([](auto& s) { s.buildThreads = -2; }),
       "buildThreads"},
      {"index out of range", badIndex, {}, "triangle 12 uses vertex"},
      {"vertex not finite", badVertex, {}, "vertex 8"},
      {"nothing walkable", ceilingOnly, {}, "no walkable surface"},
      {"level too large for the cell size", huge, {}, "raise cellSize"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NavMesh mesh;
    // A good build comes first, so an empty mesh afterwards shows that the failed build cleared
    // it.
    ASSERT_TRUE(mesh.build(floor).ok);
    const NavBuildReport report = mesh.build(c.geometry, c.settings);
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.error.find(c.mentions), std::string::npos) << report.error;
    EXPECT_TRUE(mesh.empty()) << "a failed build must not leave the old mesh in place";
    EXPECT_EQ(mesh.buildId(), 0u);
    EXPECT_FALSE(mesh.nearestPoint({0, 0, 0}).has_value());
    EXPECT_FALSE(mesh.findPath({0, 0, -5}, {0, 0, 5}).found());
  }
}

// A level longer than one build tile: the tiles must join without seams, and the mesh must
// not depend on how many threads built it.
TEST(NavMeshBuild, TilesJoinAndThreadCountDoesNotChangeTheMesh) {
  NavGeometry level;
  addFloor(level, {0, 0, 0}, 90, 12);
  // This post covers z = -2 to 6 and the next one z = -6 to 2, so the path must pass the first on
  // the -z side and the second on the +z side.
  level.addBox({-20, 1, 2}, {1, 2, 8});  // posts to walk round, on both sides of the seams
  level.addBox({15, 1, -2}, {1, 2, 8});
  NavPath reference;
  // One thread must come first, since its path is the reference for the others.
  for (int threads : {1, 2, 7}) {
    SCOPED_TRACE(threads);
    NavMeshBuildSettings settings;
    settings.buildThreads = threads;
    NavMesh mesh;
    const NavBuildReport report = mesh.build(level, settings);
    ASSERT_TRUE(report.ok) << report.error;
    const NavPath path = mesh.findPath({-42, 0, 0}, {42, 0, 0});
    ASSERT_EQ(path.status, NavPathStatus::Complete);
    // The straight line is 84 m. Passing both posts half a metre clear makes about 22.1 + 35.4 +
    // 27.1 = 84.6 m, so 2 m of slack still catches a detour.
    EXPECT_LT(path.length(), 84.0f + 2.0f) << "no detours at the seams";
    if (threads == 1) {
      reference = path;
      continue;
    }
    ASSERT_EQ(path.corners.size(), reference.corners.size());
    for (std::size_t i = 0; i < path.corners.size(); ++i) {
      EXPECT_EQ(path.corners[i], reference.corners[i]) << "corner " << i;
    }
  }
}

TEST(NavMeshQuery, NearestPointOnlyWithinTheExtent) {
  NavMesh mesh;
  ASSERT_TRUE(mesh.build(nav_test::twoIslands()).ok);
  // The point is 1 m above the floor and the extent reaches 1.5 m up and down, so the floor is
  // within range.
  const auto above = mesh.nearestPoint({-5, 1, 0}, {0.5f, 1.5f, 0.5f});
  ASSERT_TRUE(above.has_value());
  EXPECT_NEAR(above->x, -5, 1e-3f);
  EXPECT_NEAR(above->z, 0, 1e-3f);
  EXPECT_NEAR(above->y, 0, 0.25f);
  // In the gap: the nearest mesh lies 1.5 m away (the gap plus the agent radius).
  EXPECT_FALSE(mesh.nearestPoint({0, 0, 0}, {1, 1, 1}).has_value());
  // Reaching 2 m along x covers both islands, which are equally near, so only the absolute value
  // of x is checked.
  const auto wide = mesh.nearestPoint({0, 0, 0}, {2, 1, 1});
  ASSERT_TRUE(wide.has_value());
  EXPECT_NEAR(std::fabs(wide->x), 1.5f, 0.2f);
  EXPECT_FALSE(mesh.nearestPoint({-5, 10, 0}, {1, 1, 1}).has_value()) << "too far above";
}

TEST(NavMeshQuery, PathLeadsRoundAnObstacle) {
  NavMesh mesh;
  ASSERT_TRUE(mesh.build(nav_test::floorWithWall()).ok);
  const Vector3 from{0, 0, -5}, to{0, 0, 5};
  const NavPath path = mesh.findPath(from, to);
  ASSERT_EQ(path.status, NavPathStatus::Complete);
  ASSERT_GE(path.corners.size(), 4u) << "start, two corners round the wall's end, goal";
  EXPECT_NEAR(Vector3::distance(path.corners.front(), from), 0, 0.25f);
  EXPECT_NEAR(Vector3::distance(path.corners.back(), to), 0, 0.25f);
  // Round the wall's end at |x| = 6, kept a radius clear: at least 2 * sqrt(6.5^2 + 5^2).
  EXPECT_GT(path.length(), 16.0f);
  // With corners at about (6.5, -1) and (6.5, 1) the way is 2 * sqrt(6.5^2 + 4^2) + 2, roughly
  // 17.3 m, so a longer path has strayed.
  EXPECT_LT(path.length(), 17.5f);
  for (std::size_t i = 1; i < path.corners.size(); ++i) {
    // Samples between the corners, since two corners can both be clear of the wall while the line
    // joining them crosses it.
    for (float t : {0.25f, 0.5f, 0.75f}) {
      const Vector3 p = Vector3::lerp(path.corners[i - 1], path.corners[i], t);
      // The outline may stray a little toward the walls (maxEdgeError), never onto them.
      EXPECT_GT(nav_test::clearance(p, nav_test::kWallCenter, nav_test::kWallSize), 0.15f)
          << "segment " << i << " passes through the wall";
    }
  }
}

TEST(NavMeshQuery, UnreachableGoalGivesAPartialPathToTheClosestPoint) {
  NavMesh mesh;
  ASSERT_TRUE(mesh.build(nav_test::twoIslands()).ok);
  // The goal is on the right-hand island at the same z as the start, so the closest reachable
  // point lies straight ahead at z = 2.
  const NavPath path = mesh.findPath({-8, 0, 2}, {4, 0, 2});
  ASSERT_EQ(path.status, NavPathStatus::Partial);
  ASSERT_GE(path.corners.size(), 2u);
  // The closest point of the left island: its edge, kept a radius clear of the drop.
  const Vector3 end = path.corners.back();
  // The island ends at x = -1, and half a metre of radius brings the mesh's edge to -1.5.
  EXPECT_NEAR(end.x, -1.5f, 0.2f);
  EXPECT_NEAR(end.z, 2.0f, 0.2f);
}

TEST(NavMeshQuery, PathClimbsARampOntoAPlatform) {
  NavMesh mesh;
  ASSERT_TRUE(mesh.build(nav_test::rampToPlatform()).ok);
  // The flat distance is 13 m. The slope makes its 6 m into sqrt(36 + 2.25), about 6.18, so a path
  // that really climbs is about 13.2 m long.
  const NavPath path = mesh.findPath({0, 0, -5}, {0, nav_test::kPlatformHeight, 8});
  ASSERT_EQ(path.status, NavPathStatus::Complete);
  EXPECT_NEAR(path.corners.back().y, nav_test::kPlatformHeight, 0.25f);
  // The ramp starts at z = 0 and rises 1.5 m over 6 m.
  EXPECT_GT(path.length(), 13.0f);
}

TEST(NavMeshQuery, NoMeshOrFarPointsGiveNoPath) {
  NavMesh empty;
  EXPECT_FALSE(empty.findPath({0, 0, 0}, {1, 0, 1}).found());
  // A path that was not found has no length, so callers can read it without checking the status
  // first.
  EXPECT_EQ(empty.findPath({0, 0, 0}, {1, 0, 1}).length(), 0.0f);
  NavMesh mesh;
  ASSERT_TRUE(mesh.build(nav_test::floorWithWall()).ok);
  // The floor ends at 10, so this point has no mesh anywhere near it.
  EXPECT_FALSE(mesh.findPath({50, 0, 50}, {0, 0, 5}).found()) << "start off the mesh";
  EXPECT_FALSE(mesh.findPath({0, 0, -5}, {50, 0, 50}).found()) << "goal off the mesh";
  // NaN compares false with everything, so a plain range check could let it through; the query
  // must answer with no path.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(mesh.findPath({nan, 0, 0}, {0, 0, 5}).found());
}

}  // namespace
}  // namespace engine
