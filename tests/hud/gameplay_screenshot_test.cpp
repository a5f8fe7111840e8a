// The Gameplay scene drawn offscreen (SDL_VIDEODRIVER=offscreen: EGL on
// llvmpipe, no X server) after the start button: the level from the player's
// eyes under the HUD and the touch controls, checked by region.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/game_types.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "hud/ui_controller.h"
#include "profile/profile.h"
#include "tests/support/offscreen_shot.h"

namespace kestrel {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class GameplayScreenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    Profile::reset();
    registerGameTypes();
    std::string error;
    if (!test_support::OffscreenShot::openWindow(rt, error))
      GTEST_SKIP() << "no GL context can be made here: " << error;
    rt.system<engine::UISystem>();
  }

  engine::Runtime rt;
  test_support::OffscreenShot shot;
};

TEST_F(GameplayScreenshot, LevelFromTheEyesUnderTheHudAndTouchControls) {
  auto& scenes = rt.system<engine::SceneManager>();
  scenes.setBuildList({"scenes/boot.json", "scenes/gameplay.json"});
  ASSERT_EQ(scenes.loadSceneNow(1), "");
  // The start button comes up 4 s in; press it.
  engine::InputScriptParse p = engine::parseInputScript("time 4.6 touch 1 tap 640 200\n", "t");
  ASSERT_TRUE(p.script) << p.error;
  rt.system<engine::InputSystem>().setSource(
      std::make_unique<engine::ScriptedInputSource>(std::move(*p.script)));
  for (int i = 0; i < 330; ++i) rt.step(kFrame);
  ASSERT_TRUE(UIController::current(rt)->hudParent->activeSelf()) << "the start button was pressed";

  shot.take(rt, kFrame);

  const test_support::Rgb sky = shot.at(640, 700);
  EXPECT_GT(sky.b, sky.r + 0.1f) << "sky above the horizon";
  const test_support::Rgb ground = shot.at(640, 40);
  EXPECT_LT(ground.b, ground.g) << "yard ground below";
  const test_support::Rgb knob = shot.at(190, 190);
  EXPECT_GT(knob.r + knob.g + knob.b, 2.5f) << "the stick's knob, bottom left";
  const test_support::Rgb heart = shot.at(46, 674);
  EXPECT_GT(heart.r, heart.g + 0.3f) << "the health icon, top left";
  const test_support::Rgb crosshair = shot.at(640, 360);
  EXPECT_GT(crosshair.r + crosshair.g + crosshair.b, 2.5f) << "the crosshair in the middle";
}

}  // namespace
}  // namespace kestrel
