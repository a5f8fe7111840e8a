#pragma once
// The game's types on a fresh profile, drawn in an offscreen window with its
// UI: the fixture of picture tests that play a scene and take shots of it.
// Set KESTREL_SHOT_DIR to keep the pictures. Tests using it link kestrel_app
// and kestrel_stb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/game_types.h"
#include "engine/ui/ui_system.h"
#include "profile/profile.h"
#include "tests/support/offscreen_shot.h"

namespace test_support {

class OffscreenGame : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    kestrel::Profile::reset();
    kestrel::registerGameTypes();
    std::string error;
    if (!OffscreenShot::openWindow(rt, error))
      GTEST_SKIP() << "no GL context can be made here: " << error;
    rt.system<engine::UISystem>();
    if (const char* d = std::getenv("KESTREL_SHOT_DIR"); d && *d) keepIn_ = d;
  }

  void runFor(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) rt.step(kFrame);
  }
  // Draws the next frame (a step of `frameTime`) into `shot`, kept as `name`
  // under KESTREL_SHOT_DIR when that is set.
  void take(const std::string& name, float frameTime = kFrame) {
    shot.take(rt, frameTime, keepIn_.empty() ? std::filesystem::path{} : keepIn_ / name);
  }

  engine::Runtime rt;
  OffscreenShot shot;

 private:
  std::filesystem::path keepIn_;
};

}  // namespace test_support
