// The live loop's pacing: the cap in front, a few frames a second behind, and vsync trusted
// only once it shows it holds the rate.

#include "app/frame_pacer.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrel {
namespace {

TEST(FramePacer, RestsToTheCapInFrontAndToAFewFramesASecondBehind) {
  struct Case {
    const char* what;
    PacingConditions conditions;
    double busy;
    double rest;
  };
  const double background = 1.0 / FramePacer::kBackgroundFrameRate;
  const Case cases[] = {
      {"focused, no vsync, a quick frame", {true, true, false, 60}, 0.004, 1.0 / 60 - 0.004},
      {"a cap of 30", {true, true, false, 30}, 0.010, 1.0 / 30 - 0.010},
      {"a frame slower than the cap", {true, true, false, 60}, 0.050, 0},
      {"in the background", {false, true, false, 60}, 0.004, background - 0.004},
      {"hidden, though focused", {true, false, true, 60}, 0.004, background - 0.004},
      {"a broken clock",
       {true, true, false, 60},
       std::numeric_limits<double>::quiet_NaN(),
       1.0 / 60},
  };
  for (const Case& c : cases) {
    FramePacer pacer;
    EXPECT_NEAR(pacer.restAfter(c.busy, c.conditions), c.rest, 1e-9) << c.what;
  }
}

TEST(FramePacer, VsyncThatDoesNotWaitStillGetsTheCap) {
  const PacingConditions synced{true, true, true, 60};
  // Frames that waited for a 60 Hz screen need no rest of ours.
  FramePacer waits;
  for (int i = 0; i < 60; ++i) EXPECT_EQ(waits.restAfter(1.0 / 60, synced), 0) << i;
  EXPECT_TRUE(waits.vsyncHolds());
  // A driver that says it syncs but returns at once is capped like no vsync at all.
  FramePacer returnsAtOnce;
  double rest = 0;
  for (int i = 0; i < 60; ++i) rest = returnsAtOnce.restAfter(0.002, synced);
  EXPECT_FALSE(returnsAtOnce.vsyncHolds());
  EXPECT_NEAR(rest, 1.0 / 60 - 0.002, 1e-9);
}

}  // namespace
}  // namespace kestrel
