// The Gameplay scene drawn offscreen (SDL_VIDEODRIVER=offscreen: EGL on
// llvmpipe, no X server) after the start button: the level from the player's
// eyes under the HUD and the touch controls, checked by region.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "hud/ui_controller.h"
#include "mission/game_types.h"
#include "mission/profile.h"

namespace kestrel {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWidth = 1280, kHeight = 720;

struct Rgb {
  float r, g, b;
};

class GameplayScreenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    Profile::reset();
    registerGameTypes();
    engine::WindowSettings settings;
    settings.vsync = false;
    settings.resizable = false;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || !*driver) settings.videoDriver = "offscreen";
    std::string error;
    if (!rt.system<engine::RenderSystem>().openWindow(settings, error))
      GTEST_SKIP() << "no GL context can be made here: " << error;
    rt.system<engine::UISystem>();
  }

  // Pixel at UI coordinates (origin bottom left), 0..1 per channel.
  Rgb at(int x, int y) const {
    const unsigned char* p = pixels_ + 4 * ((kHeight - 1 - y) * width_ + x);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }

  void shoot(const std::string& path) {
    std::string result = "not taken";
    rt.system<engine::RenderSystem>().requestScreenshot(
        path, [&result](const std::string& error) { result = error; });
    for (int i = 0; i < 3 && result == "not taken"; ++i) rt.step(kFrame);
    ASSERT_EQ(result, "");
    int channels = 0, height = 0;
    pixels_ = stbi_load(path.c_str(), &width_, &height, &channels, 4);
    ASSERT_NE(pixels_, nullptr);
    ASSERT_EQ(width_, kWidth);
    ASSERT_EQ(height, kHeight);
  }

  void TearDown() override {
    if (pixels_) stbi_image_free(pixels_);
  }

  engine::Runtime rt;
  unsigned char* pixels_ = nullptr;
  int width_ = 0;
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
  ASSERT_TRUE(UIController::instanse->hudParent->activeSelf()) << "the start button was pressed";

  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "kestrel_gameplay_screenshot.png";
  shoot(file.string());

  const Rgb sky = at(640, 700);
  EXPECT_GT(sky.b, sky.r + 0.1f) << "sky above the horizon";
  const Rgb ground = at(640, 40);
  EXPECT_LT(ground.b, ground.g) << "yard ground below";
  const Rgb knob = at(190, 190);
  EXPECT_GT(knob.r + knob.g + knob.b, 2.5f) << "the stick's knob, bottom left";
  const Rgb heart = at(46, 674);
  EXPECT_GT(heart.r, heart.g + 0.3f) << "the health icon, top left";
  const Rgb crosshair = at(640, 360);
  EXPECT_GT(crosshair.r + crosshair.g + crosshair.b, 2.5f) << "the crosshair in the middle";
}

}  // namespace
}  // namespace kestrel
