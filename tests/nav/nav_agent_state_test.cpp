/*
 * Drives a NavAgentState by hand, with no runtime or scene: a test builds a mesh, puts an agent on
 * it, sets a destination and calls stepNavAgent in steps of 1/60 s. The mesh is handed to each
 * call that plans, places or moves, so the same agent can meet a rebuilt or an empty one.
 * setDestination plans the path at once and the steps use it up; arrival, resetPath or a
 * successful warp drops it, while a stop keeps it. The last tests feed in unreachable places and
 * bad numbers, where the agent must stay put and log sparingly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/core/log.h"
#include "engine/nav/nav_agent_state.h"
#include "tests/nav/nav_levels.h"

namespace engine {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Reports a failed build with EXPECT and still returns the mesh, because a fatal ASSERT can only
// be used in a function returning void.
NavMesh buildMesh(const NavGeometry& geometry) {
  NavMesh mesh;
  const NavBuildReport report = mesh.build(geometry);
  EXPECT_TRUE(report.ok) << report.error;
  return mesh;
}

// The one step has no path to follow; it only puts the agent on the mesh, so that a test's later
// steps start from a placed agent.
NavAgentState agentAt(const NavMesh& mesh, Vector3 position) {
  NavAgentState agent;
  agent.position = position;
  stepNavAgent(agent, mesh, kDt);
  EXPECT_TRUE(agent.isOnNavMesh());
  return agent;
}

// Steps until the agent has no path (or `maxFrames` pass); returns the frames taken.
int walk(NavAgentState& agent, const NavMesh& mesh, int maxFrames,
         const std::function<void(const NavAgentState&)>& eachFrame = {}) {
  int frames = 0;
  // An agent that keeps its path, as one halted at its stopping distance does, would never end
  // this loop; the frame limit does.
  while (agent.hasPath() && frames < maxFrames) {
    stepNavAgent(agent, mesh, kDt);
    // The default argument is an empty std::function, which would throw if called.
    if (eachFrame) eachFrame(agent);
    ++frames;
  }
  return frames;
}

// Leaves height out: the walked surface may lie a little off the goal's y, so tests check y apart
// with a wider tolerance.
float flatDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(NavAgent, WalksRoundAnObstacleToItsDestination) {
  const NavMesh mesh = buildMesh(nav_test::floorWithWall());
  NavAgentState agent = agentAt(mesh, {0, 0, -5});
  const Vector3 goal{0, 0, 5};
  ASSERT_TRUE(agent.setDestination(mesh, goal));
  EXPECT_EQ(agent.pathStatus(), NavPathStatus::Complete);

  float fastest = 0.0f;
  // The limit of 30 s turns a stuck agent into a failed hasPath check instead of an endless loop.
  // The callback looks at each position on the way, as the end point alone would not show a cut
  // corner.
  const int frames = walk(agent, mesh, 60 * 30, [&](const NavAgentState& a) {
    fastest = std::max(fastest, a.velocity().magnitude());
    EXPECT_GT(nav_test::clearance(a.position, nav_test::kWallCenter, nav_test::kWallSize), 0.15f)
        << "the agent cut through the wall at (" << a.position.x << ", " << a.position.z << ")";
  });
  EXPECT_FALSE(agent.hasPath()) << "still walking after " << frames << " frames";
  EXPECT_LT(flatDistance(agent.position, goal), 0.01f);
  EXPECT_NEAR(agent.position.y, 0.0f, 0.25f);
  EXPECT_EQ(agent.remainingDistance(), 0.0f);
  const Vector3 arrived = agent.position;
  // One step after arrival shows that the agent rests: no drift and no leftover velocity.
  stepNavAgent(agent, mesh, kDt);
  EXPECT_EQ(agent.position, arrived);
  EXPECT_EQ(agent.velocity(), Vector3::zero());
  EXPECT_LE(fastest, agent.speed + 1e-3f);
  EXPECT_GT(fastest, agent.speed * 0.95f) << "a 16 m walk reaches top speed";
  // 16.5 m at 3.5 m/s is 4.7 s; speeding up and braking at 8 m/s^2 add about 0.45 s.
  EXPECT_NEAR(frames * kDt, 5.2f, 0.3f);
}

TEST(NavAgent, RemainingDistanceIsRightInTheFrameTheDestinationIsSet) {
  const NavMesh mesh = buildMesh(nav_test::floorWithWall());
  NavAgentState agent = agentAt(mesh, {0, 0, -5});
  // A waypoint above the floor: the getter returns it as given, the path ends below it.
  const Vector3 waypoint{0.3f, 0.7f, 5.1f};
  ASSERT_TRUE(agent.setDestination(mesh, waypoint));
  EXPECT_EQ(agent.destination(), waypoint);
  EXPECT_TRUE(agent.hasPath());
  // The planner's own answer for the same two points is the yardstick, and no step is taken before
  // the comparison, so a distance that is only brought up to date by a step would fail.
  const float expected = mesh.findPath(agent.position, waypoint).length();
  EXPECT_NEAR(agent.remainingDistance(), expected, 1e-3f);
  EXPECT_GT(agent.remainingDistance(), 16.0f) << "measured along the path, not straight";

  // Each frame the remaining distance falls by the distance walked.
  Vector3 last = agent.position;
  float lastRemaining = agent.remainingDistance();
  // Half a second covers about 1 m: 0.77 m while speeding up to 3.5 m/s and 0.22 m at that speed.
  for (int i = 0; i < 30; ++i) {
    stepNavAgent(agent, mesh, kDt);
    EXPECT_NEAR(lastRemaining - agent.remainingDistance(), Vector3::distance(last, agent.position),
                1e-3f);
    last = agent.position;
    lastRemaining = agent.remainingDistance();
  }
}

TEST(NavAgent, NoPathMeansZeroRemainingDistance) {
  const NavMesh mesh = buildMesh(nav_test::floorWithWall());
  NavAgentState agent;
  agent.position = {0, 0, -5};
  EXPECT_EQ(agent.remainingDistance(), 0.0f);
  EXPECT_FALSE(agent.hasPath());
  // Set before the agent's first step: it is placed and the path planned at once.
  ASSERT_TRUE(agent.setDestination(mesh, {0, 0, 5}));
  EXPECT_TRUE(agent.isOnNavMesh());
  EXPECT_GT(agent.remainingDistance(), 16.0f);
  // Dropping the path leaves the destination readable, so a zero remaining distance does not prove
  // arrival.
  agent.resetPath();
  EXPECT_FALSE(agent.hasPath());
  EXPECT_EQ(agent.remainingDistance(), 0.0f);
  EXPECT_EQ(agent.destination(), Vector3(0, 0, 5));
  const Vector3 here = agent.position;
  stepNavAgent(agent, mesh, kDt);
  EXPECT_EQ(agent.position, here);
}

TEST(NavAgent, StopsAndResumes) {
  const NavMesh mesh = buildMesh(nav_test::floorWithWall());
  NavAgentState agent = agentAt(mesh, {0, 0, -5});
  ASSERT_TRUE(agent.setDestination(mesh, {0, 0, 5}));
  for (int i = 0; i < 60; ++i) stepNavAgent(agent, mesh, kDt);
  ASSERT_GT(agent.velocity().magnitude(), 3.0f);

  agent.isStopped = true;
  // Braking from 3.5 m/s at 8 m/s^2 takes under half a second.
  for (int i = 0; i < 30; ++i) stepNavAgent(agent, mesh, kDt);
  // Taken once braking is over: 3.5 / 8 is 0.44 s, or 27 frames, and 30 have passed. The next
  // second must then leave the position exactly as it is.
  const Vector3 halted = agent.position;
  const float remaining = agent.remainingDistance();
  for (int i = 0; i < 60; ++i) stepNavAgent(agent, mesh, kDt);
  EXPECT_EQ(agent.position, halted);
  EXPECT_EQ(agent.velocity(), Vector3::zero());
  EXPECT_TRUE(agent.hasPath());
  EXPECT_FLOAT_EQ(agent.remainingDistance(), remaining);
  EXPECT_GT(agent.desiredVelocity().magnitude(), 3.0f)
      << "the wish to move is still there for controllers that read it";

  // A new destination while stopped plans the path but does not set the agent going.
  const Vector3 other{3, 0, 5};
  ASSERT_TRUE(agent.setDestination(mesh, other));
  EXPECT_TRUE(agent.isStopped);
  for (int i = 0; i < 30; ++i) stepNavAgent(agent, mesh, kDt);
  EXPECT_EQ(agent.position, halted);

  agent.isStopped = false;
  walk(agent, mesh, 60 * 30);
  EXPECT_FALSE(agent.hasPath());
  EXPECT_LT(flatDistance(agent.position, other), 0.01f);
}

TEST(NavAgent, HaltsAtTheStoppingDistanceAndKeepsItsPath) {
  const NavMesh mesh = buildMesh(nav_test::twoIslands());
  for (const bool braking : {true, false}) {
    SCOPED_TRACE(braking ? "braking" : "not braking");
    NavAgentState agent = agentAt(mesh, {-8, 0, 0});
    agent.stoppingDistance = 1.5f;
    agent.autoBraking = braking;
    ASSERT_TRUE(agent.setDestination(mesh, {-2, 0, 0}));
    // A fixed five seconds rather than walk(), because the path is kept. The way is 6 m long, so
    // the agent halts after 4.5 m, near x = -3.5, whether or not it brakes automatically.
    for (int i = 0; i < 60 * 5; ++i) stepNavAgent(agent, mesh, kDt);
    EXPECT_TRUE(agent.hasPath());
    EXPECT_NEAR(agent.remainingDistance(), 1.5f, 1e-3f);
    EXPECT_EQ(agent.velocity(), Vector3::zero());
  }
}

TEST(NavAgent, PartialPathEndsAtTheClosestReachablePoint) {
  const NavMesh mesh = buildMesh(nav_test::twoIslands());
  NavAgentState agent = agentAt(mesh, {-8, 0, 2});
  const Vector3 across{5, 0, 2};
  // A partial path still counts as success, so a caller that must know whether the goal can be
  // reached has to read pathStatus(). destination() keeps the point asked for, not the point where
  // the path ends.
  ASSERT_TRUE(agent.setDestination(mesh, across));
  EXPECT_EQ(agent.pathStatus(), NavPathStatus::Partial);
  EXPECT_EQ(agent.destination(), across);
  // Reaching the end of a partial path looks like any arrival: the path is dropped and the
  // remaining distance is 0.
  walk(agent, mesh, 60 * 10);
  EXPECT_FALSE(agent.hasPath());
  EXPECT_EQ(agent.remainingDistance(), 0.0f);
  EXPECT_NEAR(agent.position.x, -1.5f, 0.2f);
  EXPECT_NEAR(agent.position.z, 2.0f, 0.2f);
  EXPECT_TRUE(agent.isOnNavMesh());
}

TEST(NavAgent, FollowsTheSurfaceUpARamp) {
  const NavMesh mesh = buildMesh(nav_test::rampToPlatform());
  NavAgentState agent = agentAt(mesh, {0, 0, -4});
  ASSERT_TRUE(agent.setDestination(mesh, {0, nav_test::kPlatformHeight, 9}));
  // Expected height follows z: halfway up, at z = 3, it is half the platform's height. The clamp
  // covers the flat stretches before and after the ramp.
  walk(agent, mesh, 60 * 20, [](const NavAgentState& a) {
    // The ramp rises from z = 0 to z = 6; the agent stays on it, not above or below.
    const float surface = std::clamp(a.position.z / 6.0f, 0.0f, 1.0f) * nav_test::kPlatformHeight;
    EXPECT_NEAR(a.position.y, surface, 0.3f) << "at z = " << a.position.z;
  });
  EXPECT_FALSE(agent.hasPath());
  EXPECT_NEAR(agent.position.y, nav_test::kPlatformHeight, 0.25f);
}

TEST(NavAgent, SpeedsUpAtItsAccelerationAndTurnsAtItsAngularSpeed) {
  const NavMesh mesh = buildMesh(nav_test::twoIslands());
  NavAgentState agent = agentAt(mesh, {-8, 0, 0});
  agent.acceleration = 4.0f;
  agent.angularSpeed = 90.0f;
  // Facing -z; the destination lies along +x: a quarter turn.
  agent.rotation = Quaternion::lookRotation({0, 0, -1});
  ASSERT_TRUE(agent.setDestination(mesh, {-2, 0, 0}));
  float lastSpeed = 0.0f;
  // Thirty frames at 4 m/s^2 reach only 2 m/s, below top speed, so each frame must gain the full
  // 0.067 m/s. The gain starts in the first frame, before the agent has turned: moving does not
  // wait for facing.
  for (int i = 1; i <= 30; ++i) {
    const Quaternion before = agent.rotation;
    stepNavAgent(agent, mesh, kDt);
    const float speed = agent.velocity().magnitude();
    EXPECT_NEAR(speed - lastSpeed, 4.0f * kDt, 1e-3f) << "frame " << i;
    // At 90 degrees per second a frame may turn the agent by 1.5 degrees, so it is about halfway
    // round when this loop ends.
    EXPECT_LE(Quaternion::angle(before, agent.rotation), 90.0f * kDt + 0.01f);
    lastSpeed = speed;
  }
  // A quarter turn at 90 degrees per second takes a second.
  for (int i = 0; i < 30; ++i) stepNavAgent(agent, mesh, kDt);
  const Vector3 facing = agent.rotation * Vector3::forward();
  EXPECT_NEAR(facing.x, 1.0f, 1e-3f);
}

TEST(NavAgent, SpeedLoweredBelowTheCurrentSpeedTakesHoldAtOnce) {
  const NavMesh mesh = buildMesh(nav_test::floorWithWall());
  NavAgentState agent = agentAt(mesh, {0, 0, -5});
  ASSERT_TRUE(agent.setDestination(mesh, {0, 0, 5}));
  for (int i = 0; i < 60; ++i) stepNavAgent(agent, mesh, kDt);
  // Unlike isStopped, a lower speed limit is not braked towards. Braking at 8 m/s^2 would take off
  // only 0.13 m/s per frame and the agent would slide on; here the very next step leaves it in
  // place, with its path kept.
  agent.speed = 0.0f;
  const Vector3 here = agent.position;
  stepNavAgent(agent, mesh, kDt);
  EXPECT_EQ(agent.position, here);
  EXPECT_TRUE(agent.hasPath());
}

TEST(NavAgent, WarpPlacesTheAgentAndDropsItsPath) {
  const NavMesh mesh = buildMesh(nav_test::twoIslands());
  NavAgentState agent = agentAt(mesh, {-8, 0, 0});
  ASSERT_TRUE(agent.setDestination(mesh, {-2, 0, 0}));
  for (int i = 0; i < 10; ++i) stepNavAgent(agent, mesh, kDt);

  // The point given is 0.3 m above the floor; the agent ends up on the surface below it, with path
  // and velocity cleared.
  ASSERT_TRUE(agent.warp(mesh, {6, 0.3f, 1}));
  EXPECT_NEAR(agent.position.x, 6, 1e-3f);
  EXPECT_NEAR(agent.position.y, 0, 0.25f);
  EXPECT_FALSE(agent.hasPath());
  EXPECT_EQ(agent.velocity(), Vector3::zero());
  // The other island is reachable from here.
  ASSERT_TRUE(agent.setDestination(mesh, {8, 0, 1}));
  EXPECT_EQ(agent.pathStatus(), NavPathStatus::Complete);

  LogCapture log;
  const Vector3 before = agent.position;
  // Far off both islands. The path set just before must survive, along with the position.
  EXPECT_FALSE(agent.warp(mesh, {0, 0, 30}));
  EXPECT_EQ(agent.position, before);
  EXPECT_TRUE(agent.hasPath()) << "a failed warp changes nothing";
  EXPECT_TRUE(log.contains("cannot warp"));
}

TEST(NavAgent, TakesUpAPositionSetFromOutsideAndKeepsItsDestination) {
  const NavMesh mesh = buildMesh(nav_test::floorWithWall());
  NavAgentState agent = agentAt(mesh, {0, 0, -5});
  const Vector3 goal{0, 0, 5};
  ASSERT_TRUE(agent.setDestination(mesh, goal));
  for (int i = 0; i < 20; ++i) stepNavAgent(agent, mesh, kDt);
  agent.position = {8, 0, 2};  // the owner teleports the object past the wall
  // No call announces the move; the step itself has to notice that the position is not where it
  // left the agent, and plan again. The bound is the straight way of 8.54 m plus 0.1 m.
  stepNavAgent(agent, mesh, kDt);
  ASSERT_TRUE(agent.hasPath());
  EXPECT_LT(agent.remainingDistance(), Vector3::distance({8, 0, 2}, goal) + 0.1f)
      << "planned again from where it was put";
  walk(agent, mesh, 60 * 10);
  EXPECT_LT(flatDistance(agent.position, goal), 0.01f);
}

TEST(NavAgent, CarriesOnAfterTheMeshIsRebuilt) {
  NavMesh mesh = buildMesh(nav_test::floorWithWall());
  NavAgentState agent = agentAt(mesh, {0, 0, -5});
  const Vector3 goal{0, 0, 5};
  ASSERT_TRUE(agent.setDestination(mesh, goal));
  for (int i = 0; i < 20; ++i) stepNavAgent(agent, mesh, kDt);
  // The wall is gone: the way is now straight.
  NavGeometry open;
  nav_test::addFloor(open, {0, 0, 0}, 20, 20);
  // The same mesh object is built anew under an agent in mid-walk. The destination is not set
  // again, so the next step must replace the old path, which led round the wall, by itself.
  ASSERT_TRUE(mesh.build(open).ok);
  stepNavAgent(agent, mesh, kDt);
  ASSERT_TRUE(agent.hasPath());
  EXPECT_NEAR(agent.remainingDistance(), Vector3::distance(agent.position, goal), 0.3f);
  walk(agent, mesh, 60 * 10);
  EXPECT_LT(flatDistance(agent.position, goal), 0.01f);
}

TEST(NavAgent, OffTheMeshItLogsOnceAndStaysPut) {
  const NavMesh mesh = buildMesh(nav_test::floorWithWall());
  LogCapture log;
  NavAgentState agent;
  agent.name = "Guard";
  agent.position = {40, 0, 40};
  for (int i = 0; i < 10; ++i) stepNavAgent(agent, mesh, kDt);
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_EQ(agent.position, Vector3(40, 0, 40));
  EXPECT_EQ(log.count("nav agent 'Guard' at (40.00, 0.00, 40.00) is not on the navigation mesh"),
            1u);

  const Vector3 goal{0, 0, 5};
  // The call fails but still records the destination. It adds no second log line either: the count
  // below stays at 1 after ten steps and this attempt.
  EXPECT_FALSE(agent.setDestination(mesh, goal));
  EXPECT_EQ(agent.destination(), goal);
  EXPECT_FALSE(agent.hasPath());
  EXPECT_EQ(agent.remainingDistance(), 0.0f);
  EXPECT_EQ(agent.pathStatus(), NavPathStatus::None);
  EXPECT_EQ(log.count("not on the navigation mesh"), 1u);

  // Brought onto the mesh, it works again.
  agent.position = {0, 0, -5};
  // No step comes between the new position and this call, so setDestination has to place the agent
  // itself.
  ASSERT_TRUE(agent.setDestination(mesh, goal));
  EXPECT_TRUE(agent.isOnNavMesh());
  EXPECT_TRUE(agent.hasPath());
}

TEST(NavAgent, WithoutAMeshNothingHappensButOneLogLine) {
  // A mesh that was never built. Steps, setDestination and warp share a single log line: twelve
  // calls leave a count of 1.
  const NavMesh none;
  LogCapture log;
  NavAgentState agent;
  agent.position = {1, 2, 3};
  for (int i = 0; i < 10; ++i) stepNavAgent(agent, none, kDt);
  EXPECT_FALSE(agent.setDestination(none, {4, 0, 4}));
  EXPECT_EQ(agent.destination(), Vector3(4, 0, 4));
  EXPECT_FALSE(agent.warp(none, {0, 0, 0}));
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_FALSE(agent.hasPath());
  EXPECT_EQ(agent.remainingDistance(), 0.0f);
  EXPECT_EQ(agent.position, Vector3(1, 2, 3));
  EXPECT_EQ(log.count("has no navigation mesh"), 1u);
}

TEST(NavAgent, DestinationFarFromTheMeshFailsWithALogLine) {
  const NavMesh mesh = buildMesh(nav_test::floorWithWall());
  NavAgentState agent = agentAt(mesh, {0, 0, -5});
  LogCapture log;
  // A destination 30 m up is too far from the mesh to be moved onto it. Only the request fails;
  // the agent keeps its place on the mesh.
  EXPECT_FALSE(agent.setDestination(mesh, {0, 30, 0}));
  EXPECT_FALSE(agent.hasPath());
  EXPECT_EQ(agent.destination(), Vector3(0, 30, 0));
  EXPECT_TRUE(log.contains("cannot go to (0.00, 30.00, 0.00)"));
  EXPECT_TRUE(agent.isOnNavMesh());
}

TEST(NavAgent, BadTimeStepsAndTuningDoNotMoveItOrPoisonIt) {
  const NavMesh mesh = buildMesh(nav_test::floorWithWall());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  NavAgentState agent = agentAt(mesh, {0, 0, -5});
  ASSERT_TRUE(agent.setDestination(mesh, {0, 0, 5}));
  const Vector3 start = agent.position;
  // NaN needs its own case: it compares false with everything, so a guard written as dt <= 0 would
  // let it through. Infinity passes such a guard too.
  for (float dt : {0.0f, -1.0f, nan, std::numeric_limits<float>::infinity()}) {
    stepNavAgent(agent, mesh, dt);
    EXPECT_EQ(agent.position, start);
  }
  agent.speed = nan;
  agent.acceleration = -3;
  // A single NaN in position, velocity or rotation would spread to each later step, so a step with
  // bad tuning must leave the position alone and the other two finite.
  stepNavAgent(agent, mesh, kDt);
  EXPECT_EQ(agent.position, start);
  EXPECT_TRUE(agent.velocity().isFinite());
  EXPECT_TRUE(agent.rotation.isFinite());
}

}  // namespace
}  // namespace engine
