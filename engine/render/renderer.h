#pragma once
// The forward renderer: draws a FrameDescription into the window's back
// buffer with OpenGL 3.3 core. It owns GPU resources only (primitive meshes,
// textures, render targets, the font atlas); the scene arrives every frame.
//
// A frame is: render(frame), optionally readPixels()/saveScreenshot(), then
// Window::swapBuffers(). Reading after the swap reads an undefined buffer.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/font.h"
#include "engine/render/frame.h"
#include "engine/render/window.h"

namespace engine {

// RGBA8 pixels with rows bottom to top, so (x, y) are screen points.
struct PixelImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;

  Color pixel(int x, int y) const;
  // Mean colour of the rectangle [x0, x1) x [y0, y1), clipped to the image.
  Color average(int x0, int y0, int x1, int y1) const;
};

struct RendererSettings {
  std::string fontPath = kDefaultFontPath;
};

struct RenderStats {
  int drawCalls = 0;
  int meshInstances = 0;  // drawn, after culling
  int culled = 0;         // mesh draws outside their camera's view
  int billboards = 0;
  int lineSegments = 0;
  int uiItems = 0;
};

class Renderer {
 public:
  // The window's GL context must be current on this thread.
  static std::unique_ptr<Renderer> create(Window& window, std::string& error,
                                          const RendererSettings& settings = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void render(const FrameDescription& frame);
  const RenderStats& stats() const { return stats_; }
  // Blocks until the GPU has finished everything issued (for measurements).
  void finish() const;

  // An image with rows top to bottom (as image files store them).
  TextureHandle createTexture(int width, int height, std::span<const uint8_t> rgba);
  // A texture that texture passes and backdrop captures draw into.
  TextureHandle createRenderTarget(int width, int height);
  bool resizeRenderTarget(TextureHandle target, int width, int height);
  // Width and height in pixels; 0x0 for an unknown handle.
  WindowSize textureSize(TextureHandle texture) const;
  void destroyTexture(TextureHandle texture);

  // The back buffer as the last render() left it.
  PixelImage readPixels() const;
  PixelImage readRenderTarget(TextureHandle target) const;
  // PNG of the back buffer; false and a message naming the path on failure.
  bool saveScreenshot(const std::string& path, std::string& error) const;

  const FontAtlas& font() const;

 private:
  Renderer() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  RenderStats stats_;
};

// Writes an image as PNG (top row first in the file).
bool writePng(const PixelImage& image, const std::string& path, std::string& error);

}  // namespace engine
