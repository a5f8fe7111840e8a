// The character looks side by side (SDL's offscreen driver): a terrorist, a
// framework character and a hostage, and the player's hands in the view.
// Each kind reads by its own colours: torso, head and legs apart from one
// another and from the other kinds.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_file.h"
#include "tests/support/offscreen_shot.h"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Straight-line distance between two colours. Grey 0.5 against grey 0.6 gives the root of 3 *
// 0.01, about 0.17, so the limits below are small but visible steps.
float distance(test_support::Rgb a, test_support::Rgb b) {
  return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                   (a.b - b.b) * (a.b - b.b));
}

TEST(CharacterLook, EachKindReadsByItsOwnColoursAndTheHandsShowInTheView) {
  // Has to come before the scene is built, or type names such as MeshRenderer in the text are
  // unknown.
  registerRenderTypes();
  Runtime rt;
  std::string error;
  // Without a window there is nothing to judge, so the test is skipped rather than failed.
  if (!test_support::OffscreenShot::openWindow(rt, error)) GTEST_SKIP() << error;
  auto scene = rt.makeScene("Line-up", 0);
  // The figures stand 1.2 apart on z = 0 and are turned by about 180 degrees, which faces them
  // towards the eye at z = -3.4.
  const BuildResult built = buildSceneFromText(*scene, R"({"objects": [
    {"name": "Settings", "components": [{"type": "RenderSettings", "fields": {
      "skyColor": "#7fa8d8", "fog": true, "fogColor": "#b4c8dc", "fogStartDistance": 30, "fogEndDistance": 90}}]},
    {"name": "Sun", "rotation": [45, -35, 0], "components": [{"type": "Light", "fields": {"intensity": 1.1}}]},
    {"name": "Eye", "tag": "MainCamera", "position": [0, 1.3, -3.4], "rotation": [3, 0, 0],
     "components": [{"type": "Camera"}],
     "children": [{"template": "templates/characters/player_hands.json"}]},
    {"name": "Ground", "position": [0, -0.5, 0], "components": [
      {"type": "MeshRenderer", "fields": {"mesh": "Box", "size": [30, 1, 30], "material": "grass"}}]},
    {"template": "templates/characters/terrorist_body.json", "position": [-1.2, 0, 0], "rotation": [0, 200, 0]},
    {"template": "templates/characters/framework_character_body.json", "position": [0, 0, 0], "rotation": [0, 180, 0]},
    {"template": "templates/characters/hostage_body.json", "position": [1.2, 0, 0], "rotation": [0, 160, 0]}
  ]})",
                                               "lineup.json");
  ASSERT_TRUE(built.ok) << built.error;
  rt.replaceActiveScene(std::move(scene));
  for (int i = 0; i < 3; ++i) rt.step(kFrame);

  const CameraView eye = Camera::main(rt)->view();
  test_support::OffscreenShot shot;
  shot.take(rt, kFrame);
  // Finds the pixel of a point on the plane z = 0, where the figures stand, so the samples follow
  // the camera if it is moved.
  auto at = [&](float x, float y) {
    const Vector3 p = worldToScreen(eye, {x, y, 0});
    return shot.at(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  struct Kind {
    const char* name;
    float x;
  };
  const Kind kinds[] = {{"terrorist", -1.2f}, {"framework character", 0.0f}, {"hostage", 1.2f}};
  test_support::Rgb torsos[3];
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(kinds[k].name);
    const float x = kinds[k].x;
    torsos[k] = at(x, 1.35f);
    // The legs are sampled 0.1 off the middle line, so as not to look between them.
    const test_support::Rgb head = at(x, 1.8f), legs = at(x + 0.1f, 0.6f);
    EXPECT_GT(distance(head, torsos[k]), 0.12f) << "head or headgear apart from the torso";
    // The legs may match the torso or the head, but not both. The sum can't be less than the
    // distance from head to torso, so this asks for only slightly more than the check above.
    EXPECT_GT(distance(legs, torsos[k]) + distance(head, legs), 0.15f) << "a figure, not a block";
  }
  EXPECT_GT(distance(torsos[0], torsos[1]), 0.1f) << "terrorist and framework character";
  EXPECT_GT(distance(torsos[0], torsos[2]), 0.3f) << "terrorist and hostage";
  EXPECT_GT(distance(torsos[1], torsos[2]), 0.3f) << "framework character and hostage";
  EXPECT_GT(torsos[2].sum(), torsos[0].sum() + 0.5f) << "the hostage's white shirt stands out";
  // The gloved hands low in the view, darker than the grass round them.
  float darkest = 3.0f;
  // A grid of every fourth pixel over the middle of the bottom strip; y counts up from the lower
  // edge. One dark sample is enough.
  for (int y = 0; y < 200; y += 4)
    for (int x = 300; x < 1000; x += 4) darkest = std::min(darkest, shot.at(x, y).sum());
  // White sums to 3, so this is under 0.12 a channel on average.
  EXPECT_LT(darkest, 0.35f);
}

}  // namespace
}  // namespace engine
