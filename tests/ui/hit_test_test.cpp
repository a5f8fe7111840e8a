/*
 * Checks which UI element a screen point reaches and how groups and screen size affect that. Each
 * test builds a small hierarchy through the fixture's helpers, then asks the UI system for a
 * raycast or a draw list, without stepping a frame or playing input. Elements are placed by
 * bottom-left corner in canvas units, which equal pixels except in the test that enlarges the
 * screen. Creation order matters, because later siblings lie in front of earlier ones.
 */
#include <gtest/gtest.h>

#include "engine/ui/widgets.h"
#include "ui_fixture.h"

namespace engine {
namespace {

using testing::UiFixture;

class UiHitTest : public UiFixture {};

TEST_F(UiHitTest, FrontToBackHonouringGroupsScaleAndActivity) {
  // Created first but sorted in front: an overlay canvas.
  GameObject& overlay = canvas("Overlay", 1);
  image(overlay, "Badge", 0, 600, 100, 100);

  // Badge and Under share the rectangle 0..100 x 600..700, so only the canvas sorting order can
  // decide between them, and it has to beat the fact that Hud was created later.
  GameObject& hud = canvas("Hud", 0);
  image(hud, "Under", 0, 600, 100, 100);
  image(hud, "Backdrop", 0, 0, 1280, 720).getComponent<Image>()->raycastTarget = false;
  GameObject& panel = image(hud, "Panel", 0, 0, 600, 400);
  GameObject& a = image(panel, "A", 100, 100, 200, 100);
  image(a, "LabelA", 0, 0, 200, 100).getComponent<Image>()->raycastTarget = false;
  image(panel, "B", 250, 150, 150, 100);  // a later sibling, drawn over A
  image(panel, "Dot", 500, 300, 0, 0);    // zero size

  // Catcher lies behind the elements created after it, so a point that passes through one of them
  // reports Catcher rather than nothing. An empty result could not tell a skipped element from a
  // misplaced one.
  image(hud, "Catcher", 650, 0, 630, 720);  // behind everything below
  GameObject& faded = element(hud, "Faded", 0, 0, 1280, 720);
  faded.addComponent<CanvasGroup>().alpha = 0;
  image(faded, "InFaded", 700, 100, 100, 100);
  GameObject& passing = element(hud, "Passing", 0, 0, 1280, 720);
  passing.addComponent<CanvasGroup>().blocksRaycasts = false;
  image(passing, "InPassing", 700, 300, 100, 100);
  GameObject& flat = element(hud, "Flat", 0, 0, 1280, 720);
  flat.transform().setLocalScale({1, 0, 1});
  image(flat, "InFlat", 900, 100, 100, 100);
  GameObject& off = element(hud, "Off", 0, 0, 1280, 720);
  off.setActive(false);
  image(off, "InOff", 900, 300, 100, 100);
  image(hud, "Disabled", 1100, 100, 100, 100).getComponent<Image>()->setEnabled(false);
  GameObject& locked = element(hud, "Locked", 0, 0, 1280, 720);
  locked.addComponent<CanvasGroup>().interactable = false;
  image(locked, "InLocked", 1100, 300, 100, 100);
  // The unscaled rectangle would be 1000..1200 x 500..700. With the pivot at the bottom-left
  // corner, half scale leaves 1000..1100 x 500..600, so the point 1150, 650 tells the two apart.
  GameObject& halfScale = element(hud, "Half", 1000, 500, 200, 200);
  halfScale.transform().setLocalScale({0.5f, 0.5f, 1});
  image(halfScale, "InHalf", 0, 0, 200, 200);  // covers 1000..1100, 500..600

  struct Case {
    const char* what;
    Vector2 point;
    const char* hit;  // "" for none
  };
  const Case cases[] = {
      {"a button", {150, 150}, "A"},
      {"overlap: the later sibling is in front", {275, 175}, "B"},
      {"a label that takes no touches shows its button", {150, 190}, "A"},
      {"the panel around the buttons", {350, 300}, "Panel"},
      {"a zero-size element is not there", {500, 300}, "Panel"},
      {"nothing that takes touches", {620, 500}, ""},
      {"a higher sorting order wins whatever the creation order", {50, 650}, "Badge"},
      {"a group at alpha 0 lets touches through", {750, 150}, "Catcher"},
      {"a group that does not block lets touches through", {750, 350}, "Catcher"},
      {"a zero-scale parent hides its children", {950, 150}, "Catcher"},
      {"an inactive parent hides its children", {950, 350}, "Catcher"},
      {"a disabled image takes nothing", {1150, 150}, "Catcher"},
      {"a non-interactable group still takes touches", {1150, 350}, "InLocked"},
      {"scale shrinks towards the pivot", {1050, 550}, "InHalf"},
      {"... and the rest is not covered", {1150, 650}, "Catcher"},
  };
  for (const Case& c : cases) {
    GameObject* got = ui().raycast(c.point);
    // A null result becomes an empty string, so a miss compares equal to the "" in the table.
    EXPECT_EQ(got ? got->name() : std::string(), c.hit) << c.what;
  }

  // With Badge's canvas disabled, the same point must fall through to Under on the lower canvas.
  overlay.getComponent<Canvas>()->setEnabled(false);
  EXPECT_EQ(ui().raycast({50, 650})->name(), "Under") << "a disabled canvas is not there";
}

TEST_F(UiHitTest, NestedGroupsMultiplyAlphaAndCombineFlags) {
  GameObject& c = canvas();
  GameObject& outer = element(c, "Outer", 0, 0, 1280, 720);
  CanvasGroup& og = outer.addComponent<CanvasGroup>();
  og.alpha = 0.5f;
  GameObject& inner = element(outer, "Inner", 0, 0, 1280, 720);
  CanvasGroup& ig = inner.addComponent<CanvasGroup>();
  ig.alpha = 0.5f;
  GameObject& b = image(inner, "Button", 10, 10, 100, 100);
  b.getComponent<Image>()->color = Color(1, 1, 1, 0.8f);
  Button& button = b.addComponent<Button>();

  const auto items = ui().drawList();
  ASSERT_EQ(items.size(), 1u);
  // Both groups and the image's own alpha multiply: 0.5 * 0.5 * 0.8 = 0.2. The group state on the
  // next line leaves out the image's colour, which gives 0.25.
  EXPECT_FLOAT_EQ(items[0].color.a, 0.2f);
  EXPECT_EQ(groupStateOf(b).alpha, 0.25f);

  EXPECT_TRUE(button.isInteractable());
  og.interactable = false;
  EXPECT_FALSE(button.isInteractable()) << "any group above can lock it";
  // Each flag is put back before the next is changed, so every expectation depends on one group
  // setting alone.
  og.interactable = true;
  ig.blocksRaycasts = false;
  EXPECT_EQ(ui().raycast({50, 50}), nullptr);
  ig.blocksRaycasts = true;
  og.alpha = 0;
  EXPECT_EQ(ui().raycast({50, 50}), nullptr) << "fully transparent UI takes no touches";
  EXPECT_TRUE(ui().drawList().empty());
}

TEST_F(UiHitTest, CanvasScalesWithTheScreen) {
  ui().setScreenSize({2560, 1440});
  GameObject& c = canvas();
  GameObject& b = image(c, "Corner", 20, 20, 100, 50);
  const Rect r = b.getComponent<RectTransform>()->screenRect();
  // The screen is twice the 1280x720 reference, so canvas units double: 20 becomes 40, 20 + 100
  // becomes 240 and 20 + 50 becomes 140. The canvas still reports its size in units, which stays
  // 1280x720.
  EXPECT_EQ(r, (Rect{{40, 40}, {240, 140}}));
  EXPECT_EQ(ui().raycast({239, 139}), &b);
  EXPECT_EQ(ui().raycast({241, 139}), nullptr);
  EXPECT_EQ(c.getComponent<Canvas>()->size(), (Vector2{1280, 720}));

  // Following something on screen: the pivot lands on the pixel asked for.
  RectTransform& rt = *b.getComponent<RectTransform>();
  // The fixture gives elements a pivot of 0, 0, so here the pivot is the rectangle's minimum
  // corner and can be compared with it directly.
  rt.setScreenPosition({1000, 500});
  EXPECT_EQ(rt.screenRect().min, (Vector2{1000, 500}));
}

}  // namespace
}  // namespace engine
