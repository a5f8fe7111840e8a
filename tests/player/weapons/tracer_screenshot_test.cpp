// The shooting range in a window (SDL's offscreen driver): a burst of the
// assault rifle at the berm, its tracers streaking from the muzzle as the
// player sees it. With KESTREL_KEEP_SHOTS set to a folder, the picture is kept.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/game_types.h"
#include "combat/weapon_effects.h"
#include "engine/render/camera.h"
#include "engine/render/streaks.h"
#include "engine/scene/scene_manager.h"
#include "player/body/input_control.h"
#include "player/body/smooth_mouse_look.h"
#include "player/weapons/ironsights.h"
#include "player/weapons/player_weapons.h"
#include "player/weapons/weapon_behavior.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"
#include "tests/support/offscreen_shot.h"

namespace kestrel {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
using engine::Vector3;
using test_support::OffscreenShot;

// Two cameras are involved: one draws the world with the streak, the other the gun. The test
// checks that the streak's start and the muzzle meet on screen although each is seen through its
// own camera, then looks for the streak's light in the picture itself.
TEST(TracerPicture, ABurstAtTheBermStreaksFromTheMuzzleOnScreen) {
  Profile::reset();
  GameConfiguration::setStringGameKeyValue("isManualShoot", "YES");
  registerGameTypes();
  engine::Runtime rt;
  std::string error;
  if (!OffscreenShot::openWindow(rt, error)) GTEST_SKIP() << "no GL context: " << error;
  auto& scenes = rt.system<engine::SceneManager>();
  scenes.setBuildList({"scenes/shooting_range.json"});
  // The load returns an error text, and an empty one means success.
  ASSERT_EQ(scenes.loadSceneNow(0), "");
  engine::GameObject* body = rt.find("Player/FPSPlayer");
  ASSERT_NE(body, nullptr);
  body->transform().setPosition({-2, 1, 13});
  while (rt.time().timeSinceLevelLoad() < 3.0f) rt.step(kFrame);

  PlayerWeapons* arsenal = PlayerWeapons::current(rt);
  ASSERT_NE(arsenal, nullptr);
  arsenal->giveAllWeaponsAndAmmo();
  arsenal->startSelectWeapon(5);
  // Two seconds for the change of weapon to finish before the current one is read.
  for (int i = 0; i < 120; ++i) rt.step(kFrame);
  WeaponBehavior* rifle = arsenal->CurrentWeaponBehaviorComponent.get();
  ASSERT_NE(rifle, nullptr);
  // Guards the slot number above: if the arsenal's order changes, the test stops here and does not
  // measure another gun.
  ASSERT_EQ(rifle->gameObject().name(), "AssaultRifle");
  ASSERT_GT(rifle->tracerEvery, 1) << "an automatic shows every few shots";

  engine::Camera* eye = engine::Camera::main(rt);
  engine::Camera* gunEye = arsenal->IronsightsComponent->WeapCameraObj.get();
  ASSERT_NE(gunEye, nullptr);
  auto* look = rt.find("Player/CameraRig")->getComponent<SmoothMouseLook>();
  // The target lies straight ahead of where the body was placed, 8.25 m further along z. Yaw is
  // taken from +z and pitch from the height over the distance, as the look expects them in
  // degrees.
  const Vector3 d = Vector3{-2, 1.8f, 21.25f} - eye->transform().position();
  look->rotationX = std::atan2(d.x, d.z) * engine::math::kRadToDeg;
  look->rotationY = std::asin(d.y / d.magnitude()) * engine::math::kRadToDeg;
  for (int i = 0; i < 30; ++i) rt.step(kFrame);

  engine::StreakRenderer* streaks = WeaponEffects::current(rt)->playerTracerStreaks.get();
  ASSERT_NE(streaks, nullptr) << "the world effects carry the player's streaks";
  InputControl* input = body->getComponent<InputControl>();
  input->fireHold = true;
  // Into the burst, then on to the frame a new streak leaves the muzzle.
  for (int i = 0; i < 20; ++i) rt.step(kFrame);
  // The count is read with the burst already running, so the next increase marks a streak launched
  // in the very frame the loop stops at.
  const int before = streaks->launches();
  // Bounded at 30 frames, so a gun that sends no streak fails the check below and does not hang
  // the test.
  for (int i = 0; i < 30 && streaks->launches() == before; ++i) rt.step(kFrame);
  ASSERT_GT(streaks->launches(), before);

  // Where the streak starts is where the weapon camera shows the muzzle.
  Vector3 tail, head;
  float fade = 0;
  // Live streaks are numbered from 0 without gaps as far as this search goes, and the last index
  // that answers is taken as the newest. Index 0 is not tried by the loop, which is why the result
  // is asked for again and asserted.
  int newest = 0;
  while (streaks->liveSegment(newest + 1, tail, head, fade)) ++newest;
  ASSERT_TRUE(streaks->liveSegment(newest, tail, head, fade));
  // Viewport coordinates are fractions of the picture, so points seen by cameras with different
  // fields of view can be compared directly.
  const Vector3 muzzle = gunEye->worldToViewportPoint(rifle->muzzleFlash->transform().position());
  const Vector3 start = eye->worldToViewportPoint(rifle->tracerStart());
  EXPECT_NEAR(start.x, muzzle.x, 1e-3f);
  EXPECT_NEAR(start.y, muzzle.y, 1e-3f);
  // The z of a viewport point is its distance in front of the camera; anything nearer than the
  // near plane would not be drawn.
  EXPECT_GT(start.z, eye->nearClipPlane) << "in front of the world camera, not clipped away";
  EXPECT_GT(muzzle.x, 0.5f) << "the gun is held on the right";
  EXPECT_LT(muzzle.y, 0.5f);

  // A short frame, so that the streak is drawn on its way.
  OffscreenShot shot;
  shot.take(rt, 0.004f);
  input->fireHold = false;
  if (const char* keep = std::getenv("KESTREL_KEEP_SHOTS"); keep && *keep)
    std::filesystem::copy_file(shot.file(), std::filesystem::path(keep) / "player_tracer.png",
                               std::filesystem::copy_options::overwrite_existing);
  // The segment is read again after the picture, as the frame just run has moved the streak.
  ASSERT_TRUE(streaks->liveSegment(newest, tail, head, fade));
  const Vector3 mid = eye->worldToScreenPoint((tail + head) * 0.5f);
  ASSERT_GT(mid.z, 0);
  const int mx = static_cast<int>(mid.x), my = static_cast<int>(mid.y);
  // The margin of 30 pixels keeps the samples below, up to 25 away, inside the picture.
  ASSERT_TRUE(mx > 30 && mx < OffscreenShot::kWidth - 30 && my > 30 &&
              my < OffscreenShot::kHeight - 30);
  // Takes the brightest of 5 x 5 pixels, because a thin streak can miss the exact pixel after
  // rounding.
  float brightest = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      brightest = std::max(brightest, shot.at(mx + dx, my + dy).sum());
  // The background 25 pixels away is the reference, so a bright berm alone can't pass for a
  // streak.
  const float beside = shot.at(mx, my + 25).sum();
  EXPECT_GT(brightest, beside + 0.4f) << "a glowing streak over the berm";
  EXPECT_GT(brightest, 2.2f);
}

}  // namespace
}  // namespace kestrel
