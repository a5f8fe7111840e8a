/*
 * Checks the scalar, vector and quaternion helpers against values worked out by hand. Results are
 * compared within a tolerance, and rotations by what they do rather than by their four numbers,
 * since one rotation has two quaternions. The expected values fix the conventions: angles in
 * degrees, y up, z forward, and Euler angles applied z, then x, then y. Degenerate input such as
 * zero lengths, zero time steps and opposite directions must still give a defined result.
 */
#include "engine/core/math.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

constexpr float kTol = 1e-4f;

// Failures are reported at these lines, not at the caller's, so look at the test name to find the
// case.
void expectNear(Vector3 a, Vector3 b, float tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Same rotation when q and -q are identified.
void expectSameRotation(Quaternion a, Quaternion b) {
  // For unit quaternions the dot product is the cosine of half the angle between the rotations, so
  // this tolerance lets through a difference of about 1.6 degrees.
  EXPECT_NEAR(std::fabs(Quaternion::dot(a, b)), 1.0f, 1e-4f);
}

TEST(ScalarHelpers, HandComputedTable) {
  struct Case {
    const char* what;
    float got, want;
  };
  // Both smoothDamp rows share this velocity. A braced list is evaluated in order, so the dt 0 row
  // is the first to use it.
  float vel = 0;
  // Angles take the short way round: 350 to 10 is +20, so a step of 5 gives 355, and 725 is two
  // full turns plus 5. For repeat, -1 in a length of 3 wraps up to 2; for pingPong, 3 in a length
  // of 2 is 1 past the turn and comes back to 1.
  const Case cases[] = {
      {"lerp clamps above", math::lerp(0, 10, 2), 10},
      {"lerp clamps below", math::lerp(0, 10, -1), 0},
      {"lerp middle", math::lerp(2, 4, 0.5f), 3},
      {"inverseLerp equal ends", math::inverseLerp(3, 3, 5), 0},
      {"inverseLerp clamps", math::inverseLerp(0, 10, 20), 1},
      {"inverseLerp middle", math::inverseLerp(10, 20, 12.5f), 0.25f},
      {"moveTowards reaches", math::moveTowards(0, 1, 5), 1},
      {"moveTowards steps", math::moveTowards(0, -10, 3), -3},
      {"deltaAngle wraps forward", math::deltaAngle(350, 10), 20},
      {"deltaAngle wraps back", math::deltaAngle(10, 350), -20},
      {"deltaAngle half turn", math::deltaAngle(0, 180), 180},
      {"deltaAngle large", math::deltaAngle(0, 725), 5},
      {"moveTowardsAngle across 0", math::moveTowardsAngle(350, 10, 5), 355},
      {"moveTowardsAngle arrives", math::moveTowardsAngle(350, 10, 30), 10},
      {"repeat", math::repeat(7.5f, 3), 1.5f},
      {"repeat negative", math::repeat(-1, 3), 2},
      {"repeat zero length", math::repeat(5, 0), 0},
      {"pingPong up", math::pingPong(1.5f, 2), 1.5f},
      {"pingPong down", math::pingPong(3, 2), 1},
      {"pingPong zero length", math::pingPong(3, 0), 0},
      {"clamp01", math::clamp01(1.5f), 1},
      {"sign of zero", math::sign(0), 1},
      {"smoothDamp at dt 0 stays", math::smoothDamp(1, 5, vel, 0.3f, 0), 1},
      {"smoothDamp with zero smooth time", math::smoothDamp(1, 5, vel, 0, 1.0f), 5},
      {"safeDivide by zero", math::safeDivide(3, 0, -1), -1},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, kTol) << c.what;
}

TEST(ScalarHelpers, SmoothDampConvergesWithoutOvershoot) {
  // v carries the velocity from one call to the next. The 200 steps of 0.02 s make 4 s, or 20
  // smooth times.
  float v = 0, x = 0;
  for (int i = 0; i < 200; ++i) {
    x = math::smoothDamp(x, 10, v, 0.2f, 0.02f);
    ASSERT_LE(x, 10.0f);
    ASSERT_TRUE(std::isfinite(x));
  }
  EXPECT_NEAR(x, 10, 1e-2f);
  // A huge frame must not diverge either.
  x = math::smoothDamp(0, 10, v, 0.1f, 100.0f);
  // That single frame lasts 1000 smooth times, so the value must already sit on the target.
  EXPECT_NEAR(x, 10, 1e-3f);
}

// Each of these has a zero length or distance where the plain formula would divide by zero.
TEST(Vectors, ZeroLengthIsSafe) {
  EXPECT_EQ(Vector3::zero().normalized(), Vector3::zero());
  EXPECT_EQ(Vector3::angle(Vector3::zero(), Vector3::up()), 0.0f);
  EXPECT_EQ(Vector3::project(Vector3::one(), Vector3::zero()), Vector3::zero());
  EXPECT_EQ(Vector3::moveTowards({1, 1, 1}, {1, 1, 1}, 0), (Vector3{1, 1, 1}));
}

TEST(Vectors, CrossIsLeftHandedAxes) {
  expectNear(Vector3::cross(Vector3::right(), Vector3::up()), Vector3::forward());
  expectNear(Vector3::cross(Vector3::up(), Vector3::forward()), Vector3::right());
  EXPECT_NEAR(Vector3::angle(Vector3::right(), Vector3::forward()), 90, kTol);
  expectNear(Vector3::projectOnPlane({1, 2, 3}, Vector3::up()), {1, 0, 3});
  // The part along the normal is -1; taking it away twice turns y from -1 to 1.
  expectNear(Vector3::reflect({1, -1, 0}, Vector3::up()), {1, 1, 0});
}

TEST(Quaternions, EulerAxesFollowConventions) {
  struct Case {
    Vector3 euler, input, want;
  };
  // The last two rows tell the order apart. With x first, up goes to forward and y then takes it
  // to right; with y first, up would stay put and end at forward.
  const Case cases[] = {
      {{0, 90, 0}, Vector3::forward(), Vector3::right()},  // yaw right
      {{90, 0, 0}, Vector3::forward(), Vector3::down()},   // pitch down
      {{0, 0, 90}, Vector3::right(), Vector3::up()},       // roll
      {{0, 180, 0}, Vector3::forward(), Vector3::back()},
      // z applied first, then x, then y
      {{90, 90, 0}, Vector3::up(), Vector3::right()},
      {{0, 90, 90}, Vector3::right(), Vector3::up()},
  };
  for (const Case& c : cases) expectNear(Quaternion::euler(c.euler) * c.input, c.want);
}

TEST(Quaternions, EulerRoundTrip) {
  const Vector3 samples[] = {{10, 20, 30},   {-45, 170, 5}, {80, -30, -120}, {0, 359, 0},
                             {89.5f, 10, 0}, {90, 45, 0},   {-90, 30, 0}};
  for (const Vector3& e : samples) {
    const Quaternion q = Quaternion::euler(e);
    const Vector3 back = q.eulerAngles();
    for (float c : {back.x, back.y, back.z}) {
      EXPECT_GE(c, 0.0f);
      EXPECT_LT(c, 360.0f);
    }
    // Rotations are compared, not angles: at a pitch of 90 or -90, yaw and roll turn about the
    // same axis and many triples describe one rotation.
    expectSameRotation(Quaternion::euler(back), q);
  }
  expectNear(Quaternion::euler(10, 20, 30).eulerAngles(), {10, 20, 30}, 1e-3f);
}

TEST(Quaternions, LookFromToAngleAxisSlerp) {
  expectNear(Quaternion::lookRotation(Vector3::right()) * Vector3::forward(), Vector3::right());
  expectNear(Quaternion::lookRotation(Vector3::right()) * Vector3::up(), Vector3::up());
  // Looking straight along the up axis leaves no sideways direction to derive, yet forward must
  // still land on the target.
  expectNear(Quaternion::lookRotation({0, 1, 0}) * Vector3::forward(), Vector3::up());
  expectSameRotation(Quaternion::lookRotation(Vector3::zero()), Quaternion::identity());
  expectNear(Quaternion::fromToRotation(Vector3::up(), Vector3::forward()) * Vector3::up(),
             Vector3::forward());
  // Opposite vectors have no single turning axis, so only the result is checked.
  expectNear(Quaternion::fromToRotation(Vector3::up(), Vector3::down()) * Vector3::up(),
             Vector3::down());
  expectSameRotation(Quaternion::angleAxis(90, Vector3::up()), Quaternion::euler(0, 90, 0));
  const Quaternion half =
      Quaternion::slerp(Quaternion::identity(), Quaternion::euler(0, 90, 0), 0.5f);
  expectSameRotation(half, Quaternion::euler(0, 45, 0));
  EXPECT_NEAR(Quaternion::angle(Quaternion::identity(), Quaternion::euler(0, 90, 0)), 90, 1e-3f);
  expectNear(
      Quaternion::euler(30, 40, 50).inverse() * (Quaternion::euler(30, 40, 50) * Vector3{1, 2, 3}),
      {1, 2, 3});
}

}  // namespace
}  // namespace engine
