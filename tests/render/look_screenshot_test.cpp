// The look of the world, offscreen and by region: sun shadows, surface
// patterns, the sky dome and an explosion from its data file. Each case sets
// the feature against the same frame without it, so what is measured is the
// feature and not the colours of the day.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/scene/scene_file.h"
#include "tests/support/offscreen_shot.h"

namespace engine {
namespace {

// Pixel coordinates in the LookScreenshot cases are written for this size, so (640, 360) is the
// centre of the view. With a different size those literals would sample other places.
constexpr int kWidth = 1280, kHeight = 720;
constexpr RenderFeatures kPlain{false, false, false, false};

// The weights add up to 1, so a grey of value v has luminance v, and the thresholds in the tests
// are on the same 0 to 1 scale as the colours.
float luminance(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

// Spread of the brightness over a square of pixels around (x, y).
float brightnessSpread(const PixelImage& img, int x, int y, int half) {
  // This is a standard deviation from running sums: the root of the mean square less the squared
  // mean. If half the pixels are 0.4 and half 0.6, the mean is 0.5 and the mean square 0.26, so
  // the spread is sqrt(0.26 - 0.25) = 0.1.
  double sum = 0, sumSq = 0;
  int n = 0;
  // The upper bounds are exclusive: half = 60 around (640, 360) reads columns 580 to 699 and rows
  // 300 to 419, or 14400 pixels. half must be above 0, or n stays 0 and the mean is not a number.
  for (int j = y - half; j < y + half; ++j) {
    for (int i = x - half; i < x + half; ++i) {
      const float l = luminance(img.pixel(i, j));
      sum += l;
      sumSq += l * l;
      ++n;
    }
  }
  const double mean = sum / n;
  // On an even patch rounding can push the difference just below zero, and the square root of that
  // would be NaN, which fails any comparison.
  return static_cast<float>(std::sqrt(std::max(0.0, sumSq / n - mean * mean)));
}

// Shares one window and one renderer between the cases of the suite. A case changes only its own
// FrameDescription and compares the images that render() returns.
class LookScreenshot : public ::testing::Test {
 protected:
  // Runs once, before the first case. A failure is only stored here, and SetUp() then reports it
  // for each case.
  static void SetUpTestSuite() {
    std::string error;
    WindowSettings s;
    s.vsync = false;
    s.width = kWidth;
    s.height = kHeight;
    // A driver named in the environment wins. When the variable is unset or empty the offscreen
    // driver is asked for, so no display is needed.
    const char* env = std::getenv("SDL_VIDEODRIVER");
    if (!env || !*env) s.videoDriver = "offscreen";
    // release() hands ownership to the raw static pointer, and TearDownTestSuite() deletes it.
    window_ = Window::open(s, error).release();
    if (!window_) {
      skipReason_ = "no GL context can be made here: " + error;
      return;
    }
    renderer_ = Renderer::create(*window_, error).release();
    if (!renderer_) rendererError_ = error;
  }
  static void TearDownTestSuite() {
    // The renderer was created on the window, so it goes first. Either pointer may still be null
    // after a failed set-up, and deleting null does nothing.
    delete renderer_;
    delete window_;
    renderer_ = nullptr;
    window_ = nullptr;
  }
  void SetUp() override {
    // A machine without a GL context skips the case, but a renderer that fails on a working window
    // is a real failure. Either way the test body does not run.
    if (!window_) GTEST_SKIP() << skipReason_;
    ASSERT_NE(renderer_, nullptr) << rendererError_;
  }

  // The target size matches the window, so points from worldToScreen() can be used directly as
  // pixel positions in the image that render() returns.
  static CameraView camera(Vector3 at, Quaternion rotation) {
    CameraView c;
    c.position = at;
    c.rotation = rotation;
    c.fieldOfView = 60;
    c.targetSize = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
    return c;
  }

  // The pixels are read before the swap, because the contents of a back buffer are undefined once
  // it has been swapped.
  PixelImage render(const FrameDescription& f) {
    renderer_->render(f);
    PixelImage img = renderer_->readPixels();
    window_->swapBuffers();
    return img;
  }

  // Static because googletest makes a new fixture object for each case, while the window and
  // renderer have to outlive them all.
  static Window* window_;
  static Renderer* renderer_;
  static std::string skipReason_, rendererError_;
};
Window* LookScreenshot::window_ = nullptr;
Renderer* LookScreenshot::renderer_ = nullptr;
std::string LookScreenshot::skipReason_, LookScreenshot::rendererError_;

// The box primitive is one unit wide on each axis, so the scale in the matrix is the size in
// metres. The secondary colour is set for flat boxes too, so a case can change the pattern later
// without touching it.
MeshDraw box(Vector3 at, Vector3 size, Color color, SurfacePattern pattern = SurfacePattern::Flat) {
  MeshDraw d{PrimitiveMesh::Box, Matrix4::trs(at, Quaternion::identity(), size), color, true};
  d.pattern = pattern;
  d.secondary = Color{0.75f, 0.72f, 0.66f};
  return d;
}

TEST_F(LookScreenshot, ALitBoxCastsItsShadowOnTheGroundBesideIt) {
  FrameDescription f;
  // The light falls at 45 degrees, so the box, 1 m tall with its right side at x = 0.5, shades the
  // ground from x = 0.5 to x = 1.5.
  f.sun.direction = {1, -1, 0};  // from the left, down to the right
  f.world.camera = camera({0, 3, 0}, Quaternion::euler(20, 0, 0));
  f.world.meshes = {box({0, -0.5f, 10}, {40, 1, 40}, {0.6f, 0.6f, 0.55f}),
                    box({0, 0.5f, 8}, {1, 1, 1}, {0.5f, 0.4f, 0.3f})};
  // x = 1.25 is inside that shadow: going back towards the sun, the ray meets the box's side at a
  // height of 0.75 m. x = -1.25 mirrors it on the open side, at the same distance from the camera.
  // The ground's top is at y = 0, since its box is 1 m thick around -0.5.
  const Vector3 shadowSide = worldToScreen(f.world.camera, {1.25f, 0, 8});
  const Vector3 sunSide = worldToScreen(f.world.camera, {-1.25f, 0, 8});
  auto patch = [](const PixelImage& img, Vector3 p) {
    const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    return luminance(img.average(x - 4, y - 3, x + 4, y + 3));
  };
  const PixelImage lit = render(f);
  // A ratio rather than a fixed difference, so the check does not hang on how bright the ground is
  // overall.
  EXPECT_LT(patch(lit, shadowSide), patch(lit, sunSide) * 0.8f)
      << "the ground in the box's shadow is darker than the lit ground on the other side";
  // Occlusion goes off together with the shadows, so neither is left to tell the two patches
  // apart.
  f.features.shadows = f.features.occlusion = false;
  const PixelImage unshadowed = render(f);
  EXPECT_NEAR(patch(unshadowed, shadowSide), patch(unshadowed, sunSide), 0.02f)
      << "without shadows both sides are lit alike";
}

TEST_F(LookScreenshot, APatternVariesWithinAWallAndFadesToItsMeanFarAway) {
  struct Case {
    SurfacePattern pattern;
    float nearSpread;  // at least, 3 m away
  };
  const Case cases[] = {{SurfacePattern::Brick, 0.04f},
                        {SurfacePattern::Concrete, 0.01f},
                        {SurfacePattern::WoodPlanks, 0.03f},
                        {SurfacePattern::CorrugatedMetal, 0.03f},
                        {SurfacePattern::Camouflage, 0.04f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pattern));
    FrameDescription f;
    // The light travels towards +z, as the camera looks, and so falls on the side of the wall that
    // is seen.
    f.sun.direction = {0.3f, -0.5f, 1};
    f.world.camera = camera({0, 1.5f, 0}, Quaternion::identity());
    // The wall's face is 2.9 m away, where 360 pixels cover 2.9 * tan 30 = 1.67 m. The sampled
    // square of 120 pixels is therefore about 0.56 m of wall, and the 6 m wall fills it
    // completely.
    f.world.meshes = {box({0, 1.5f, 3}, {6, 6, 0.2f}, {0.58f, 0.3f, 0.22f}, c.pattern)};
    const PixelImage patterned = render(f);
    EXPECT_GT(brightnessSpread(patterned, 640, 360, 60), c.nearSpread);
    // The same wall is drawn flat in two ways, first by its own pattern and then by the feature
    // switch. The pattern is put back before the switch is tried, or the last check would pass
    // whatever the switch did.
    f.world.meshes[0].pattern = SurfacePattern::Flat;
    // 0.004 is about one step of an 8 bit channel (1/255), so only rounding is let through.
    EXPECT_LT(brightnessSpread(render(f), 640, 360, 60), 0.004f) << "a flat wall is even";
    f.world.meshes[0].pattern = c.pattern;
    f.features.surfaces = false;
    EXPECT_LT(brightnessSpread(render(f), 640, 360, 60), 0.004f) << "patterns turned off";
  }
  // 200 m away a brick wall's courses are finer than a pixel: they fade rather than shimmer.
  FrameDescription far;
  // At 200 m half the view's height is 200 * tan 30 = 115 m, so a pixel covers about 0.32 m. The
  // sampled square of 60 pixels is about 19 m across and stays inside the 80 by 40 m wall.
  far.world.camera = camera({0, 20, 0}, Quaternion::identity());
  far.world.meshes = {
      box({0, 20, 200}, {80, 40, 0.2f}, {0.58f, 0.3f, 0.22f}, SurfacePattern::Brick)};
  EXPECT_LT(brightnessSpread(render(far), 640, 360, 30), 0.03f);
}

TEST_F(LookScreenshot, TheSkyRunsFromTheHazeAtTheHorizonToTheZenithWithTheSunInIt) {
  FrameDescription f;
  f.skyColor = {0.25f, 0.45f, 0.8f};
  f.fog = {true, {0.75f, 0.8f, 0.85f}, 30, 90};
  // The direction is the way the light travels, so a sun ahead on +z and 20 degrees up has both
  // parts negative.
  f.sun.direction = {0, -std::sin(20 * math::kDegToRad), -std::cos(20 * math::kDegToRad)};
  // Looking back, away from the sun, then towards it.
  f.world.camera = camera({0, 1.7f, 0}, Quaternion::euler(0, 180, 0));
  const PixelImage sky = render(f);
  // Rows count from the bottom and a level camera puts the horizon at 360. Rows 362 to 368 are
  // thus under one degree above it, and rows 700 to 716 about 29 degrees up.
  const Color horizon = sky.average(600, 362, 680, 368), high = sky.average(600, 700, 680, 716);
  EXPECT_GT(luminance(horizon), luminance(high) + 0.08f) << "pale haze low, deeper blue high";
  EXPECT_NEAR(horizon.r, f.fog.color.r, 0.08f) << "the haze is the fog's colour";
  // Blue less red should grow with height: the sky colour has 0.8 - 0.25 = 0.55 of it, the haze
  // only 0.85 - 0.75 = 0.1.
  EXPECT_GT(high.b - high.r, horizon.b - horizon.r + 0.1f);
  f.world.camera.rotation = Quaternion::identity();
  const PixelImage sunward = render(f);
  // 20 degrees up in a 60 degree view: y = 360 + 360 tan 20 / tan 30.
  const int sunY =
      360 + static_cast<int>(360 * std::tan(20 * math::kDegToRad) / std::tan(30 * math::kDegToRad));
  // sunY comes to 360 + 226 = 586. The second patch lies in the same rows, 400 pixels to the left,
  // so the change of colour with height cannot account for the difference.
  EXPECT_GT(luminance(sunward.average(636, sunY - 3, 644, sunY + 3)),
            luminance(sunward.average(236, sunY - 3, 244, sunY + 3)) + 0.3f)
      << "the sun's disc";
  f.features.skyDome = false;
  const PixelImage flat = render(f);
  EXPECT_NEAR(luminance(flat.average(600, 362, 680, 368)),
              luminance(flat.average(600, 700, 680, 716)), 0.01f)
      << "without the dome the sky is one colour";
}

TEST_F(LookScreenshot, ADuskSkyIsOrangeAtTheHorizonAndDeepBlueOverhead) {
  FrameDescription f;
  f.skyColor = {0.08f, 0.12f, 0.35f};
  // Chosen far from the fog in blue, 0.2 against 0.8, so the check on horizon.b below fails if the
  // fog's colour rims the dome instead.
  f.skyHorizon = Color{0.95f, 0.5f, 0.2f};
  f.fog = {true, {0.7f, 0.75f, 0.8f}, 30, 90};  // the horizon colour, not the fog's, rims the dome
  f.sun.direction = {0, -std::sin(5 * math::kDegToRad), -std::cos(5 * math::kDegToRad)};
  f.world.camera = camera({0, 1.7f, 0}, Quaternion::euler(0, 180, 0));  // back to the low sun
  const PixelImage sky = render(f);
  const Color horizon = sky.average(600, 362, 680, 368);
  // A negative pitch looks up. The middle rows of this frame are about 85 degrees above the
  // horizon, far higher than the top edge of a level view.
  f.world.camera.rotation = Quaternion::euler(-85, 180, 0);  // straight up
  const Color high = render(f).average(600, 330, 680, 390);
  EXPECT_NEAR(horizon.r, f.skyHorizon->r, 0.1f);
  EXPECT_NEAR(horizon.b, f.skyHorizon->b, 0.1f);
  EXPECT_GT(horizon.r - horizon.b, 0.5f) << "orange low";
  EXPECT_GT(high.b - high.r, 0.1f) << "blue high";
  EXPECT_LT(luminance(high), luminance(horizon)) << "deeper overhead";
}

// The explosion from its data file, set off the way the game does (every
// child bursts its emission rate), seen from 8 m.
TEST(ExplosionScreenshot, AFireballAtItsPeakThenSmokeRisingAfterASecond) {
  // Comes before the scene is built, because the scene text names its components by type.
  registerRenderTypes();
  Runtime rt;
  std::string error;
  if (!test_support::OffscreenShot::openWindow(rt, error)) GTEST_SKIP() << error;
  auto scene = rt.makeScene("Blast", 0);
  const BuildResult built = buildSceneFromText(*scene, R"({"objects": [
    {"name": "Settings", "components": [{"type": "RenderSettings", "fields": {
      "skyColor": "#8fb8e0", "fog": true, "fogColor": "#a8c0d8"}}]},
    {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light"}]},
    {"name": "Eye", "tag": "MainCamera", "position": [0, 1.7, -8],
     "components": [{"type": "Camera"}]},
    {"name": "Ground", "position": [0, -0.5, 0], "components": [
      {"type": "MeshRenderer", "fields": {"mesh": "Box", "size": [60, 1, 60], "material": "sand"}}]},
    {"template": "templates/effects/explosion.json", "id": "blast", "position": [0, 1, 0]}
  ]})",
                                               "blast.json");
  ASSERT_TRUE(built.ok) << built.error;
  rt.replaceActiveScene(std::move(scene));
  constexpr float kFrame = 1.0f / 60.0f;
  rt.step(kFrame);
  // The scene text gives no object this name, so it has to come from the template file.
  GameObject* blast = rt.find("Explosion");
  ASSERT_NE(blast, nullptr);
  // A rate of 40 becomes 40 particles at once, and a rate of 12.5 rounds to 13. Children without a
  // particle system are passed over.
  for (Transform* child : blast->transform().children())
    if (auto* ps = child->gameObject().getComponent<ParticleSystem>())
      ps->emit(static_cast<int>(std::lround(ps->emissionRate)));
  // Nine frames are 0.15 s, early enough for the fire to outshine the smoke.
  for (int i = 0; i < 9; ++i) rt.step(kFrame);

  // The view is kept by value and used again for the smoke, since the camera does not move in
  // between.
  const CameraView eye = Camera::main(rt)->view();
  const Vector3 centre = worldToScreen(eye, {0, 1.3f, 0});
  const int cx = static_cast<int>(centre.x), cy = static_cast<int>(centre.y);
  const FrameDescription& frame = rt.system<RenderSystem>().lastFrame();
  ASSERT_FALSE(frame.pointLights.empty()) << "the blast's flash lights the scene";
  // The scene text itself has no point light, so the one found here comes from the explosion.
  EXPECT_GT(frame.pointLights.back().intensity, 1.0f);
  {
    test_support::OffscreenShot peak;
    peak.take(rt, kFrame);
    const test_support::Rgb fire = peak.at(cx, cy);
    EXPECT_GT(fire.r, 0.8f) << "a bright fireball";
    EXPECT_GT(fire.r, fire.b + 0.35f) << "orange, not the grey of smoke";
  }
  while (rt.time().timeSinceLevelLoad() < 1.3f) rt.step(kFrame);
  EXPECT_TRUE(rt.system<RenderSystem>().lastFrame().pointLights.empty()) << "the flash is over";
  test_support::OffscreenShot later;
  later.take(rt, kFrame);
  // The plume has risen above the blast: grey, darker than the sky beside it.
  const Vector3 plume = worldToScreen(eye, {0, 3.2f, 0});
  // Same height and depth as the plume but 9 m to the side, away from the smoke.
  const Vector3 clearSky = worldToScreen(eye, {9, 3.2f, 0});
  const test_support::Rgb smoke = later.at(static_cast<int>(plume.x), static_cast<int>(plume.y));
  const test_support::Rgb sky =
      later.at(static_cast<int>(clearSky.x), static_cast<int>(clearSky.y));
  EXPECT_LT(smoke.sum(), sky.sum() - 0.3f) << "smoke against the sky";
  // The absolute value bounds both sides: leftover fire would be too red, and bare sky too blue.
  // Even the fog colour #a8c0d8 has 0.19 more blue than red.
  EXPECT_LT(std::fabs(smoke.r - smoke.b), 0.12f) << "grey, no fire left";
}

}  // namespace
}  // namespace engine
