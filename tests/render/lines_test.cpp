#include "engine/render/lines.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(LineRibbon, FacesTheCameraWithWidthAndColourAlongTheStrip) {
  LineStrip s;
  s.points = {{0, 0, 10}, {5, 0, 10}, {10, 0, 10}};
  s.startWidth = 0.2f;
  s.endWidth = 0.6f;
  s.startColor = Color::red();
  s.endColor = Color::blue();
  std::vector<LineVertex> v;
  buildLineRibbon(s, {5, 0, 0}, v);
  ASSERT_EQ(v.size(), 12u);  // two segments, two triangles each
  // The camera looks along +z at the strip: the ribbon spreads along y.
  EXPECT_NEAR(v[0].position.y - v[1].position.y, -0.2f, 1e-5f);
  EXPECT_NEAR(v[0].position.z, 10.0f, 1e-5f);
  const LineVertex& endA = v[8];  // second segment: a b c, a c d; c and d are the far end
  const LineVertex& endB = v[11];
  EXPECT_NEAR(std::fabs(endA.position.y - endB.position.y), 0.6f, 1e-5f);
  EXPECT_EQ(v[0].color, Color::red());
  EXPECT_EQ(endA.color, Color::blue());
  EXPECT_NEAR(v[2].color.r, 0.5f, 1e-5f);  // the middle point, half way along
}

TEST(LineRibbon, DegenerateStripsAddNothing) {
  std::vector<LineVertex> v;
  LineStrip s;
  buildLineRibbon(s, {}, v);
  s.points = {{1, 1, 1}};
  buildLineRibbon(s, {}, v);
  s.points = {{1, 1, 1}, {1, 1, 1}};
  buildLineRibbon(s, {}, v);
  EXPECT_TRUE(v.empty());
  // Looking straight down the line still gives a finite ribbon.
  s.points = {{0, 0, 5}, {0, 0, 10}};
  buildLineRibbon(s, {0, 0, 0}, v);
  ASSERT_EQ(v.size(), 6u);
  for (const LineVertex& p : v) EXPECT_TRUE(p.position.isFinite());
}

}  // namespace
}  // namespace engine
