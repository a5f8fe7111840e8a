#pragma once
// The whole game in an offscreen window, its build list as shipped, for pictures of the
// missions as a player meets them; each is kept in mission_pictures/ of the test's working
// folder for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "app/game_types.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/ui_system.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"
#include "tests/support/offscreen_shot.h"

namespace kestrel::pictures {

inline constexpr float kFrame = 1.0f / 60.0f;

class MissionWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Profile::reset();
    // As a first launch leaves the profile: the gun chosen, the grenades stocked.
    GameConfiguration::checkForDefaultValues();
    registerGameTypes();
    std::string error;
    if (!test_support::OffscreenShot::openWindow(rt, error))
      GTEST_SKIP() << "no offscreen video driver here: " << error;
    rt.system<engine::UISystem>();
    ASSERT_TRUE(rt.system<engine::SceneManager>().loadBuildList(engine::dataPath("build.json")));
    drawPlainly(true);
  }

  // Frames nobody looks at are drawn without shadows, occlusion, patterns or the sky dome:
  // a software renderer spends most of a frame on those. Pictures are drawn in full.
  void drawPlainly(bool plain) {
    engine::RenderFeatures features;
    if (plain) features = {false, false, false, false};
    rt.system<engine::RenderSystem>().setFeatures(features);
  }

  // Draws the next frame in full into mission_pictures/NAME.png, and goes back to plain.
  void takePicture(test_support::OffscreenShot& shot, const std::string& name) {
    drawPlainly(false);
    shot.take(rt, kFrame, std::filesystem::path("mission_pictures") / (name + ".png"));
    drawPlainly(true);
  }

  engine::Runtime rt;
};

// How much a picture's light varies over a region: the spread of a grid of samples.
struct LightSpread {
  float mean = 0;
  float deviation = 0;
  float range = 0;  // brightest less darkest
};

inline LightSpread lightOver(const test_support::OffscreenShot& shot, engine::Rect area,
                             int step = 6) {
  const int x0 = std::max(0, static_cast<int>(area.min.x));
  const int y0 = std::max(0, static_cast<int>(area.min.y));
  const int x1 = std::min(shot.width() - 1, static_cast<int>(area.max.x));
  const int y1 = std::min(shot.height() - 1, static_cast<int>(area.max.y));
  double sum = 0, squares = 0;
  float lo = 3, hi = 0;
  int n = 0;
  for (int y = y0; y <= y1; y += step)
    for (int x = x0; x <= x1; x += step) {
      const float v = shot.at(x, y).sum() / 3;
      sum += v;
      squares += static_cast<double>(v) * v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      ++n;
    }
  if (n == 0) return {};
  const double mean = sum / n;
  return {static_cast<float>(mean),
          static_cast<float>(std::sqrt(std::max(0.0, squares / n - mean * mean))), hi - lo};
}

// Something is drawn inside the widget's rect: its light is not all one.
inline bool drawnIn(const test_support::OffscreenShot& shot, engine::GameObject& widget) {
  const auto* rect = widget.getComponent<engine::RectTransform>();
  return rect && lightOver(shot, rect->screenRect(), 2).range > 0.3f;
}

}  // namespace kestrel::pictures
