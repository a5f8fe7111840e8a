#pragma once
// The menu fixture drawn in an offscreen window, each picture kept under the
// folder the test names for a person to look at. Tests using it link
// kestrel_stb.
#include <filesystem>
#include <string>
#include <utility>

#include "tests/menus/menu_fixture.h"
#include "tests/support/offscreen_shot.h"

namespace kestrel::test {

class MenuShots : public MenuFixture {
 protected:
  explicit MenuShots(std::filesystem::path keepIn) : keepIn_(std::move(keepIn)) {}

  void SetUp() override {
    std::string error;
    if (!test_support::OffscreenShot::openWindow(*rt, error))
      GTEST_SKIP() << "no GL context can be made here: " << error;
  }
  // Draws the next frame into `into` and keeps it as <folder>/<name>.png.
  void shoot(const std::string& name, test_support::OffscreenShot& into) {
    into.take(*rt, kFrame, keepIn_ / (name + ".png"));
  }
  void shoot(const std::string& name) { shoot(name, shot_); }

  test_support::OffscreenShot shot_;

 private:
  std::filesystem::path keepIn_;
};

}  // namespace kestrel::test
