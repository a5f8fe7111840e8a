// Frames rendered offscreen (SDL_VIDEODRIVER=offscreen: EGL on llvmpipe, no X
// server) and checked by region: what should be where, not exact pixels.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr Color kSky{0.5f, 0.7f, 0.9f};

bool near(Color a, Color b, float tol = 0.03f) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

std::string str(Color c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
  return buf;
}

#define EXPECT_COLOR(actual, expected, tol) \
  EXPECT_TRUE(near(actual, expected, tol)) << str(actual) << " vs " << str(expected)

WindowSettings testWindow() {
  WindowSettings s;
  s.vsync = false;
  // Offscreen unless the run names a driver (an Xvfb run sets x11).
  const char* env = std::getenv("SDL_VIDEODRIVER");
  if (!env || !*env) s.videoDriver = "offscreen";
  return s;
}

MeshDraw draw(PrimitiveMesh mesh, Vector3 position, Vector3 scale, Color color, bool lit = true) {
  return {mesh, Matrix4::trs(position, Quaternion::identity(), scale), color, lit};
}

class Screenshot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    window_ = Window::open(testWindow(), error).release();
    if (!window_) {
      skipReason_ = "no GL context can be made here: " + error;
      return;
    }
    renderer_ = Renderer::create(*window_, error).release();
    if (!renderer_) rendererError_ = error;
  }
  static void TearDownTestSuite() {
    delete renderer_;
    delete window_;
    renderer_ = nullptr;
    window_ = nullptr;
  }
  void SetUp() override {
    if (!window_) GTEST_SKIP() << skipReason_;
    ASSERT_NE(renderer_, nullptr) << rendererError_;
    if (window_->drawableSize() != WindowSize{kWidth, kHeight}) window_->setSize(kWidth, kHeight);
  }

  // Eye height 1.7 m looking along +z, lit from behind the camera; the plain
  // renderer (flat colours and a flat sky), whose colours the cases work out.
  static FrameDescription baseFrame() {
    FrameDescription f;
    f.features = {false, false, false, false};
    f.skyColor = kSky;
    f.sun.direction = {0, -0.5f, 1};
    f.world.camera.position = {0, 1.7f, 0};
    f.world.camera.fieldOfView = 60;
    return f;
  }

  PixelImage render(const FrameDescription& f) {
    renderer_->render(f);
    PixelImage img = renderer_->readPixels();
    window_->swapBuffers();
    return img;
  }

  static Window* window_;
  static Renderer* renderer_;
  static std::string skipReason_, rendererError_;
};
Window* Screenshot::window_ = nullptr;
Renderer* Screenshot::renderer_ = nullptr;
std::string Screenshot::skipReason_, Screenshot::rendererError_;

TEST_F(Screenshot, SkyAboveGroundBelow) {
  FrameDescription f = baseFrame();
  f.world.meshes.push_back(draw(PrimitiveMesh::Plane, {0, 0, 0}, {40, 1, 40}, {0.2f, 0.6f, 0.2f}));
  const PixelImage img = render(f);
  ASSERT_EQ(img.width, kWidth);
  ASSERT_EQ(img.height, kHeight);
  EXPECT_COLOR(img.average(0, 600, kWidth, kHeight), kSky, 0.01f);
  const Color ground = img.average(0, 0, kWidth, 200);
  EXPECT_GT(ground.g, ground.r + 0.15f) << str(ground);
  EXPECT_GT(ground.g, ground.b + 0.15f) << str(ground);
  EXPECT_FALSE(near(ground, kSky, 0.1f));
}

TEST_F(Screenshot, BoxInFrontIsLitOnTheSideFacingTheSun) {
  // A red box 5 m ahead spans about 125 px at 60 degrees. With the sun behind
  // the camera its near face is bright; with the sun behind the box that face
  // gets ambient only. A winding or culling fault shows the far face instead
  // and swaps the two.
  struct Case {
    const char* name;
    Vector3 sun;
    bool bright;
  };
  const Case cases[] = {{"sun behind the camera", {0, 0, 1}, true},
                        {"sun behind the box", {0, 0, -1}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameDescription f = baseFrame();
    f.sun.direction = c.sun;
    f.ambient = {0.2f, 0.2f, 0.2f};
    f.world.meshes.push_back(draw(PrimitiveMesh::Box, {0, 1.7f, 5}, {1, 1, 1}, {1, 0.1f, 0.1f}));
    // Behind the camera: must not show.
    f.world.meshes.push_back(draw(PrimitiveMesh::Box, {0, 1.7f, -5}, {3, 3, 3}, Color::blue()));
    const PixelImage img = render(f);
    const Color centre = img.average(620, 340, 660, 380);
    EXPECT_GT(centre.r, centre.g + 0.1f) << str(centre);
    if (c.bright)
      EXPECT_GT(centre.r, 0.8f) << str(centre);
    else
      EXPECT_LT(centre.r, 0.35f) << str(centre);
    EXPECT_COLOR(img.average(440, 340, 480, 380), kSky, 0.01f);  // 180 px left: past the box
    EXPECT_COLOR(img.average(620, 600, 660, 640), kSky, 0.01f);
  }
}

TEST_F(Screenshot, EveryPrimitiveDrawsWhereProjected) {
  FrameDescription f = baseFrame();
  const PrimitiveMesh meshes[] = {PrimitiveMesh::Box, PrimitiveMesh::Sphere, PrimitiveMesh::Capsule,
                                  PrimitiveMesh::Cylinder, PrimitiveMesh::Ramp};
  std::vector<Vector3> where;
  for (int i = 0; i < 5; ++i) {
    const Vector3 p{-4.0f + 2.0f * i, 1.7f, 8};
    f.world.meshes.push_back(draw(meshes[i], p, {0.8f, 0.5f, 0.8f}, Color::white(), false));
    where.push_back(p);
  }
  const PixelImage img = render(f);
  f.world.camera.targetSize = {kWidth, kHeight};
  for (size_t i = 0; i < where.size(); ++i) {
    SCOPED_TRACE(i);
    const Vector3 s = worldToScreen(f.world.camera, where[i]);
    const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
    EXPECT_COLOR(img.average(x - 3, y - 3, x + 3, y + 3), Color::white(), 0.02f);
    // Between two shapes: sky.
    EXPECT_COLOR(img.average(x + 55, y - 3, x + 61, y + 3), kSky, 0.02f);
  }
}

TEST_F(Screenshot, BlendingAndFog) {
  FrameDescription f = baseFrame();
  f.fog = {true, {0.9f, 0.3f, 0.1f}, 20.0f, 60.0f};
  // Half-transparent white over an opaque red box (given first: the renderer
  // must still draw it after the opaque one).
  f.world.meshes.push_back(
      draw(PrimitiveMesh::Box, {0, 1.7f, 3}, {1, 1, 0.1f}, Color::white().withAlpha(0.5f), false));
  f.world.meshes.push_back(draw(PrimitiveMesh::Box, {0, 1.7f, 5}, {1, 1, 1}, Color::red(), false));
  // Beyond the fog's end: fog colour; inside its start: untouched.
  f.world.meshes.push_back(
      draw(PrimitiveMesh::Box, {-70, 1.7f, 80}, {20, 20, 1}, Color::white(), false));
  f.world.meshes.push_back(
      draw(PrimitiveMesh::Box, {7, 1.7f, 10}, {2, 2, 1}, Color::white(), false));
  const PixelImage img = render(f);
  EXPECT_COLOR(img.average(630, 350, 650, 370), Color(1, 0.5f, 0.5f), 0.03f);
  f.world.camera.targetSize = {kWidth, kHeight};
  const Vector3 far = worldToScreen(f.world.camera, {-70, 1.7f, 80});
  EXPECT_COLOR(img.average(int(far.x) - 3, int(far.y) - 3, int(far.x) + 3, int(far.y) + 3),
               f.fog.color, 0.02f);
  const Vector3 nearBox = worldToScreen(f.world.camera, {7, 1.7f, 10});
  EXPECT_COLOR(
      img.average(int(nearBox.x) - 3, int(nearBox.y) - 3, int(nearBox.x) + 3, int(nearBox.y) + 3),
      Color::white(), 0.02f);
}

TEST_F(Screenshot, PointLightsLightWithinTheirRange) {
  FrameDescription f = baseFrame();
  f.sun.intensity = 0;
  f.ambient = {0.1f, 0.1f, 0.1f};
  // A white wall 6 m ahead; a light 1 m before its left part, none on the right.
  f.world.meshes.push_back(draw(PrimitiveMesh::Box, {0, 1.7f, 6}, {12, 6, 0.2f}, Color::white()));
  f.pointLights.push_back({{-2, 1.7f, 5}, Color::white(), 2.0f, 3.0f});
  const PixelImage img = render(f);
  f.world.camera.targetSize = {kWidth, kHeight};
  auto at = [&](Vector3 world) {
    const Vector3 p = worldToScreen(f.world.camera, world);
    return img.average(int(p.x) - 2, int(p.y) - 2, int(p.x) + 2, int(p.y) + 2);
  };
  EXPECT_GT(at({-2, 1.7f, 5.9f}).r, 0.8f);  // right in front of the light
  // Beyond its range: ambient only, of which an upright face gets 80 %.
  EXPECT_COLOR(at({3, 1.7f, 5.9f}), Color(0.08f, 0.08f, 0.08f), 0.01f);
}

TEST_F(Screenshot, WeaponCameraDrawsOverTheWorld) {
  FrameDescription f = baseFrame();
  f.world.meshes.push_back(
      draw(PrimitiveMesh::Box, {0, 1.7f, 1.0f}, {0.5f, 0.5f, 0.1f}, Color::blue(), false));
  // Farther than the world's box, yet drawn over it: depth is cleared between.
  f.hasOverlay = true;
  f.overlay.camera = f.world.camera;
  f.overlay.camera.fieldOfView = 40;
  f.overlay.camera.nearClip = 0.01f;
  f.overlay.meshes.push_back(
      draw(PrimitiveMesh::Box, {0, 1.7f, 3.0f}, {0.3f, 0.3f, 0.3f}, Color::green(), false));
  const PixelImage img = render(f);
  EXPECT_COLOR(img.average(630, 350, 650, 370), Color::green(), 0.02f);
  // The world box spans 484..796 px; the weapon box covers only its middle.
  EXPECT_COLOR(img.average(500, 350, 520, 370), Color::blue(), 0.02f);
}

TEST_F(Screenshot, ParticlesAndTracers) {
  FrameDescription f = baseFrame();
  f.world.billboards.push_back({{0, 1.7f, 4}, 0.6f, Color::red()});
  LineStrip tracer;
  tracer.points = {{-6, 0.7f, 6}, {6, 0.7f, 6}};
  tracer.startWidth = tracer.endWidth = 0.15f;
  tracer.startColor = tracer.endColor = Color::yellow();
  f.world.lines.push_back(tracer);
  const PixelImage img = render(f);
  EXPECT_COLOR(img.average(636, 356, 644, 364), Color::red(), 0.03f);
  // The puff is round: its bounding square's corner shows the sky.
  EXPECT_COLOR(img.pixel(640 - 44, 360 - 44), kSky, 0.02f);
  f.world.camera.targetSize = {kWidth, kHeight};
  const int lineY = static_cast<int>(worldToScreen(f.world.camera, {0, 0.7f, 6}).y);
  EXPECT_COLOR(img.average(200, lineY - 2, 1000, lineY + 2), Color::yellow(), 0.03f);
  EXPECT_COLOR(img.average(200, lineY - 40, 1000, lineY - 30), kSky, 0.02f);
}

TEST_F(Screenshot, TextAndFillsWhereLaidOut) {
  FrameDescription f = baseFrame();
  UiDrawCommand text;
  text.text = "KESTREL 1234";
  text.fontSize = 48;
  text.position = {100, 560};
  text.size = {500, 80};
  text.color = Color::black();
  f.ui.push_back(text);
  UiDrawCommand bar;  // a quarter-full horizontal bar
  bar.position = {100, 100};
  bar.size = {400, 40};
  bar.color = Color::yellow();
  bar.fill = UiFill::Horizontal;
  bar.fillAmount = 0.25f;
  f.ui.push_back(bar);
  const PixelImage img = render(f);

  // Ink in the text's rectangle, none to its right.
  auto inkShare = [&](int x0, int y0, int x1, int y1) {
    int dark = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) dark += img.pixel(x, y).b < 0.3f ? 1 : 0;
    return static_cast<float>(dark) / static_cast<float>((x1 - x0) * (y1 - y0));
  };
  const float width = renderer_->font().measureWidth(text.text, 48);
  EXPECT_GT(inkShare(100, 580, 100 + static_cast<int>(width), 640), 0.1f);
  EXPECT_LT(inkShare(100, 580, 100 + static_cast<int>(width), 640), 0.6f);
  EXPECT_EQ(inkShare(120 + static_cast<int>(width), 560, 1200, 640), 0.0f);
  EXPECT_EQ(inkShare(100, 460, 600, 550), 0.0f);

  EXPECT_COLOR(img.average(105, 105, 195, 135), Color::yellow(), 0.01f);
  EXPECT_COLOR(img.average(205, 105, 495, 135), kSky, 0.01f);
}

// Each fill shows half of a 100 px square; which half depends on its origin
// and direction. Region (x0, y0) is a 40 px square inside the half that must
// be filled, relative to the square; the other half must show the sky.
TEST_F(Screenshot, FillOriginsAndDirections) {
  struct Case {
    const char* name;
    UiFill fill;
    int origin;
    bool clockwise;
    int filledX, filledY, emptyX, emptyY;
  };
  const Case cases[] = {
      {"horizontal from the left", UiFill::Horizontal, 0, true, 5, 30, 55, 30},
      {"horizontal from the right", UiFill::Horizontal, 1, true, 55, 30, 5, 30},
      {"vertical from the bottom", UiFill::Vertical, 0, true, 30, 5, 30, 55},
      {"vertical from the top", UiFill::Vertical, 1, true, 30, 55, 30, 5},
      {"radial from the top, clockwise", UiFill::Radial360, 2, true, 55, 30, 5, 30},
      {"radial from the top, counter-clockwise", UiFill::Radial360, 2, false, 5, 30, 55, 30},
      {"radial from the bottom, clockwise", UiFill::Radial360, 0, true, 5, 30, 55, 30},
      {"radial from the right, clockwise", UiFill::Radial360, 1, true, 30, 5, 30, 55},
      {"radial from the left, clockwise", UiFill::Radial360, 3, true, 30, 55, 30, 5},
  };
  FrameDescription f = baseFrame();
  for (size_t i = 0; i < std::size(cases); ++i) {
    UiDrawCommand q;
    q.position = {20.0f + 120.0f * static_cast<float>(i), 300};
    q.size = {100, 100};
    q.color = Color::yellow();
    q.fill = cases[i].fill;
    q.fillOrigin = cases[i].origin;
    q.fillClockwise = cases[i].clockwise;
    q.fillAmount = 0.5f;
    f.ui.push_back(q);
  }
  const PixelImage img = render(f);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const int x = 20 + 120 * static_cast<int>(i), y = 300;
    EXPECT_COLOR(img.average(x + c.filledX, y + c.filledY, x + c.filledX + 40, y + c.filledY + 40),
                 Color::yellow(), 0.01f);
    EXPECT_COLOR(img.average(x + c.emptyX, y + c.emptyY, x + c.emptyX + 40, y + c.emptyY + 40),
                 kSky, 0.01f);
  }
}

TEST_F(Screenshot, SpritesInOrderAndRotated) {
  FrameDescription f = baseFrame();
  const uint8_t checker[] = {255, 0,   0, 255, 0,   0,   255, 255,   // top row: red, blue
                             0,   255, 0, 255, 255, 255, 255, 255};  // bottom: green, white
  const TextureHandle tex = renderer_->createTexture(2, 2, checker);
  ASSERT_TRUE(tex);
  UiDrawCommand sprite;
  sprite.position = {100, 100};
  sprite.size = {200, 200};
  sprite.texture = tex;
  f.ui.push_back(sprite);
  UiDrawCommand cover;  // later items draw over earlier ones
  cover.position = {250, 250};
  cover.size = {100, 100};
  cover.color = Color::black();
  f.ui.push_back(cover);
  UiDrawCommand turned;  // a 400x20 bar turned upright about its centre
  turned.position = {600, 390};
  turned.size = {400, 20};
  turned.rotation = 90;
  turned.color = Color::red();
  f.ui.push_back(turned);
  const PixelImage img = render(f);
  // PixelImage rows run top to bottom; the screen's y goes up.
  EXPECT_COLOR(img.pixel(110, 290), Color::red(), 0.05f);
  EXPECT_COLOR(img.pixel(110, 110), Color::green(), 0.05f);
  EXPECT_COLOR(img.pixel(290, 110), Color::white(), 0.05f);
  EXPECT_COLOR(img.pixel(290, 290), Color::black(), 0.01f);
  EXPECT_COLOR(img.average(795, 220, 805, 580), Color::red(), 0.01f);
  EXPECT_COLOR(img.average(620, 395, 760, 405), kSky, 0.01f);
  renderer_->destroyTexture(tex);
  EXPECT_EQ(renderer_->textureSize(tex), WindowSize{});
}

TEST_F(Screenshot, MinimapThroughARenderTarget) {
  const TextureHandle map = renderer_->createRenderTarget(128, 128);
  ASSERT_TRUE(map);
  FrameDescription f = baseFrame();
  f.fog = {true, Color::red(), 0.0f, 1.0f};  // the world's fog would swallow the map
  TexturePass top;
  top.target = map;
  top.scene.fog = false;
  top.clearColor = Color::black();
  top.scene.camera.position = {50, 40, 50};
  top.scene.camera.rotation = Quaternion::euler(90, 0, 0);  // straight down, +z up the map
  top.scene.camera.orthographic = true;
  top.scene.camera.orthographicSize = 10;
  top.scene.meshes.push_back(
      draw(PrimitiveMesh::Box, {50, 0, 55}, {4, 1, 4}, Color::yellow(), false));
  f.texturePasses.push_back(top);
  UiDrawCommand icon;
  icon.position = {1000, 400};
  icon.size = {256, 256};
  icon.texture = map;
  f.ui.push_back(icon);
  const PixelImage img = render(f);
  // The box sits 5 m north of the map's centre: a quarter of the way up.
  const PixelImage mapImg = renderer_->readRenderTarget(map);
  ASSERT_EQ(mapImg.width, 128);
  EXPECT_COLOR(mapImg.average(60, 92, 68, 100), Color::yellow(), 0.01f);
  EXPECT_COLOR(mapImg.average(60, 28, 68, 36), Color::black(), 0.01f);
  EXPECT_COLOR(img.average(1120, 584, 1136, 600), Color::yellow(), 0.01f);
  EXPECT_COLOR(img.average(1120, 456, 1136, 472), Color::black(), 0.01f);
  renderer_->destroyTexture(map);
}

TEST_F(Screenshot, BlurredBackdropKeepsTheFrozenFrame) {
  const TextureHandle backdrop = renderer_->createRenderTarget(kWidth, kHeight);
  ASSERT_TRUE(backdrop);
  FrameDescription f = baseFrame();
  f.skyColor = Color::black();
  // White on the left half of the screen, black on the right.
  f.world.meshes.push_back(
      draw(PrimitiveMesh::Box, {-50, 1.7f, 10}, {100, 100, 1}, Color::white(), false));
  f.captureBackdrop = backdrop;
  f.backdropBlurRadius = 24;
  UiDrawCommand full;
  full.size = {kWidth, kHeight};
  full.texture = backdrop;
  f.ui.push_back(full);
  const PixelImage first = render(f);

  // A later frame that only shows the backdrop sees the same frozen picture.
  FrameDescription later;
  later.skyColor = Color::red();
  later.ui.push_back(full);
  const PixelImage img = render(later);
  for (const PixelImage* shot : {&first, &img}) {
    EXPECT_COLOR(shot->average(100, 300, 200, 400), Color::white(), 0.02f);
    EXPECT_COLOR(shot->average(1080, 300, 1180, 400), Color::black(), 0.02f);
    // Soft edge: a gradient across the middle instead of a step.
    const float atEdge = shot->average(638, 350, 642, 370).r;
    EXPECT_GT(atEdge, 0.3f);
    EXPECT_LT(atEdge, 0.7f);
    EXPECT_GT(shot->average(626, 350, 630, 370).r, atEdge + 0.05f);
    EXPECT_LT(shot->average(650, 350, 654, 370).r, atEdge - 0.05f);
  }
  renderer_->destroyTexture(backdrop);
}

TEST_F(Screenshot, ManyBoxesAreOneDrawCallAndOffscreenOnesAreCulled) {
  FrameDescription f = baseFrame();
  for (int i = 0; i < 1000; ++i) {
    const Vector3 p{static_cast<float>(i % 40) - 20, 0.5f, 5.0f + static_cast<float>(i / 40)};
    f.world.meshes.push_back(draw(PrimitiveMesh::Box, p, {0.5f, 0.5f, 0.5f}, Color::white()));
  }
  // Its centre is far outside the view, its right end reaches into it.
  f.world.meshes.push_back(
      draw(PrimitiveMesh::Box, {-40, 1.7f, 10}, {70, 1, 1}, Color::red(), false));
  const PixelImage img = render(f);
  const RenderStats& stats = renderer_->stats();
  EXPECT_EQ(stats.meshInstances + stats.culled, 1001);
  EXPECT_GT(stats.culled, 100);
  EXPECT_EQ(stats.drawCalls, 1);
  f.world.camera.targetSize = {kWidth, kHeight};
  const Vector3 wallEnd = worldToScreen(f.world.camera, {-7, 1.7f, 9.5f});
  const int x = static_cast<int>(wallEnd.x), y = static_cast<int>(wallEnd.y);
  EXPECT_COLOR(img.average(x - 3, y - 3, x + 3, y + 3), Color::red(), 0.02f);
}

TEST_F(Screenshot, ScreenshotPngMatchesTheBackBuffer) {
  FrameDescription f = baseFrame();
  UiDrawCommand corner;  // top-left of the screen
  corner.position = {0, kHeight - 100};
  corner.size = {100, 100};
  corner.color = Color::red();
  f.ui.push_back(corner);
  renderer_->render(f);
  // A folder of its own: the same case also runs at once in the Xvfb pass.
  const test_support::TempDir dir;
  const auto path = dir / "shot.png";
  std::string error;
  ASSERT_TRUE(renderer_->saveScreenshot(path.string(), error)) << error;
  EXPECT_FALSE(renderer_->saveScreenshot("/nonexistent/dir/shot.png", error));
  EXPECT_NE(error.find("/nonexistent/dir/shot.png"), std::string::npos) << error;
  window_->swapBuffers();

  int w = 0, h = 0, n = 0;
  unsigned char* png = stbi_load(path.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  auto at = [&](int x, int yFromTop) { return png + (static_cast<size_t>(yFromTop) * w + x) * 4; };
  EXPECT_EQ(at(10, 10)[0], 255);  // the file's first rows are the screen's top
  EXPECT_EQ(at(10, 10)[1], 0);
  EXPECT_EQ(at(10, kHeight - 10)[0], static_cast<int>(std::lround(kSky.r * 255)));
  EXPECT_EQ(at(10, kHeight - 10)[3], 255);
  stbi_image_free(png);
}

TEST_F(Screenshot, ResizeAndFullscreen) {
  window_->setSize(640, 480);
  EXPECT_EQ(window_->drawableSize(), (WindowSize{640, 480}));
  FrameDescription f = baseFrame();
  UiDrawCommand right;  // the right half of the new size
  right.position = {320, 0};
  right.size = {320, 480};
  right.color = Color::green();
  f.ui.push_back(right);
  const PixelImage img = render(f);
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 480);
  EXPECT_COLOR(img.average(330, 10, 630, 470), Color::green(), 0.01f);
  EXPECT_COLOR(img.average(10, 400, 310, 470), kSky, 0.01f);
  window_->setFullscreen(true);
  EXPECT_TRUE(window_->fullscreen());
  window_->toggleFullscreen();
  EXPECT_FALSE(window_->fullscreen());
  window_->setSize(kWidth, kHeight);
  EXPECT_EQ(window_->drawableSize(), (WindowSize{kWidth, kHeight}));
}

// Opening a window where none can be shown is an error that says what to do.
TEST(WindowOpen, NoDisplayIsAClearError) {
  std::string error;
  WindowSettings s;
  s.videoDriver = "dummy";  // SDL's driver without GL
  EXPECT_EQ(Window::open(s, error), nullptr);
  EXPECT_NE(error.find("headless"), std::string::npos) << error;
  error.clear();
  s.videoDriver.clear();
  s.width = 0;
  EXPECT_EQ(Window::open(s, error), nullptr);
  EXPECT_NE(error.find("0x720"), std::string::npos) << error;

  // With nothing named and no display, SDL would quietly pick an invisible
  // driver; the window refuses instead.
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) return;
  const char* saved = std::getenv("SDL_VIDEODRIVER");
  const std::string savedValue = saved ? saved : "";
  unsetenv("SDL_VIDEODRIVER");
  error.clear();
  s.width = 1280;
  EXPECT_EQ(Window::open(s, error), nullptr);
  EXPECT_NE(error.find("no display"), std::string::npos) << error;
  EXPECT_NE(error.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << error;
  if (saved) setenv("SDL_VIDEODRIVER", savedValue.c_str(), 1);
}

}  // namespace
}  // namespace engine
