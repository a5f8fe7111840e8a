/*
 * Checks the easing curves and the tween timing built on them, with no runtime or scene. The curve
 * tests sample ease() at fixed points, at and beyond both ends, and finely along OutBack. The
 * timing tests advance a TweenTiming and pass it to tweenValue(), which turns the elapsed share of
 * the duration into a blend of two end values.
 */
#include "engine/ui/easing.h"

#include <gtest/gtest.h>

#include <limits>

namespace engine {
namespace {

// InQuad at 0.25 is 0.25 squared, 0.0625, and OutQuad mirrors it: 1 - 0.75 squared is 0.4375. The
// Back curves leave the 0 to 1 range on purpose, so callers cannot assume a bounded result between
// the ends.
TEST(Easing, ValuesAtQuarterPoints) {
  struct Case {
    Ease curve;
    float at25, at50, at75;
  };
  const Case cases[] = {
      {Ease::Linear, 0.25f, 0.5f, 0.75f},
      {Ease::InQuad, 0.0625f, 0.25f, 0.5625f},
      {Ease::OutQuad, 0.4375f, 0.75f, 0.9375f},
      {Ease::InOutQuad, 0.125f, 0.5f, 0.875f},
      {Ease::InCubic, 0.015625f, 0.125f, 0.421875f},
      {Ease::OutCubic, 0.578125f, 0.875f, 0.984375f},
      {Ease::InOutCubic, 0.0625f, 0.5f, 0.9375f},
      {Ease::InSine, 0.0761205f, 0.2928932f, 0.6173166f},
      {Ease::OutSine, 0.3826834f, 0.7071068f, 0.9238795f},
      {Ease::InOutSine, 0.1464466f, 0.5f, 0.8535534f},
      {Ease::InBack, -0.0641366f, -0.0876975f, 0.1825903f},
      {Ease::OutBack, 0.8174097f, 1.0876975f, 1.0641366f},
      {Ease::InOutBack, -0.0996818f, 0.5f, 1.0996818f},
  };
  for (const Case& c : cases) {
    const std::string_view name = easeName(c.curve);
    EXPECT_NEAR(ease(c.curve, 0.25f), c.at25, 1e-5f) << name;
    EXPECT_NEAR(ease(c.curve, 0.5f), c.at50, 1e-5f) << name;
    EXPECT_NEAR(ease(c.curve, 0.75f), c.at75, 1e-5f) << name;
  }
}

TEST(Easing, EveryCurveStartsAndEndsExactlyAndClampsItsInput) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Count closes the enum, so a curve added before it is tested here without further edits.
  for (int i = 0; i < static_cast<int>(Ease::Count); ++i) {
    const Ease e = static_cast<Ease>(i);
    EXPECT_EQ(ease(e, 0), 0.0f) << easeName(e);
    // Compared exactly, not nearly: a finished tween must land on its target, with no rounding
    // left over.
    EXPECT_EQ(ease(e, 1), 1.0f) << easeName(e);
    EXPECT_EQ(ease(e, -3), 0.0f) << easeName(e);
    EXPECT_EQ(ease(e, 7), 1.0f) << easeName(e);
    // NaN counts as the start of the curve, so it does not spread into the animated value.
    EXPECT_EQ(ease(e, nan), 0.0f) << easeName(e);
    EXPECT_EQ(easeFromName(easeName(e)), e) << easeName(e);
  }
  // Names are matched without regard to case; unknown and empty names give no curve.
  EXPECT_EQ(easeFromName("EASEOUTBACK"), Ease::OutBack);
  EXPECT_EQ(easeFromName("bounce"), std::nullopt);
  EXPECT_EQ(easeFromName(""), std::nullopt);
}

TEST(Easing, OutBackOvershootsThenSettles) {
  float peak = 0, peakAt = 0;
  for (int i = 0; i <= 1000; ++i) {
    const float t = static_cast<float>(i) / 1000;
    // The strict comparison keeps the first t that reaches the highest value.
    if (ease(Ease::OutBack, t) > peak) {
      peak = ease(Ease::OutBack, t);
      peakAt = t;
    }
  }
  EXPECT_NEAR(peak, 1.1f, 0.005f);  // about a tenth past the target
  EXPECT_GT(peakAt, 0.5f);
  EXPECT_LT(peakAt, 0.7f);
}

// A scale tween from 0 to 1 over 0.3 s, stepped in frames of 0.05 s of game time.
TEST(TweenTiming, StepsInScaledTime) {
  struct Case {
    const char* what;
    float timeScale;
    Ease curve;
    int frames;
    float value;
    bool done;
  };
  const Case cases[] = {
      {"linear, one frame", 1, Ease::Linear, 1, 1.0f / 6, false},
      {"linear, half way", 1, Ease::Linear, 3, 0.5f, false},
      {"linear, done on time", 1, Ease::Linear, 6, 1, true},
      {"linear, stays done", 1, Ease::Linear, 9, 1, true},
      {"back, half way is past the target", 1, Ease::OutBack, 3, 1.0876975f, false},
      {"back, lands exactly", 1, Ease::OutBack, 6, 1, true},
      {"paused: never moves", 0, Ease::Linear, 100, 0, false},
      {"paused back: never moves", 0, Ease::OutBack, 100, 0, false},
      {"half speed, half way after twice the frames", 0.5f, Ease::Linear, 6, 0.5f, false},
  };
  for (const Case& c : cases) {
    TweenTiming t{0.3f, 0, c.curve};
    // The caller scales the step, so pausing is simply a step of 0. At half speed six frames add 6
    // x 0.025 = 0.15 s, half of the 0.3 s duration.
    for (int i = 0; i < c.frames; ++i) t.advance(0.05f * c.timeScale);
    EXPECT_NEAR(tweenValue(0.0f, 1.0f, t), c.value, 1e-4f) << c.what;
    EXPECT_EQ(t.done(), c.done) << c.what;
  }
}

// A zero duration is finished from the start and gives the end value, here 8, without dividing by
// zero.
TEST(TweenTiming, ZeroDurationAndBadStepsAndVectors) {
  TweenTiming instant{0, 0, Ease::OutBack};
  EXPECT_TRUE(instant.done()) << "a zero-length tween is done even while paused";
  EXPECT_EQ(tweenValue(3.0f, 8.0f, instant), 8.0f);

  TweenTiming t{1, 0, Ease::Linear};
  // Negative, NaN and infinite steps are ignored, so one bad frame time can neither rewind nor
  // finish a tween.
  t.advance(-1);
  t.advance(std::numeric_limits<float>::quiet_NaN());
  t.advance(std::numeric_limits<float>::infinity());
  EXPECT_EQ(t.elapsed, 0.0f);
  t.advance(0.25f);
  // A quarter of the way, x goes from 0 to 1 and z from -4 to -3, while the equal y values stay at
  // 10.
  const Vector3 v = tweenValue(Vector3{0, 10, -4}, Vector3{4, 10, 0}, t);
  EXPECT_EQ(v, (Vector3{1, 10, -3}));
  const Vector2 w = tweenValue(Vector2{-100, 0}, Vector2{0, 50}, t);
  EXPECT_EQ(w, (Vector2{-75, 12.5f}));
  // The steps now total 1.25 s against a duration of 1 s, and the result stops at the end value.
  t.advance(1);
  EXPECT_EQ(tweenValue(Vector3{0, 10, -4}, Vector3{4, 10, 0}, t), (Vector3{4, 10, 0}));
}

}  // namespace
}  // namespace engine
