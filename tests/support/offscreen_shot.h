#pragma once
// A window on SDL's offscreen driver (EGL on llvmpipe, no X server) and the
// frame it draws, read back as pixels for tests that check regions.
// Tests using it link kestrel_stb.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/render_system.h"
#include "tests/support/temp_dir.h"

namespace test_support {

struct Rgb {
  float r, g, b;
  float sum() const { return r + g + b; }
};

class OffscreenShot {
 public:
  static constexpr int kWidth = 1280, kHeight = 720;

  // False (with the reason) when no GL context can be made here.
  static bool openWindow(engine::Runtime& rt, std::string& error) {
    engine::WindowSettings settings;
    settings.vsync = false;
    settings.resizable = false;
    settings.width = kWidth;
    settings.height = kHeight;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || !*driver) settings.videoDriver = "offscreen";
    return rt.system<engine::RenderSystem>().openWindow(settings, error);
  }

  OffscreenShot() = default;
  OffscreenShot(const OffscreenShot&) = delete;
  OffscreenShot& operator=(const OffscreenShot&) = delete;
  ~OffscreenShot() {
    if (pixels_) stbi_image_free(pixels_);
  }

  // Draws one more frame, saves it as a PNG and reads it back. With `keepAs`
  // the PNG is kept there (its folder made) for a person to look at.
  void take(engine::Runtime& rt, float frameTime, const std::filesystem::path& keepAs = {}) {
    if (pixels_) stbi_image_free(pixels_);
    pixels_ = nullptr;
    file_ = keepAs.empty() ? dir_ / "shot.png" : keepAs;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path());
    std::string result = "not taken";
    rt.system<engine::RenderSystem>().requestScreenshot(
        file_.string(), [&result](const std::string& error) { result = error; });
    for (int i = 0; i < 3 && result == "not taken"; ++i) rt.step(frameTime);
    ASSERT_EQ(result, "");
    int channels = 0;
    pixels_ = stbi_load(file_.string().c_str(), &width_, &height_, &channels, 4);
    ASSERT_NE(pixels_, nullptr);
    // The window's own size: a test may open one of another shape.
    const engine::Vector2 size = rt.system<engine::RenderSystem>().screenSize();
    ASSERT_EQ(width_, static_cast<int>(size.x));
    ASSERT_EQ(height_, static_cast<int>(size.y));
  }

  // The PNG of the last shot, to look at or keep.
  const std::filesystem::path& file() const { return file_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The pixel at screen coordinates (origin bottom left), 0..1 per channel.
  Rgb at(int x, int y) const {
    const unsigned char* p = pixels_ + 4 * ((height_ - 1 - y) * width_ + x);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }

 private:
  TempDir dir_;
  std::filesystem::path file_;
  unsigned char* pixels_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace test_support
