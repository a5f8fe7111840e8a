// Menus driven with a game controller: the highlight moves between the
// buttons on top, A presses, B goes back, and a rebinding takes the pad's
// press for itself.
#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "menus/controls_page.h"
#include "menus/pad_menu_navigator.h"
#include "tests/menus/menu_fixture.h"

namespace kestrel::test {
namespace {

class PadMenu : public MenuFixture {
 protected:
  PadMenuNavigator& nav() { return the<PadMenuNavigator>(); }
  engine::Vector2 centre(engine::Button& b) {
    return rt->system<engine::UISystem>().placementOf(b.transform()).screenRect().center();
  }
};

TEST_F(PadMenu, TheHighlightMovesByDirectionAPressesAndBGoesBack) {
  boot();
  play("frame 0 pad tap A\n");
  frames(3);
  engine::Button* first = nav().focused();
  ASSERT_NE(first, nullptr) << "the first press shows the highlight";
  EXPECT_EQ(manager().getActiveScreen(), UIScreenType::MainMenu) << "and presses nothing";

  struct Case {
    const char* button;
    float dx, dy;  // the sign the move must have on each axis (0: any)
  };
  for (const Case c : {Case{"DpadRight", 1, 0}, Case{"DpadDown", 0, -1}, Case{"DpadLeft", -1, 0},
                       Case{"DpadUp", 0, 1}}) {
    engine::Button* before = nav().focused();
    play(std::string("frame 0 pad tap ") + c.button + "\n");
    frames(3);
    engine::Button* after = nav().focused();
    ASSERT_NE(after, nullptr);
    if (after == before) continue;  // nothing further that way
    const engine::Vector2 d = centre(*after) - centre(*before);
    if (c.dx != 0) {
      EXPECT_GT(d.x * c.dx, 0) << c.button;
    }
    if (c.dy != 0) {
      EXPECT_GT(d.y * c.dy, 0) << c.button;
    }
  }

  // B backs out of a screen the way the back button would.
  pressAndSettle("MenuRoot/MainMenuScreen/Settings");
  play("frame 0 pad tap X\nframe 3 pad tap B\n");
  seconds(1.2f);
  EXPECT_EQ(manager().getActiveScreen(), UIScreenType::MainMenu);

  // A finger takes over: the highlight goes.
  press("MenuRoot/MainMenuScreen/Settings");
  EXPECT_EQ(nav().focused(), nullptr);
}

TEST_F(PadMenu, APressesOnlyWhatIsOnTop) {
  boot();
  // A sheet over the whole menu: the buttons under it cannot be reached.
  engine::GameObject& sheet =
      rt->activeScene().createObject("Sheet", &rt->find("MenuRoot")->transform());
  auto& rect = sheet.addComponent<engine::RectTransform>();
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 1};
  rect.sizeDelta = {0, 0};
  sheet.addComponent<engine::Image>();
  int clicks = 0;
  sheet.addComponent<engine::Button>().onClick.addListener([&clicks] { ++clicks; });
  play("frame 0 pad tap A\nframe 3 pad tap DpadDown\nframe 6 pad tap A\n");
  frames(9);
  EXPECT_EQ(nav().focused(), sheet.getComponent<engine::Button>());
  EXPECT_EQ(clicks, 1) << "the first A only showed the highlight";
}

TEST_F(PadMenu, APadRebindTakesThePressInsteadOfTheMenu) {
  boot();
  pressAndSettle("MenuRoot/MainMenuScreen/Settings");
  press("MenuRoot/SettingsScreen/ControlsButton");
  ControlsPage& page = the<ControlsPage>();
  page.beginRebind(controls::Action::Use, true);
  play("frame 0 pad tap B\n");
  frames(3);
  EXPECT_TRUE(page.isOpen()) << "B bound, it did not go back";
  EXPECT_EQ(page.profile().bindings.actionOf(controls::InputCode::pad(engine::PadButton::B)),
            controls::Action::Use);
  play("frame 0 pad tap B\n");
  frames(3);
  EXPECT_FALSE(page.isOpen()) << "now B goes back";
}

}  // namespace
}  // namespace kestrel::test
