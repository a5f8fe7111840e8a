/*
 * Checks the layout arithmetic on plain values, with no runtime or scene. A canvas placement is
 * made from a screen size and a factor, child placements are derived from their parent's, and each
 * is turned into a screen rectangle to compare with numbers worked out by hand. The remaining
 * tests cover the canvas scale factor, the choice of the front-most target and rectangle
 * intersection. Coordinates grow upwards from the bottom-left corner.
 */
#include "engine/ui/rect_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// Compares edge by edge with a small tolerance, since scaled positions pick up float rounding. The
// label tells which table row failed.
void expectRect(const Rect& got, const Rect& want, const char* what) {
  EXPECT_NEAR(got.min.x, want.min.x, 1e-3f) << what;
  EXPECT_NEAR(got.min.y, want.min.y, 1e-3f) << what;
  EXPECT_NEAR(got.max.x, want.max.x, 1e-3f) << what;
  EXPECT_NEAR(got.max.y, want.max.y, 1e-3f) << what;
}

Rect rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y1}}; }

TEST(RectLayout, ChildOfAReferenceSizedCanvas) {
  const Placement canvas = placeCanvas({1280, 720}, 1);
  struct Case {
    const char* what;
    RectLayout layout;
    Rect screen;
  };
  RectLayout centred;
  RectLayout corner;
  corner.anchorMin = corner.anchorMax = {0, 0};
  corner.pivot = {0, 0};
  corner.anchoredPosition = {20, 30};
  corner.sizeDelta = {200, 100};
  RectLayout inset;
  inset.anchorMin = {0, 0};
  inset.anchorMax = {1, 1};
  // The size delta is added to the span between the anchors: 1280 - 40 = 1240 wide and 720 - 40 =
  // 680 high. The default pivot is central, so the loss is shared as 20 on each side.
  inset.sizeDelta = {-40, -40};
  RectLayout topRight;
  topRight.anchorMin = topRight.anchorMax = {1, 1};
  topRight.pivot = {1, 1};
  topRight.anchoredPosition = {-10, -10};
  topRight.sizeDelta = {50, 60};
  RectLayout scaledAtPivot = corner;
  // The pivot stays at 20, 30 while the size becomes 200 * 2 = 400 by 100 * 0.5 = 50, so the far
  // corner is at 420, 80.
  scaledAtPivot.scale = {2, 0.5f};
  RectLayout bottomBar;  // stretches across, fixed height, pivot at its bottom
  bottomBar.anchorMin = {0, 0};
  bottomBar.anchorMax = {1, 0};
  bottomBar.pivot = {0.5f, 0};
  bottomBar.sizeDelta = {0, 80};
  RectLayout mirrored = centred;
  // A negative scale swaps the left and right edges. The screen rectangle has to put them back in
  // order, or it would count as empty.
  mirrored.scale = {-1, 1};
  RectLayout flat = centred;
  flat.scale = {1, 0};
  RectLayout negative = inset;
  // The stretched width would be 1280 - 2000 = -720. It must come out as empty and not as a
  // rectangle with its edges swapped, unlike the mirrored case.
  negative.sizeDelta = {-2000, 0};

  const Case cases[] = {
      {"centred default 100x100", centred, rect(590, 310, 690, 410)},
      {"bottom-left corner, pivot at its corner", corner, rect(20, 30, 220, 130)},
      {"stretched with a 20 inset", inset, rect(20, 20, 1260, 700)},
      {"pinned to the top-right", topRight, rect(1220, 650, 1270, 710)},
      {"scale grows away from the pivot", scaledAtPivot, rect(20, 30, 420, 80)},
      {"bar along the bottom", bottomBar, rect(0, 0, 1280, 80)},
      {"mirrored covers the same pixels", mirrored, rect(590, 310, 690, 410)},
  };
  for (const Case& c : cases)
    expectRect(placeChild(canvas, c.layout).screenRect(), c.screen, c.what);
  EXPECT_TRUE(placeChild(canvas, flat).screenRect().empty()) << "zero scale covers nothing";
  EXPECT_TRUE(placeChild(canvas, negative).screenRect().empty()) << "negative size covers nothing";
}

TEST(RectLayout, ScaleCarriesDownTheHierarchy) {
  // A panel at half scale on a canvas drawn at twice the reference size.
  const Placement canvas = placeCanvas({2560, 1440}, 2);
  RectLayout panelLayout;
  // The panel's half scale and the canvas factor of 2 cancel out, so one panel unit is one pixel:
  // 400x200 around the screen centre 1280, 720.
  panelLayout.sizeDelta = {400, 200};
  panelLayout.scale = {0.5f, 0.5f};
  const Placement panel = placeChild(canvas, panelLayout);
  expectRect(panel.screenRect(), rect(1080, 620, 1480, 820), "panel");

  RectLayout buttonLayout;  // top-left quarter of the panel, 10 units in from its corner
  buttonLayout.anchorMin = {0, 0.5f};
  buttonLayout.anchorMax = {0.5f, 1};
  // The anchors span 200x100 units of the panel. Taking off 20 leaves 180x80 centred in that
  // quarter, so x runs from 10 to 190 and y from 110 to 190, counted from the panel's corner at
  // 1080, 620.
  buttonLayout.sizeDelta = {-20, -20};
  const Placement button = placeChild(panel, buttonLayout);
  expectRect(button.screenRect(), rect(1090, 730, 1270, 810), "button");

  const Vector2 p{1100, 800};
  // Converting to local units and back must return the same pixel, which shows the two conversions
  // are inverses through two levels of scale.
  const Vector2 back = button.toScreen(button.toLocal(p));
  EXPECT_NEAR(back.x, p.x, 1e-3f);
  EXPECT_NEAR(back.y, p.y, 1e-3f);

  RectLayout hidden;
  hidden.scale = {0, 0};
  const Placement gone = placeChild(panel, hidden);
  EXPECT_EQ(gone.toLocal(p), (Vector2{0, 0})) << "no division by a zero scale";
  RectLayout child;
  EXPECT_TRUE(placeChild(gone, child).screenRect().empty()) << "children of a zero scale vanish";
}

TEST(CanvasScaler, FactorsForCommonScreens) {
  struct Case {
    const char* what;
    Vector2 screen;
    CanvasScaler::Mode mode;
    float match;
    float factor;
  };
  using M = CanvasScaler::Mode;
  // The two ratios are screen width / 1280 and screen height / 720. Expand takes the smaller and
  // Shrink the larger: 2340x1080 gives 1.828 and 1.5. Matching blends them geometrically, so
  // ratios of 2 and 0.5 at half way give 1, where a plain average would give 1.25.
  const Case cases[] = {
      {"reference size", {1280, 720}, M::Expand, 0.5f, 1},
      {"twice the reference", {2560, 1440}, M::MatchWidthOrHeight, 0.3f, 2},
      {"wide phone, expand fits the height", {2340, 1080}, M::Expand, 0.5f, 1.5f},
      {"wide phone, shrink fills the width", {2340, 1080}, M::Shrink, 0.5f, 2340.0f / 1280},
      {"match width", {2340, 1080}, M::MatchWidthOrHeight, 0, 2340.0f / 1280},
      {"match height", {2340, 1080}, M::MatchWidthOrHeight, 1, 1.5f},
      {"half way is the geometric mean", {2560, 360}, M::MatchWidthOrHeight, 0.5f, 1},
      {"tablet, expand fits the width", {2048, 1536}, M::Expand, 0.5f, 1.6f},
      {"no screen yet", {0, 0}, M::Expand, 0.5f, 1},
  };
  for (const Case& c : cases) {
    CanvasScaler s;
    s.mode = c.mode;
    s.match = c.match;
    EXPECT_NEAR(s.scaleFactor(c.screen), c.factor, 1e-4f) << c.what;
  }
  CanvasScaler broken;
  // A reference with a zero side has no usable ratio, so the factor falls back to 1.
  broken.referenceResolution = {0, 720};
  EXPECT_FLOAT_EQ(broken.scaleFactor({1280, 720}), 1);

  // The canvas always covers the whole screen, in canvas units.
  const Placement c = placeCanvas({2340, 1080}, 1.5f);
  expectRect(c.screenRect(), rect(0, 0, 2340, 1080), "canvas covers the screen");
  // In canvas units the size is the screen divided by the factor: 2340 / 1.5 = 1560 and 1080 / 1.5
  // = 720.
  EXPECT_NEAR(c.local.width(), 1560, 1e-3f);
  EXPECT_NEAR(c.local.height(), 720, 1e-3f);
  expectRect(placeCanvas({800, 600}, 0).screenRect(), rect(0, 0, 800, 600), "zero factor");
}

TEST(HitTest, FrontMostBlockingTargetWins) {
  // Back to front: a full-screen backdrop that lets touches through, a panel, a button on
  // the panel, a see-through label over the button, and an empty rect.
  const std::vector<HitTarget> targets = {
      {rect(0, 0, 1280, 720), false},     // 0
      {rect(100, 100, 500, 400), true},   // 1
      {rect(200, 200, 300, 250), true},   // 2
      {rect(150, 150, 350, 300), false},  // 3
      {rect(250, 225, 250, 225), true},   // 4, zero size
  };
  struct Case {
    const char* what;
    Vector2 point;
    int hit;
  };
  // Minimum edges belong to a rectangle and maximum edges do not, so x = 300 is already outside
  // the button. Neighbours that share an edge therefore never both claim a point.
  const Case cases[] = {
      {"on the button, through the label", {250, 225}, 2},
      {"on the panel, beside the button", {120, 120}, 1},
      {"button's min edges are inside", {200, 200}, 2},
      {"button's max edge belongs to the panel", {300, 225}, 1},
      {"outside everything that blocks", {700, 600}, -1},
      {"off screen", {-5, 50}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(hitTest(targets, c.point), c.hit) << c.what;
  EXPECT_EQ(hitTest({}, {1, 1}), -1);
}

TEST(RectMath, Intersections) {
  const Rect a = rect(0, 0, 10, 10);
  EXPECT_EQ(a.intersect(rect(5, 5, 20, 20)), rect(5, 5, 10, 10));
  EXPECT_TRUE(a.intersect(rect(10, 0, 20, 10)).empty()) << "touching edges do not overlap";
  EXPECT_TRUE(a.intersect(rect(30, 30, 40, 40)).empty());
}

}  // namespace
}  // namespace engine
