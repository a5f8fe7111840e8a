// The touch layout editor drawn offscreen (EGL on llvmpipe): as it opens on
// the HUD's own layout, and after the fire button was dragged and pinched.
// The shots are kept under the build's tests/menus/shots.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "menus/touch_layout_editor.h"
#include "tests/menus/menu_shots.h"

namespace kestrel::test {
namespace {

using engine::Vector2;

class LayoutEditorShot : public MenuShots {
 protected:
  LayoutEditorShot() : MenuShots(KESTREL_MENU_SHOT_DIR) {}
};

bool amber(test_support::Rgb c) { return c.r > c.b + 0.15f && c.g > c.b; }

TEST_F(LayoutEditorShot, TheEditorOnTheDefaultLayoutAndAfterADragAndAPinch) {
  boot();
  pressAndSettle("MenuRoot/MainMenuScreen/Settings");
  test_support::OffscreenShot settings;
  shoot("settings_touch_layout_button", settings);
  const test_support::Rgb button = settings.at(905, 252);
  EXPECT_NEAR(button.b, 0x4c / 255.0f, 0.05f) << "the TOUCH LAYOUT button beside CONTROLS";

  press("MenuRoot/SettingsScreen/TouchLayout");
  test_support::OffscreenShot opened;
  shoot("touch_layout_editor", opened);
  EXPECT_LT(opened.at(640, 700).sum(), 0.6f) << "the dim view above";
  EXPECT_GT(opened.at(180, 180).sum(), 2.0f) << "the stick's knob, bottom left";
  EXPECT_GT(opened.at(1170, 270).sum(), 1.2f) << "the fire button, bottom right";
  EXPECT_LT(opened.at(400, 300).sum(), 0.6f) << "nothing where the fire button goes";
  EXPECT_TRUE(amber(opened.at(762, 265))) << "the toolbar's SAVE button";

  // Drag the fire button left, then spread two fingers on it.
  play(
      "frame 0 touch 1 down 1170 270\nframe 1 to 30 touch 1 drag 1170 270 400 300\n"
      "frame 31 touch 1 up\n"
      "frame 40 touch 1 down 370 300\nframe 40 touch 2 down 430 300\n"
      "frame 41 to 50 touch 2 drag 430 300 460 300\nframe 52 touch 1 up\nframe 52 touch 2 up\n");
  frames(56);
  ASSERT_EQ(the<TouchLayoutEditor>().placementOf(TouchControl::Fire),
            (ControlPlacement{400, 300, 150, 100}));
  test_support::OffscreenShot dragged;
  shoot("touch_layout_editor_dragged", dragged);
  EXPECT_LT(dragged.at(1170, 270).sum(), 0.6f) << "the fire button left its corner";
  EXPECT_GT(dragged.at(400, 300 + 90).sum(), 1.2f) << "the bigger fire button's ring";
  EXPECT_TRUE(amber(dragged.at(400 - 128, 300))) << "the frame round the chosen control";
}

}  // namespace
}  // namespace kestrel::test
