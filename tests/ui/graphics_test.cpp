/*
 * Checks what the UI draws from, as geometry and pixel masks, without opening a window. Fill
 * shapes are judged by their triangles: the total area gives the amount, and one point inside and
 * one outside give the side it starts from. The image and label tests need a canvas from the UI
 * fixture. Built-in sprites are tested through both their coverage function and their rasterized
 * masks.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprites.h"
#include "ui_fixture.h"

namespace engine {
namespace {

// Adds half the absolute cross product of each triangle, so winding does not matter but
// overlapping triangles would count twice. Writing i + 2 < size() keeps an empty list from
// wrapping the unsigned size.
float area(const std::vector<Vector2>& triangles) {
  float sum = 0;
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const Vector2 a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
    sum += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
  }
  return sum;
}

// A point is inside when it lies on the same side of all three edges. Mixed signs mean outside; a
// zero means the point is on an edge's line and does not rule it out, so borders count as covered
// for either winding.
bool covers(const std::vector<Vector2>& triangles, Vector2 p) {
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const Vector2 a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
    auto side = [](Vector2 u, Vector2 v, Vector2 w) {
      return (v.x - u.x) * (w.y - u.y) - (w.x - u.x) * (v.y - u.y);
    };
    const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    if (!(neg && pos)) return true;
  }
  return false;
}

// The area is the amount times the rectangle: 0.25 of the 200 x 20 bar is 1000, which from the
// left covers x 0 to 50, so (10, 10) is in and (60, 10) is out. What an origin number means
// depends on the method: 0 is left for horizontal but bottom for vertical and radial, where 1 is
// right and 2 is top.
TEST(ImageFill, CoveredAreaAndWhereItStarts) {
  const Rect square{{0, 0}, {100, 100}};
  const Rect bar{{0, 0}, {200, 20}};
  struct Case {
    const char* what;
    Rect rect;
    FillMethod method;
    FillOrigin origin;
    bool clockwise;
    float amount;
    float area;
    Vector2 inside, outside;
  };
  using M = FillMethod;
  const Case cases[] = {
      {"ammo bar from the left", bar, M::Horizontal, 0, true, 0.25f, 1000, {10, 10}, {60, 10}},
      {"from the right", bar, M::Horizontal, 1, true, 0.25f, 1000, {190, 10}, {140, 10}},
      {"from the bottom", square, M::Vertical, 0, true, 0.3f, 3000, {50, 10}, {50, 40}},
      {"from the top", square, M::Vertical, 1, true, 0.3f, 3000, {50, 90}, {50, 60}},
      {"radial from the top, clockwise: the top-right quarter",
       square,
       M::Radial360,
       2,
       true,
       0.25f,
       2500,
       {75, 75},
       {25, 75}},
      {"radial from the top, anticlockwise",
       square,
       M::Radial360,
       2,
       false,
       0.25f,
       2500,
       {25, 75},
       {75, 75}},
      {"radial from the bottom, an eighth",
       square,
       M::Radial360,
       0,
       true,
       0.125f,
       1250,
       {40, 10},
       {60, 10}},
      {"radial three quarters from the right",
       square,
       M::Radial360,
       1,
       true,
       0.75f,
       7500,
       {25, 25},
       {75, 75}},
      {"radial, full", square, M::Radial360, 0, true, 1, 10000, {99, 99}, {101, 50}},
      {"empty", square, M::Radial360, 0, true, 0, 0, {200, 200}, {50, 50}},
      {"negative counts as empty", bar, M::Horizontal, 0, true, -0.5f, 0, {500, 500}, {10, 10}},
  };
  for (const Case& c : cases) {
    const auto t = fillTriangles(c.rect, c.method, c.origin, c.clockwise, c.amount);
    EXPECT_NEAR(area(t), c.area, 0.5f) << c.what;
    // An empty fill contains no point, so the inside value in those rows is just a filler.
    if (c.area > 0) {
      EXPECT_TRUE(covers(t, c.inside)) << c.what;
    }
    EXPECT_FALSE(covers(t, c.outside)) << c.what;
  }
}

class ImageAndText : public testing::UiFixture {};

TEST_F(ImageAndText, FillAmountIsClampedAndNativeSizeComesFromTheSprite) {
  GameObject& c = canvas();
  Image& img = *image(c, "Bar", 0, 0, 10, 10).getComponent<Image>();
  img.setFillAmount(-0.3f);
  EXPECT_EQ(img.fillAmount(), 0);
  img.setFillAmount(1.7f);
  EXPECT_EQ(img.fillAmount(), 1);
  // NaN becomes 0, an empty image, and is not kept.
  img.setFillAmount(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(img.fillAmount(), 0);

  img.sprite = "joystick_base";
  // The return value tells whether the sprite was found; on success the 10 x 10 rectangle takes
  // the sprite's own size.
  EXPECT_TRUE(img.setNativeSize());
  EXPECT_EQ(img.getComponent<RectTransform>()->size(), (Vector2{256, 256}));
  img.sprite = "no_such_sprite";
  // Created before the failing call so that the message is captured.
  LogCapture log;
  EXPECT_FALSE(img.setNativeSize());
  EXPECT_TRUE(log.contains("no sprite 'no_such_sprite'"));

  Text& label = c.addComponent<Text>();
  EXPECT_FALSE(label.raycastTarget) << "labels do not take touches unless asked";
}

TEST(BuiltinSprites, EveryIconIsNamedOnceSizedAndDrawsSomething) {
  std::set<std::string_view> names;
  for (const BuiltinSprite& s : builtinSprites()) {
    // insert() reports false for a name already in the set. Sprites are looked up by name, so a
    // duplicate would be ambiguous.
    EXPECT_TRUE(names.insert(s.name).second) << "two sprites named " << s.name;
    EXPECT_GT(s.nativeSize.x, 0) << s.name;
    EXPECT_GT(s.nativeSize.y, 0) << s.name;
    const auto mask = rasterizeSprite(s, 32, 32);
    int lit = 0;
    for (std::uint8_t v : mask) lit += v > 127;
    // More than 20 of the 1024 pixels must be at least half covered, enough to catch a blank icon
    // while letting thin ones through.
    EXPECT_GT(lit, 20) << s.name << " draws (almost) nothing";
    // A completely filled sprite, 1024 lit pixels, is still allowed.
    EXPECT_LT(lit, 32 * 32 + 1) << s.name;
  }
  for (const char* needed :
       {"square", "circle", "enemy_dot", "arrow", "close", "pause", "crosshair", "map", "sound_on",
        "sound_off", "joystick_base", "joystick_knob", "grenade", "crouch"}) {
    EXPECT_NE(findBuiltinSprite(needed), nullptr) << needed;
  }
  EXPECT_EQ(findBuiltinSprite("nope"), nullptr);
}

// Points are given as fractions of the sprite, with 0.5, 0.5 in the middle. The lookups are
// dereferenced directly, so the names used here must stay in the built-in set.
TEST(BuiltinSprites, ShapesLandWhereTheyAreDescribed) {
  const BuiltinSprite& ring = *findBuiltinSprite("ring");
  EXPECT_FALSE(spriteCovers(ring, {0.5f, 0.5f})) << "a ring's hole";
  EXPECT_TRUE(spriteCovers(ring, {0.5f, 0.95f}));
  const BuiltinSprite& coin = *findBuiltinSprite("coin");
  EXPECT_FALSE(spriteCovers(coin, {0.5f, 0.83f})) << "a cut shape clears what was under it";
  EXPECT_TRUE(spriteCovers(coin, {0.5f, 0.5f}));

  // Rows go top down: a triangle pointing up is wide at the bottom row.
  const auto mask = rasterizeSprite(*findBuiltinSprite("triangle"), 16, 16);
  auto litInRow = [&](int row) {
    int n = 0;
    for (int x = 0; x < 16; ++x) n += mask[static_cast<std::size_t>(row * 16 + x)] > 127;
    return n;
  };
  // Row 13 is near the bottom and row 3 near the top, so a mask turned upside down fails here.
  EXPECT_GT(litInRow(13), litInRow(3));
  const auto circle = rasterizeSprite(*findBuiltinSprite("circle"), 8, 8);
  // Pixel (3, 3) touches the centre of the 8 x 8 mask and is fully covered, while the corner lies
  // outside the circle.
  EXPECT_EQ(circle[3 * 8 + 3], 255);
  EXPECT_EQ(circle[0], 0);
  // A zero or negative size gives an empty mask.
  EXPECT_TRUE(rasterizeSprite(*findBuiltinSprite("circle"), 0, -3).empty());
}

}  // namespace
}  // namespace engine
