// Every menu screen and prompt drawn offscreen (EGL on llvmpipe), saved under
// the build's tests/menus/shots and checked by region: the screen's own button
// or panel colour where the scene puts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/render/render_system.h"
#include "menus/dialog_box.h"
#include "menus/menu_prompts.h"
#include "menus/ui_main.h"
#include "profile/game_configuration.h"
#include "tests/menus/menu_shots.h"

namespace kestrel::test {
namespace {

// Draws the menu offscreen and samples single pixels of the latest picture against the colours the
// scene file gives its parts. The first test is one long run through the prompts and screens,
// where each stage starts from what the one before left open. The second builds a new runtime and
// window for each size and works out its sample points from button rects. Both share the one
// picture in shot_, so a colour check must follow the shoot it is about and come before the next
// one.
struct Rgb {
  float r, g, b;
};
// Splits 0xRRGGBB into channels from 0 to 1: 0x3a6fd8 gives 58/255, 111/255 and 216/255, about
// 0.23, 0.44 and 0.85.
Rgb hex(unsigned v) {
  return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
}

class MenuScreenshot : public MenuShots {
 protected:
  MenuScreenshot() : MenuShots(KESTREL_MENU_SHOT_DIR) {}

  // Here y counts up from the bottom of the picture, so the header is found at large values. The
  // tolerance of 0.06 is about 15 steps out of 255 in each channel.
  void expectColour(int x, int y, Rgb want, const char* what) {
    const test_support::Rgb got = shot_.at(x, y);
    EXPECT_NEAR(got.r, want.r, 0.06f) << what;
    EXPECT_NEAR(got.g, want.g, 0.06f) << what;
    EXPECT_NEAR(got.b, want.b, 0.06f) << what;
  }
};

// Colours of data/scenes/main_menu.json.
const Rgb kButton = hex(0x3a6fd8), kLocked = hex(0x3b4452), kHeader = hex(0x232d3d),
          kBackground = hex(0x141a24), kTrack = hex(0x0e131b), kDanger = hex(0xc0453a);

TEST_F(MenuScreenshot, EveryScreenAndPrompt) {
  // Progress is stored before the menu starts; the level screen further down is expected to show
  // mission 1 open and mission 10 locked.
  GameConfiguration::setIntegerGameKeyValue("TotalLevelClear", 4);
  GameConfiguration::setIntegerGameKeyValue("SelectedLevel", 2);
  // Without this, boot() would store both answers itself and there would be no age dialog to
  // shoot.
  consentAnswered = false;
  boot();
  frames(10);
  shoot("menu_prompt_age");
  expectColour(400, 230, kButton, "age: Yes");
  // The negative button means 16 or over, which leads on to the permission prompt. The positive
  // one would end the prompts, and the next shot would find no dialog.
  the<MenuPrompts>().current()->negativeButtonCallback();
  frames(10);
  shoot("menu_prompt_permission");
  expectColour(400, 230, kButton, "permission: Yes");
  the<MenuPrompts>().current()->positiveButtonCallback();
  seconds(1.5f);
  // Asks the manager directly, so a screen can be reached from any other without a button that
  // leads there. The wait of 1.2 s is 72 frames, enough for the cross-fade.
  auto go = [&](UIScreenType s) {
    manager().goToScreen(s);
    seconds(1.2f);
  };
  // The popup grows from nothing, so a shot taken at once would catch it part-sized and miss the
  // sampled button.
  auto prompt = [&](const std::function<void()>& open) {
    open();
    seconds(1);
  };
  auto closePrompt = [&] {
    manager().dismissPopup();
    seconds(1);
  };

  shoot("menu_main");
  expectColour(520, 400, kButton, "Play");
  expectColour(520, 130, kDanger, "Exit");
  expectColour(20, 700, kHeader, "header");

  go(UIScreenType::WeaponSelection);
  shoot("menu_weapon");
  expectColour(540, 150, kButton, "Next");

  go(UIScreenType::LevelSelection);
  shoot("menu_levels");
  expectColour(180, 400, kButton, "mission 1, unlocked");
  expectColour(980, 200, kLocked, "mission 10, locked");

  go(UIScreenType::Settings);
  shoot("menu_settings");
  expectColour(540, 190, kButton, "Done");

  go(UIScreenType::SelectMap);
  shoot("menu_select_map");
  expectColour(440, 450, kButton, "own map");
  prompt([&] { manager().moreGamesGame(1); });
  shoot("menu_prompt_download");
  expectColour(380, 240, kButton, "Yes");
  expectColour(1240, 100, kBackground, "not dimmed");
  popup().dismiss();
  seconds(1);

  go(UIScreenType::MainMenu);
  prompt([&] { the<UIMain>().onRateUs(); });
  shoot("menu_prompt_rating");
  expectColour(380, 240, kButton, "Yes");
  // The same pixel that read plain background under the download prompt. The background sums to
  // (20 + 26 + 36) / 255, about 0.32, so the dimmed sum must be under about 0.19.
  const test_support::Rgb corner = shot_.at(1240, 100);
  EXPECT_LT(corner.r + corner.g + corner.b, 0.6f * (kBackground.r + kBackground.g + kBackground.b))
      << "the menu behind is dimmed";
  closePrompt();
  prompt([&] { the<UIMain>().onExit(); });
  shoot("menu_prompt_exit");
  closePrompt();
  prompt([&] { the<UIMain>().onPrivacyPolicy(); });
  shoot("menu_prompt_privacy");
  closePrompt();

  go(UIScreenType::Loading);
  shoot("menu_loading");
  expectColour(300, 350, kTrack, "the empty bar");
}

TEST_F(MenuScreenshot, OtherWindowShapesKeepTheMenuWholeAndInPlace) {
  struct Shape {
    int width, height;
  };
  for (const Shape& shape : {Shape{1600, 720}, Shape{1024, 768}, Shape{960, 540}}) {
    const std::string name =
        "menu_main_" + std::to_string(shape.width) + "x" + std::to_string(shape.height);
    SCOPED_TRACE(name);
    // The first pass drops the runtime whose window SetUp opened; later passes drop the one from
    // the shape before.
    rt.reset();        // one window at a time
    Profile::reset();  // a first start each time: no rating prompt over the menu
    restart();
    engine::WindowSettings settings;
    settings.vsync = false;
    settings.resizable = false;
    settings.width = shape.width;
    settings.height = shape.height;
    std::string error;
    // The window is open before the scene loads, so the menu is laid out for this size from its
    // first frame.
    ASSERT_TRUE(rt->system<engine::RenderSystem>().openWindow(settings, error)) << error;
    boot();
    seconds(1.5f);
    shoot(name);
    // Every button of the main menu lies on the screen, and Play shows where its rect is.
    for (const char* button :
         {"Play", "Settings", "MoreGames", "Exit", "RateUs", "MapSelect", "Store"}) {
      const engine::Rect r = rt->find(std::string("MenuRoot/MainMenuScreen/") + button)
                                 ->getComponent<engine::RectTransform>()
                                 ->screenRect();
      EXPECT_GE(r.min.x, 0) << button;
      EXPECT_GE(r.min.y, 0) << button;
      EXPECT_LE(r.max.x, shape.width) << button;
      EXPECT_LE(r.max.y, shape.height) << button;
    }
    const engine::Rect play = rt->find("MenuRoot/MainMenuScreen/Play")
                                  ->getComponent<engine::RectTransform>()
                                  ->screenRect();
    // A tenth of the way in from the left at mid height: a rect from x 400 to 680 is sampled at
    // 428. The point follows the rect, as the layout differs between shapes.
    expectColour(static_cast<int>(play.min.x + 0.1f * play.width()),
                 static_cast<int>(play.center().y), kButton, "Play");
    // Eight pixels below the top edge, so y is 712 in the window 720 high.
    expectColour(8, shape.height - 8, kHeader, "header across the top");
  }
}

}  // namespace
}  // namespace kestrel::test
