/*
 * Drives nav agents through a whole Runtime, frame by frame, and checks where their objects end
 * up, what the agents report and what is logged. The usual order is to build a level's mesh
 * through the NavSystem, spawn an object with an agent, give it a destination and step the runtime
 * until the path is gone. Walking happens inside those steps, so a position read between two steps
 * is settled. Other tests cover the mesh's own life: rebuilding, failing, being replaced along
 * with the scene, and being absent when an agent needs it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/scene/scene_file.h"
#include "tests/nav/nav_levels.h"

namespace engine {
namespace {

// A fixed step lets frame limits read as game time: 60 * 30 frames are 30 seconds, however fast
// the test machine runs.
constexpr float kDt = 1.0f / 60.0f;

// Leaves height out, because the mesh surface may lie slightly off the floor and a base offset
// lifts the object's origin above it.
float flatDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

class NavAgentTest : public ::testing::Test {
 protected:
  NavSystem& nav() { return rt.system<NavSystem>(); }

  // Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this helper, not the
  // test that called it.
  void buildLevel(const NavGeometry& geometry) {
    ASSERT_TRUE(nav().build({geometry, {}}).ok) << nav().lastReport().error;
  }

  // The position is set before the component is added, so the agent is attached where it is meant
  // to start. The object goes into the scene that is active at the time of the call.
  NavAgent& spawn(const char* name, Vector3 at) {
    GameObject& object = rt.activeScene().createObject(name);
    object.transform().setPosition(at);
    return object.addComponent<NavAgent>();
  }

  // Frames until `agent` has no path, at most `maxFrames`.
  int runUntilArrived(NavAgent& agent, int maxFrames) {
    // The path is tested before the counter, so an agent that has no path takes no step and gives
    // 0.
    int frames = 0;
    while (agent.hasPath() && frames++ < maxFrames) rt.step(kDt);
    return frames;
  }

  // GoogleTest makes a new fixture for each test, so scenes, meshes and the time scale never carry
  // over from one to the next.
  Runtime rt;
};

TEST_F(NavAgentTest, WalksItsObjectRoundAnObstacleToTheDestination) {
  buildLevel(nav_test::floorWithWall());
  NavAgent& agent = spawn("Guard", {0, 0, -5});
  agent.baseOffset = 1.0f;  // the object's origin sits a metre above its feet
  agent.transform().setPosition({0, 1, -5});
  // Without a destination the agent answers with its object's position, base offset included,
  // hence y = 1 and not the floor's 0.
  EXPECT_EQ(agent.destination(), Vector3(0, 1, -5)) << "no destination yet: where it stands";
  const Vector3 goal{0, 0, 5};
  ASSERT_TRUE(agent.setDestination(goal));
  // In the frame it was set: the whole way round the wall, before any step.
  EXPECT_GT(agent.remainingDistance(), 16.0f);
  EXPECT_TRUE(agent.hasPath());
  EXPECT_EQ(agent.destination(), goal);

  // Starts above any clearance possible on the 20 m floor, so the first step replaces it.
  float closest = 100.0f;
  int frames = 0;
  // Written out instead of calling runUntilArrived, because the clearance has to be sampled after
  // every step; a brief cut through the wall would not show in the final position.
  while (agent.hasPath() && frames++ < 60 * 30) {
    rt.step(kDt);
    closest = std::min(closest, nav_test::clearance(agent.transform().position(),
                                                    nav_test::kWallCenter, nav_test::kWallSize));
  }
  EXPECT_FALSE(agent.hasPath());
  EXPECT_GT(closest, 0.15f) << "the object went through the wall";
  const Vector3 at = agent.transform().position();
  EXPECT_LT(flatDistance(at, goal), 0.01f);
  EXPECT_NEAR(at.y, 1.0f, 0.25f) << "feet on the floor, origin a base offset above";
  EXPECT_EQ(agent.remainingDistance(), 0.0f);
  // Its last leg ran from the wall's end toward the goal, so it faces forward (+z) in part.
  EXPECT_GT(agent.transform().forward().z, 0.3f);
}

TEST_F(NavAgentTest, StopAndResumeAndANewDestinationKeepsItStopped) {
  buildLevel(nav_test::floorWithWall());
  NavAgent& agent = spawn("Guard", {0, 0, -5});
  ASSERT_TRUE(agent.setDestination({0, 0, 5}));
  for (int i = 0; i < 60; ++i) rt.step(kDt);
  agent.isStopped = true;
  // Half a second to come to rest before the position is recorded, since it is later compared
  // exactly.
  for (int i = 0; i < 30; ++i) rt.step(kDt);
  const Vector3 halted = agent.transform().position();
  // A stopped agent still accepts a destination and holds the new path; only the walking waits
  // until isStopped is cleared.
  ASSERT_TRUE(agent.setDestination({3, 0, 5}));
  for (int i = 0; i < 60; ++i) rt.step(kDt);
  EXPECT_EQ(agent.transform().position(), halted);
  EXPECT_TRUE(agent.isStopped);
  EXPECT_TRUE(agent.hasPath());
  agent.isStopped = false;
  runUntilArrived(agent, 60 * 30);
  EXPECT_LT(flatDistance(agent.transform().position(), {3, 0, 5}), 0.01f);
}

TEST_F(NavAgentTest, StandsStillWhileTheTimeScaleIsZero) {
  buildLevel(nav_test::floorWithWall());
  NavAgent& agent = spawn("Guard", {0, 0, -5});
  ASSERT_TRUE(agent.setDestination({0, 0, 5}));
  // One step under way first, so the pause catches an agent that already has somewhere to go.
  rt.step(kDt);
  rt.time().setTimeScale(0);
  const Vector3 paused = agent.transform().position();
  for (int i = 0; i < 30; ++i) rt.step(kDt);
  EXPECT_EQ(agent.transform().position(), paused);
  rt.time().setTimeScale(1);
  rt.step(kDt);
  EXPECT_NE(agent.transform().position(), paused);
}

TEST_F(NavAgentTest, DisabledAgentsRefuseDestinationsAndDoNotWalk) {
  buildLevel(nav_test::floorWithWall());
  NavAgent& agent = spawn("Guard", {0, 0, -5});
  ASSERT_TRUE(agent.setDestination({0, 0, 5}));
  rt.step(kDt);
  // Set before disabling, to show further down that the flag outlives a disable and enable, unlike
  // the path.
  agent.isStopped = true;
  agent.setEnabled(false);
  EXPECT_FALSE(agent.hasPath()) << "disabling drops the path";
  EXPECT_EQ(nav().agentCount(), 0u);

  // Capturing starts after the disable, so the count below covers the two refused calls and
  // nothing earlier.
  LogCapture log;
  EXPECT_FALSE(agent.setDestination({2, 0, 5}));
  EXPECT_FALSE(agent.setDestination({2, 0, 5}));
  // The refused destination is still remembered and reported, although no path leads to it.
  EXPECT_EQ(agent.destination(), Vector3(2, 0, 5));
  EXPECT_EQ(log.count("nav agent 'Guard' cannot set a destination"), 1u);
  const Vector3 here = agent.transform().position();
  for (int i = 0; i < 10; ++i) rt.step(kDt);
  EXPECT_EQ(agent.transform().position(), here);

  agent.setEnabled(true);
  EXPECT_TRUE(agent.isStopped) << "enabling leaves the stop as the game set it";
  agent.isStopped = false;
  ASSERT_TRUE(agent.setDestination({2, 0, 5}));
  runUntilArrived(agent, 60 * 30);
  EXPECT_LT(flatDistance(agent.transform().position(), {2, 0, 5}), 0.01f);
}

// A controller that moves the body itself reads the desired velocity; the agent follows.
TEST_F(NavAgentTest, WithoutUpdatePositionItSteersAnObjectMovedByOthers) {
  buildLevel(nav_test::twoIslands());
  NavAgent& agent = spawn("Player", {-8, 0, 0});
  // With both switches off the agent leaves the transform alone, so any movement comes from the
  // loop below and the rotation can be compared exactly with identity.
  agent.updatePosition = false;
  agent.updateRotation = false;
  const Vector3 goal{-2, 0, 0};
  ASSERT_TRUE(agent.setDestination(goal));
  for (int i = 0; i < 300 && agent.hasPath() && agent.remainingDistance() >= 0.5f; ++i) {
    rt.step(kDt);
    const Vector3 wish = agent.desiredVelocity();
    ASSERT_GT(wish.magnitude(), 0.0f) << "frame " << i;
    Transform& body = agent.transform();
    // Moves the body after the step, so the agent meets the new position in the next one. The
    // height is dropped to keep the body on its plane.
    body.setPosition(body.position() + Vector3{wish.x, 0, wish.z} * kDt);
  }
  EXPECT_LT(agent.remainingDistance(), 0.5f);
  EXPECT_LT(flatDistance(agent.transform().position(), goal), 0.5f);
  EXPECT_EQ(agent.transform().rotation(), Quaternion::identity());
}

TEST_F(NavAgentTest, WarpMovesTheObject) {
  buildLevel(nav_test::twoIslands());
  NavAgent& agent = spawn("Guard", {-8, 0, 0});
  agent.baseOffset = 0.5f;
  // The warp target is the object's origin, so y = 0.5 with a base offset of 0.5 puts the feet on
  // the floor at 0.
  ASSERT_TRUE(agent.warp({6, 0.5f, 1}));
  EXPECT_NEAR(agent.transform().position().x, 6, 1e-3f);
  EXPECT_NEAR(agent.transform().position().y, 0.5f, 0.25f);
  EXPECT_TRUE(agent.isOnNavMesh());
  ASSERT_TRUE(agent.setDestination({8, 0, 1}));
  EXPECT_EQ(agent.pathStatus(), NavPathStatus::Complete) << "now on the right-hand island";
}

TEST_F(NavAgentTest, BuildsAreLoggedAndRebuildNeedsGeometry) {
  LogCapture log;
  EXPECT_FALSE(nav().rebuild().ok);
  EXPECT_TRUE(log.contains("no level geometry"));

  const NavBuildReport built = nav().build({nav_test::floorWithWall(), {}});
  ASSERT_TRUE(built.ok);
  EXPECT_TRUE(log.contains("navigation mesh built in "));
  // Kept by value, because the rebuild changes the id while the same geometry must give the same
  // polygon count.
  const std::uint64_t first = nav().mesh().buildId();
  ASSERT_TRUE(nav().rebuild().ok);
  EXPECT_NE(nav().mesh().buildId(), first);
  EXPECT_EQ(nav().mesh().polygonCount(), built.polygonCount);

  EXPECT_FALSE(nav().build({NavGeometry{}, {}}).ok);
  EXPECT_TRUE(log.contains("navigation mesh build failed"));
  EXPECT_TRUE(nav().mesh().empty());
}

TEST_F(NavAgentTest, TheMeshGoesWithItsSceneAndASourceBuildsTheNextOne) {
  buildLevel(nav_test::floorWithWall());
  int built = 0;
  nav().setGeometrySource([&](Scene& scene) {
    ++built;
    EXPECT_EQ(scene.name(), "Level2");
    return NavBuildInput{nav_test::twoIslands(), {}};
  });
  // Starts after the first level was built, so the build line checked below can only come from the
  // scene change.
  LogCapture log;
  rt.replaceActiveScene(rt.makeScene("Level2", 1));
  EXPECT_EQ(built, 1);
  ASSERT_FALSE(nav().mesh().empty());
  // The goal (-2, 0, 0) lies within the wall's footprint in the old level but on open floor in the
  // new one.
  EXPECT_TRUE(nav().mesh().findPath({-8, 0, 0}, {-2, 0, 0}).found())
      << "the new scene's islands, not the old floor";
  EXPECT_TRUE(log.contains("navigation mesh built in "));
}

TEST_F(NavAgentTest, AgentsWithoutAMeshOrOffItSayWhoTheyAreOnce) {
  LogCapture log;
  NavAgent& lost = spawn("Lost", {3, 0, -3});
  for (int i = 0; i < 10; ++i) rt.step(kDt);
  EXPECT_EQ(log.count("nav agent 'Lost' has no navigation mesh"), 1u);
  EXPECT_FALSE(lost.setDestination({1, 0, 1}));

  buildLevel(nav_test::floorWithWall());
  // The floor ends at 10 on both axes, so this agent stands far outside it and must be left where
  // it is.
  NavAgent& far = spawn("Far", {60, 0, 60});
  for (int i = 0; i < 10; ++i) rt.step(kDt);
  EXPECT_EQ(log.count("nav agent 'Far' at (60.00, 0.00, 60.00) is not on the navigation mesh"), 1u);
  EXPECT_FALSE(far.isOnNavMesh());
  EXPECT_EQ(far.transform().position(), Vector3(60, 0, 60));
  EXPECT_TRUE(lost.isOnNavMesh()) << "once there is a mesh under it, it stands on it";
}

TEST_F(NavAgentTest, SceneFilesSetTheTuningByName) {
  registerNavTypes();
  auto scene = rt.makeScene("Yard", 0);
  const BuildResult ok = buildSceneFromText(*scene, R"({"objects": [{"name": "Guard",
      "components": [{"type": "NavAgent", "fields": {"speed": 10, "acceleration": 60,
        "angularSpeed": 360, "stoppingDistance": 0.5, "autoBraking": false, "isStopped": true,
        "baseOffset": 1, "updatePosition": false, "updateRotation": false}}]}]})",
                                            "yard.json");
  ASSERT_TRUE(ok.ok) << ok.error;
  // The scene is filled before it becomes active. Afterwards the runtime owns it, so the agent is
  // looked up through the runtime.
  rt.replaceActiveScene(std::move(scene));
  const NavAgent* agent = rt.find("Guard")->getComponent<NavAgent>();
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->speed, 10.0f);
  EXPECT_EQ(agent->acceleration, 60.0f);
  EXPECT_EQ(agent->angularSpeed, 360.0f);
  EXPECT_EQ(agent->stoppingDistance, 0.5f);
  EXPECT_FALSE(agent->autoBraking);
  EXPECT_TRUE(agent->isStopped);
  EXPECT_EQ(agent->baseOffset, 1.0f);
  EXPECT_FALSE(agent->updatePosition);
  EXPECT_FALSE(agent->updateRotation);

  // A misspelt field must refuse the scene rather than be skipped, and the error has to name both
  // the component type and the field.
  auto bad = rt.makeScene("Bad", 0);
  const BuildResult refused =
      buildSceneFromText(*bad, R"({"objects": [{"name": "Guard", "components": [{"type": "NavAgent",
      "fields": {"sped": 10}}]}]})",
                         "bad.json");
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("NavAgent"), std::string::npos) << refused.error;
  EXPECT_NE(refused.error.find("sped"), std::string::npos) << refused.error;
}

}  // namespace
}  // namespace engine
