// The shooting range in a window (SDL's offscreen driver): what the player's
// own canvas adds to the view. The reticle at the centre and gone while aiming,
// the hit marker after a shot lands on a character, the red flash of a hit taken,
// the casing a shot throws out.
// With KESTREL_KEEP_SHOTS set to a folder, each picture is kept there.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/game_types.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_manager.h"
#include "player/body/fps_player.h"
#include "player/body/input_control.h"
#include "player/body/smooth_mouse_look.h"
#include "player/weapons/player_weapons.h"
#include "player/weapons/shell_ejection.h"
#include "player/weapons/weapon_behavior.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"
#include "tests/support/offscreen_shot.h"

namespace kestrel {
namespace {

// Frame time for each step; with it run(30) is half a second and run(90) one and a half.
constexpr float kFrame = 1.0f / 60.0f;
using test_support::OffscreenShot;
using test_support::Rgb;

class PlayerMarks : public ::testing::Test {
 protected:
  // Both the skip and the failed assertions in here end the test before its body runs, so the
  // bodies can use the body and its components without checking them again. The window has to open
  // before the scene loads, as a machine without a GL context must skip and not fail.
  void SetUp() override {
    Profile::reset();
    GameConfiguration::setStringGameKeyValue("isManualShoot", "YES");
    registerGameTypes();
    std::string error;
    if (!OffscreenShot::openWindow(rt, error)) GTEST_SKIP() << "no GL context: " << error;
    auto& scenes = rt.system<engine::SceneManager>();
    scenes.setBuildList({"scenes/shooting_range.json"});
    ASSERT_EQ(scenes.loadSceneNow(0), "");
    body = rt.find("Player/FPSPlayer");
    ASSERT_NE(body, nullptr);
    // The player is placed before the waiting loop, so the frames up to 3 s after the level load
    // also settle the view at this spot.
    body->transform().setPosition({0, 1, 4});
    while (rt.time().timeSinceLevelLoad() < 3.0f) rt.step(kFrame);
    input = body->getComponent<InputControl>();
    player = body->getComponent<FPSPlayer>();
  }
  // Turns the look by angles, not by moving the mouse. Yaw is measured from +z toward +x, so a
  // point straight ahead gives 0 and one equally far to the right and ahead gives 45. Pitch is
  // positive for a point above the eye. The point must not be the eye itself, as the pitch divides
  // by the distance. The tests run some frames afterwards before they rely on the view.
  void aimAt(engine::Vector3 point) {
    engine::Camera* eye = engine::Camera::main(rt);
    auto* look = rt.find("Player/CameraRig")->getComponent<SmoothMouseLook>();
    const engine::Vector3 d = point - eye->transform().position();
    look->rotationX = std::atan2(d.x, d.z) * engine::math::kRadToDeg;
    look->rotationY = std::asin(d.y / d.magnitude()) * engine::math::kRadToDeg;
  }
  void run(int n) {
    for (int i = 0; i < n; ++i) rt.step(kFrame);
  }
  void take(OffscreenShot& shot, const char* name) {
    shot.take(rt, kFrame);
    // An empty variable counts as unset. The folder has to exist already, because copy_file does
    // not create it and throws when it can't write; a picture of the same name is replaced.
    if (const char* keep = std::getenv("KESTREL_KEEP_SHOTS"); keep && *keep)
      std::filesystem::copy_file(shot.file(), std::filesystem::path(keep) / name,
                                 std::filesystem::copy_options::overwrite_existing);
  }
  // Pixels within `half` of the screen centre that pass `test`.
  static int countNearCentre(const OffscreenShot& shot, int half,
                             const std::function<bool(Rgb)>& test) {
    // The square has 2 * half + 1 pixels a side, so a half of 24 looks at 49 x 49 = 2401 pixels.
    int n = 0;
    for (int dy = -half; dy <= half; ++dy)
      for (int dx = -half; dx <= half; ++dx)
        n += test(shot.at(OffscreenShot::kWidth / 2 + dx, OffscreenShot::kHeight / 2 + dy)) ? 1 : 0;
    return n;
  }
  // All three channels must be high, so a strongly coloured bright pixel does not count as the
  // reticle.
  static bool whiteish(Rgb c) { return c.r > 0.75f && c.g > 0.75f && c.b > 0.75f; }
  // Red must lead both other channels by more than 0.3, not just be high: (0.9, 0.5, 0.5) passes,
  // while white or (1, 0.8, 0.8) fails. The white reticle is therefore never counted as the
  // marker.
  static bool markerRed(Rgb c) { return c.r > 0.5f && c.r > c.g + 0.3f && c.r > c.b + 0.3f; }

  engine::Runtime rt;
  engine::GameObject* body = nullptr;
  InputControl* input = nullptr;
  FPSPlayer* player = nullptr;
};

TEST_F(PlayerMarks, TheReticleSitsAtTheCentreAndGoesWhileAiming) {
  aimAt({0, 1.35f, 10});  // the centre dummy's chest
  run(30);
  OffscreenShot hip;
  take(hip, "crosshair_hip.png");
  EXPECT_GT(countNearCentre(hip, 24, whiteish), 20) << "the white reticle at the centre";
  EXPECT_EQ(countNearCentre(hip, 24, markerRed), 0) << "no hit marker before a hit";

  input->zoomHold = true;
  // One second with the aim held, so the picture shows the finished pose and not the way there.
  run(60);
  OffscreenShot aimed;
  take(aimed, "crosshair_aimed.png");
  // Up to two bright pixels are let through, so a glint in the scene does not fail the test.
  EXPECT_LT(countNearCentre(aimed, 24, whiteish), 3) << "no reticle down the sights";
}

TEST_F(PlayerMarks, AShotOnACharacterShowsTheHitMarker) {
  aimAt({0, 1.35f, 10});
  run(30);
  WeaponBehavior* pistol = PlayerWeapons::current(rt)->CurrentWeaponBehaviorComponent.get();
  ASSERT_NE(pistol, nullptr);
  pistol->shotSpread = 0;  // the marker is under test here, not the spread's draw
  const int before = pistol->shotsFired();
  // The trigger is down for a single frame, and the count checked below proves that exactly one
  // shot came of it.
  input->fireHold = true;
  rt.step(kFrame);
  input->fireHold = false;
  run(2);
  ASSERT_EQ(pistol->shotsFired(), before + 1);
  OffscreenShot shot;
  take(shot, "hit_marker.png");
  EXPECT_GT(countNearCentre(shot, 30, markerRed), 20) << "the red marker over the reticle";
  run(30);
  OffscreenShot later;
  take(later, "hit_marker_gone.png");
  EXPECT_EQ(countNearCentre(later, 30, markerRed), 0) << "gone 0.3 s after the hit";
}

TEST_F(PlayerMarks, AHitTakenFlashesTheScreenRed) {
  aimAt({0, 1.35f, 10});
  run(10);
  OffscreenShot calm;
  take(calm, "pain_before.png");
  player->applyDamage(10);
  rt.step(kFrame);
  OffscreenShot hurt;
  take(hurt, "pain_flash.png");
  // Points far from the centre and from each other show that the flash covers the screen and is
  // not the marker at the reticle.
  for (auto [x, y] : {std::pair{60, 60}, {1220, 660}, {640, 120}}) {
    const Rgb a = calm.at(x, y), b = hurt.at(x, y);
    // Compares how much red leads green before and after, so the scene's own colour cancels out. A
    // grey pixel going from (0.5, 0.5) to (0.6, 0.4) in red and green scores 0.2.
    EXPECT_GT((b.r - b.g) - (a.r - a.g), 0.12f) << "redder at " << x << "," << y;
  }
  run(90);
  OffscreenShot faded;
  take(faded, "pain_faded.png");
  const Rgb a = calm.at(60, 60), c = faded.at(60, 60);
  EXPECT_NEAR(c.r - c.g, a.r - a.g, 0.03f) << "the flash fades out";
}

TEST_F(PlayerMarks, AShotThrowsACasingOutBesideTheGun) {
  aimAt({0, 1.35f, 10});
  run(30);
  input->fireHold = true;
  rt.step(kFrame);
  input->fireHold = false;
  run(4);
  ShellEjection* casing = nullptr;
  // Casings waiting in the pool are inactive, so an active one is one that has been thrown.
  for (ShellEjection* s : rt.findObjectsOfType<ShellEjection>())
    if (s->gameObject().activeInHierarchy()) casing = s;
  ASSERT_NE(casing, nullptr) << "a casing taken from the pool";
  engine::Camera* eye = engine::Camera::main(rt);
  const engine::Vector3 onScreen = eye->worldToScreenPoint(casing->transform().position());
  // A point behind the camera can also project to screen coordinates, so the depth is checked
  // before x and y are used.
  ASSERT_GT(onScreen.z, 0) << "in front of the eye";
  OffscreenShot shot;
  take(shot, "shell_casing.png");
  EXPECT_GT(onScreen.x, OffscreenShot::kWidth / 2) << "on the gun's right side";
  EXPECT_LT(onScreen.y, OffscreenShot::kHeight / 2) << "low, beside the gun";
  // Brass within a few pixels of where the casing is.
  int brass = 0;
  // The 17 x 17 window leaves room for the casing to move between the reading of its position and
  // the picture.
  for (int dy = -8; dy <= 8; ++dy)
    for (int dx = -8; dx <= 8; ++dx) {
      const Rgb c = shot.at(static_cast<int>(onScreen.x) + dx, static_cast<int>(onScreen.y) + dy);
      // Yellowish means that red and green both lead blue: (0.7, 0.55, 0.3) counts, a grey of any
      // brightness does not.
      brass += (c.r > 0.45f && c.r > c.b + 0.2f && c.g > c.b + 0.1f) ? 1 : 0;
    }
  EXPECT_GT(brass, 3) << "the brass casing in the picture";
}

}  // namespace
}  // namespace kestrel
