// The shooting range in a window (SDL's offscreen driver): the view aimed
// down the pistol's sights at a steel plate, and the mark the shot left on it.

#include <gtest/gtest.h>

#include <cmath>

#include "app/game_types.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_manager.h"
#include "player/body/input_control.h"
#include "player/body/smooth_mouse_look.h"
#include "player/weapons/player_weapons.h"
#include "player/weapons/weapon_behavior.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"
#include "tests/support/offscreen_shot.h"

namespace kestrel {
namespace {

// The fixed frame time makes the frame counts below stand for known lengths: 60 frames are one
// second.
constexpr float kFrame = 1.0f / 60.0f;

TEST(AimedView, TheWeaponInTheSightsAndAMarkOnTheWall) {
  Profile::reset();
  // Set after the profile reset, which would otherwise come last, and before the scene is loaded.
  GameConfiguration::setStringGameKeyValue("isManualShoot", "YES");
  registerGameTypes();
  engine::Runtime rt;
  std::string error;
  // A machine that cannot open the window skips the test instead of failing it.
  if (!test_support::OffscreenShot::openWindow(rt, error))
    GTEST_SKIP() << "no GL context: " << error;
  auto& scenes = rt.system<engine::SceneManager>();
  scenes.setBuildList({"scenes/shooting_range.json"});
  ASSERT_EQ(scenes.loadSceneNow(0), "");

  // Walk up to the steel plate (centre -7, 1.25, 18; facing the player).
  engine::GameObject* body = rt.find("Player/FPSPlayer");
  ASSERT_NE(body, nullptr);
  body->transform().setPosition({-7, 1, 13});
  while (rt.time().timeSinceLevelLoad() < 3.0f) rt.step(kFrame);

  engine::Camera* eye = engine::Camera::main(rt);
  ASSERT_NE(eye, nullptr);
  SmoothMouseLook* look = rt.find("Player/CameraRig")->getComponent<SmoothMouseLook>();
  // A point 0.4 m to the side of the plate's centre and 0.25 m above it, just in front of its
  // middle plane.
  const engine::Vector3 aimPoint{-6.6f, 1.5f, 17.95f};
  const engine::Vector3 d = aimPoint - eye->transform().position();
  // Yaw is measured from +z towards +x, hence `atan2(x, z)`. Pitch is the arcsine of the height
  // over the full distance, positive upwards.
  look->rotationX = std::atan2(d.x, d.z) * engine::math::kRadToDeg;
  look->rotationY = std::asin(d.y / d.magnitude()) * engine::math::kRadToDeg;

  InputControl* input = body->getComponent<InputControl>();
  input->zoomHold = true;
  // One second with the sights held up, so the view is no longer moving into the aim when the shot
  // is fired.
  for (int i = 0; i < 60; ++i) rt.step(kFrame);
  WeaponBehavior* pistol = PlayerWeapons::current(rt)->CurrentWeaponBehaviorComponent.get();
  ASSERT_NE(pistol, nullptr);
  const int before = pistol->shotsFired();
  input->fireHold = true;
  rt.step(kFrame);
  // The trigger is down for one frame only, which is why exactly one more shot is expected.
  input->fireHold = false;
  for (int i = 0; i < 20; ++i) rt.step(kFrame);
  EXPECT_EQ(pistol->shotsFired(), before + 1);

  // Cast from the eye as it stands after the shot, to find where on the screen the mark should
  // appear.
  const auto hit =
      engine::Physics(rt).raycast(eye->transform().position(), eye->transform().forward(), 50);
  ASSERT_TRUE(hit);
  ASSERT_EQ(hit->gameObject->name(), "Steel Plate");
  const engine::Vector3 mark = eye->worldToScreenPoint(hit->point);

  ASSERT_GT(mark.z, 0) << "the hit is in front of the camera";

  test_support::OffscreenShot shot;
  shot.take(rt, kFrame);
  const int mx = static_cast<int>(mark.x), my = static_cast<int>(mark.y);
  // Bare plate for comparison, well to the left of the mark. Screen y grows upwards here, as the
  // sky sample at 700 shows, so this point lies below it.
  const test_support::Rgb plate = shot.at(mx - 190, my - 40);
  EXPECT_GT(plate.b, plate.r + 0.05f) << "the blue-grey plate round the mark";
  // Points on four sides of the centre must all be darker than the plate, so a mark shifted to one
  // side fails.
  for (auto [dx, dy] : {std::pair{30, 0}, {-30, 0}, {0, 30}, {0, -30}}) {
    const test_support::Rgb m = shot.at(mx + dx, my + dy);
    EXPECT_LT(m.sum(), plate.sum() - 0.4f)
        << "the bullet mark where the shot hit, at " << dx << "," << dy;
  }
  const test_support::Rgb gun = shot.at(820, 60);
  EXPECT_LT(gun.sum(), 1.0f) << "the dark pistol low in the aimed view";
  EXPECT_GE(gun.b, gun.r) << "gunmetal, not the sandy ground";
  EXPECT_GT(shot.at(640, 700).b, shot.at(640, 700).r + 0.1f) << "sky at the top";
}

}  // namespace
}  // namespace kestrel
