// Bullet marks as the player sees them (SDL's offscreen driver): a mark in
// the middle of a wall lies on it, and a shot just below the wall's top edge
// leaves none, so nothing hangs out against the sky.

#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_file.h"
#include "app/game_types.h"
#include "combat/weapon_effects.h"
#include "tests/support/offscreen_shot.h"

namespace kestrel {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Places one mark and has one refused, then reads single pixels from a rendered frame. World
// points go through the camera's own view, so the samples follow the wall if the camera is moved.
TEST(MarkScreenshot, AMarkLiesOnTheWallAndNoneHangsOverItsEdge) {
  registerGameTypes();
  engine::Runtime rt;
  std::string error;
  // A machine without a GL context skips the test and does not fail it.
  if (!test_support::OffscreenShot::openWindow(rt, error))
    GTEST_SKIP() << "no GL context: " << error;
  auto scene = rt.makeScene("Marks", 0);
  // The wall is 2 m high around y = 1 and 0.2 m thick around z = 2, so its top edge is at y = 2
  // and the face towards the camera at z = 1.9. The points below rely on these numbers.
  const engine::BuildResult built = engine::buildSceneFromText(*scene, R"({"objects": [
    {"name": "Settings", "components": [{"type": "RenderSettings", "fields": {"skyColor": "#6f9fe0"}}]},
    {"name": "Sun", "rotation": [40, 20, 0], "components": [{"type": "Light"}]},
    {"name": "Eye", "tag": "MainCamera", "position": [0, 1.6, -1.5], "components": [{"type": "Camera"}]},
    {"name": "Wall", "tag": "Stone", "position": [0, 1, 2], "components": [
      {"type": "MeshRenderer", "fields": {"mesh": "Box", "size": [3, 2, 0.2], "material": "plaster_white"}},
      {"type": "BoxCollider", "fields": {"size": [3, 2, 0.2]}}]},
    {"template": "templates/effects/world_effects.json", "name": "World Effects"}
  ]})",
                                                               "marks.json");
  ASSERT_TRUE(built.ok) << built.error;
  rt.replaceActiveScene(std::move(scene));
  // One step lets the new scene come alive before its effects are looked up and rays are cast at
  // the wall.
  rt.step(kFrame);
  WeaponEffects* fx = rt.find("World Effects")->getComponent<WeaponEffects>();
  ASSERT_NE(fx, nullptr);

  engine::Physics physics(rt);
  const auto middle = physics.raycast({-0.4f, 1.2f, 0}, {0, 0, 1}, 5);
  const auto nearTop = physics.raycast({0.5f, 1.97f, 0}, {0, 0, 1}, 5);  // 3 cm below the edge
  ASSERT_TRUE(middle && nearTop);
  EXPECT_NE(fx->bulletMarks(*middle, false), nullptr);
  EXPECT_EQ(fx->bulletMarks(*nearTop, false), nullptr) << "it would hang over the top edge";
  for (int i = 0; i < 3; ++i) rt.step(kFrame);

  const engine::CameraView eye = engine::Camera::main(rt)->view();
  // Gives whole pixels by cutting off the fraction, so samples are kept a little away from edges.
  auto screen = [&eye](engine::Vector3 world) {
    const engine::Vector3 p = engine::worldToScreen(eye, world);
    return std::pair{static_cast<int>(p.x), static_cast<int>(p.y)};
  };
  test_support::OffscreenShot shot;
  shot.take(rt, kFrame);
  const auto [mx, my] = screen(middle->point);
  // Bare wall at the same x but lower down, so the mark is compared with the same material on the
  // same face.
  const auto [wx, wy] = screen({-0.4f, 0.6f, 1.9f});
  EXPECT_LT(shot.at(mx, my).sum(), shot.at(wx, wy).sum() - 0.8f)
      << "the dark mark on the pale wall";
  const auto [ex, ey] = screen(nearTop->point);
  EXPECT_GT(shot.at(ex, ey - 3).sum(), 1.5f) << "pale wall where the refused mark would be";
  // This point is 4 cm above the top edge. The sky colour has far more blue than red (e0 against
  // 6f), while a pale wall or a dark mark would have the two close together, so the gap between
  // channels tells sky from both.
  const auto [sx, sy] = screen({0.5f, 2.04f, 1.9f});
  const test_support::Rgb above = shot.at(sx, sy);
  EXPECT_GT(above.b, above.r + 0.15f) << "sky just above the edge, no mark hanging there";
}

}  // namespace
}  // namespace kestrel
