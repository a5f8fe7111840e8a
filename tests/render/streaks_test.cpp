// Streaks: where the segment lies over its life, the pool that is made once,
// what the render system draws of them, and carrying a point from the
// weapon camera's picture into the world camera's.

#include "engine/render/streaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/camera_math.h"
#include "engine/render/render_system.h"

namespace engine {
namespace {

// Checks streaks at three levels: the span arithmetic alone, a renderer component stepped inside a
// runtime, and the lines that the render system's frame takes from it. The fixture's cases launch
// a streak, advance time with step() and then read it back through liveSegment() or buildFrame().
// The last case needs no runtime, as it compares two camera views directly.
TEST(StreakSpan, TravelsFromTheStartToTheEndAndFades) {
  struct Case {
    const char* name;
    float distance, length, life, age;
    float tail, head, fade;
  };
  // The tail covers distance minus length over the life, and fade is one minus the square of the
  // share of life used. Half way through, 17 * 0.5 gives a tail of 8.5, a head of 11.5 and a fade
  // of 1 - 0.25 = 0.75. A ray of 1 with a length of 3 keeps its tail at 0 and its head at the
  // ray's end. Cases with nothing to show expect zeros throughout.
  const Case cases[] = {
      {"launched: the segment leaves the muzzle", 20, 3, 0.1f, 0, 0, 3, 1},
      {"half way", 20, 3, 0.1f, 0.05f, 8.5f, 11.5f, 0.75f},
      {"just before its life ends it reaches the hit", 20, 3, 0.1f, 0.0999f, 16.99f, 19.99f,
       0.002f},
      {"past its life", 20, 3, 0.1f, 0.1f, 0, 0, 0},
      {"a ray shorter than the segment", 1, 3, 0.1f, 0.02f, 0, 1, 0.96f},
      {"no ray", 0, 3, 0.1f, 0, 0, 0, 0},
      {"no life", 20, 3, 0, 0, 0, 0, 0},
      {"before launch", 20, 3, 0.1f, -0.01f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const StreakSpan s = streakSpan(c.distance, c.length, c.life, c.age);
    EXPECT_NEAR(s.tail, c.tail, 0.01f) << c.name;
    EXPECT_NEAR(s.head, c.head, 0.01f) << c.name;
    EXPECT_NEAR(s.fade, c.fade, 0.01f) << c.name;
  }
}

// GoogleTest builds a new fixture for each case, so pool contents, launch counts and changed
// settings never carry over to the next one.
class Streaks : public ::testing::Test {
 protected:
  void SetUp() override {
    registerRenderTypes();
    GameObject& o = rt.activeScene().createObject("Tracers");
    streaks = &o.addComponent<StreakRenderer>();
  }
  void step(float dt = 1.0f / 60) { rt.step(dt); }

  Runtime rt;
  StreakRenderer* streaks = nullptr;
};

TEST_F(Streaks, AStreakMovesAlongItsRayAndIsGoneWithinItsLife) {
  streaks->speed = 100;
  streaks->length = 2;
  streaks->maxLife = 1;
  step();
  ASSERT_TRUE(streaks->launch({0, 1, 0}, {0, 1, 30}));  // 0.3 s of flight
  Vector3 tail, head;
  float fade = 0;
  ASSERT_TRUE(streaks->liveSegment(0, tail, head, fade));
  EXPECT_NEAR(Vector3::distance(tail, {0, 1, 0}), 0, 1e-4f) << "it starts at the muzzle";
  EXPECT_NEAR(head.z, 2, 1e-4f);
  EXPECT_FLOAT_EQ(fade, 1);
  float lastTail = tail.z;
  // Five steps of 0.05 s reach 0.25 s of the 0.3 s flight, so the streak must still be live on
  // each pass.
  for (int i = 0; i < 5; ++i) {
    step(0.05f);
    ASSERT_TRUE(streaks->liveSegment(0, tail, head, fade));
    EXPECT_GT(tail.z, lastTail) << "it travels toward the hit";
    EXPECT_NEAR(head.z - tail.z, 2, 1e-3f) << "a segment, not a line to the hit";
    EXPECT_NEAR(tail.x, 0, 1e-5f);
    lastTail = tail.z;
  }
  EXPECT_LT(fade, 1) << "it fades on its way";
  // Brings the age to 0.31 s, just past the flight time and well short of maxLife, so it is the
  // arrival that ends the streak.
  step(0.06f);
  EXPECT_EQ(streaks->activeCount(), 0) << "gone once it has reached the hit";
  EXPECT_FALSE(streaks->liveSegment(0, tail, head, fade));
}

TEST_F(Streaks, ThePoolIsMadeOnceAndItsOldestStreakGivesWay) {
  streaks->maxLife = 10;
  streaks->speed = 1;  // every streak outlives the test
  const void* storage = streaks->storage();
  const int size = streaks->poolSize();
  ASSERT_EQ(size, 16);
  for (int i = 0; i < 500; ++i) {
    const float x = static_cast<float>(i);  // tells the streaks apart
    ASSERT_TRUE(streaks->launch({x, 0, 0}, {x, 0, 50}));
    // Twenty steps of 1/60 s add up to a third of a second, so streaks leave the pool by being
    // replaced and not by ageing out.
    if (i % 25 == 0) step();
  }
  EXPECT_EQ(streaks->storage(), storage) << "no allocation for a shot";
  EXPECT_EQ(streaks->poolSize(), size);
  EXPECT_EQ(streaks->activeCount(), size);
  EXPECT_EQ(streaks->launches(), 500);
  // The newest streaks are the ones in flight: the oldest were given up.
  float oldest = 1e9f;
  Vector3 tail, head;
  float fade = 0;
  // The live streaks are indexed without gaps from 0, and the first false ends the loop. Each ray
  // keeps its x, so the smallest x names the oldest survivor: 500 - 16 = 484.
  for (int i = 0; streaks->liveSegment(i, tail, head, fade); ++i) oldest = std::min(oldest, tail.x);
  EXPECT_EQ(oldest, static_cast<float>(500 - size));

  EXPECT_FALSE(streaks->launch({1, 1, 1}, {1, 1, 1})) << "no length, no streak";
  EXPECT_FALSE(streaks->launch({0, 0, 0}, {0, 0, std::numeric_limits<float>::infinity()}));
}

TEST_F(Streaks, DrawnAdditivelyForTheCamerasThatSeeTheirLayerAtAnEvenWidthOnScreen) {
  GameObject& eyes = rt.activeScene().createObject("Eyes");
  eyes.setTag("MainCamera");
  Camera& world = eyes.addComponent<Camera>();
  // The two masks split the layers between the cameras: bit 31 belongs to the weapon camera alone,
  // the others to the world camera. The streaks' object is left on its default layer.
  world.cullingMask = kAllLayers & ~(1u << 31);
  GameObject& gunEyes = rt.activeScene().createObject("WeaponCamera");
  Camera& weapon = gunEyes.addComponent<Camera>();
  weapon.depth = 1;
  weapon.cullingMask = 1u << 31;
  step();
  ASSERT_TRUE(streaks->launch({0.2f, -0.1f, 0.5f}, {0, 0, 40}));
  const FrameDescription f = rt.system<RenderSystem>().buildFrame();
  ASSERT_EQ(f.world.lines.size(), 1u);
  EXPECT_TRUE(f.overlay.lines.empty()) << "not the weapon camera's";
  const LineStrip& s = f.world.lines[0];
  EXPECT_TRUE(s.additive);
  ASSERT_EQ(s.points.size(), 2u);
  // Width grows with distance so that it stays a few pixels wide all along.
  const float nearWidth = s.startWidth / Vector3::distance(s.points[0], {});
  // The eye stands at the origin, so a point's length is its distance from the camera, and an
  // equal ratio of width to distance means an equal width on screen.
  const float farWidth = s.endWidth / Vector3::distance(s.points[1], {});
  EXPECT_NEAR(nearWidth, farWidth, 1e-4f);
  EXPECT_GT(s.endColor.a, s.startColor.a) << "bright at the head";

  // No step comes between this and the next frame, so the streak is still in flight and only the
  // disabled component can keep it out.
  streaks->setEnabled(false);
  EXPECT_TRUE(rt.system<RenderSystem>().buildFrame().world.lines.empty());
}

TEST(CarryToView, APointShowsWhereTheOtherCameraShowedIt) {
  CameraView weapon;
  weapon.position = {0, 1.7f, 0};
  weapon.fieldOfView = 55;
  weapon.nearClip = 0.01f;
  // Copying leaves position, rotation and target size equal, so only the field of view and the
  // near plane differ.
  CameraView world = weapon;
  world.fieldOfView = 70;
  world.nearClip = 0.3f;
  const Vector3 muzzle{0.12f, 1.55f, 0.45f};
  const Vector3 carried = carryToView(weapon, world, muzzle);
  const Vector3 seen = worldToViewport(weapon, muzzle);
  const Vector3 shown = worldToViewport(world, carried);
  EXPECT_NEAR(shown.x, seen.x, 1e-4f);
  EXPECT_NEAR(shown.y, seen.y, 1e-4f);
  EXPECT_NEAR(shown.z, 0.45f, 1e-4f) << "at the muzzle's own depth";
  // At equal depth the offset from the view axis grows by tan(35°) / tan(27.5°), about 1.34, which
  // moves this muzzle by roughly 0.07.
  EXPECT_GT(Vector3::distance(carried, muzzle), 0.01f) << "a wider view shows it further in";

  // Nearer than the world camera's near plane it would be clipped away.
  const Vector3 close = carryToView(weapon, world, {0.05f, 1.65f, 0.1f});
  // The point lies 0.1 ahead, in front of the world camera's near plane at 0.3, so it is pushed
  // out to just beyond that plane.
  EXPECT_NEAR(worldToViewport(world, close).z, 0.31f, 1e-4f);
  // Behind the weapon camera there is nothing to carry.
  const Vector3 behind{0, 1.7f, -1};
  EXPECT_EQ(carryToView(weapon, world, behind), behind);
}

}  // namespace
}  // namespace engine
