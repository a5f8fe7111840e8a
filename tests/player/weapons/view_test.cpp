/*
 * Checks how the view and the gun model follow the player's state: field of view, sights sounds,
 * recoil, pivot, sway and landing dip. Most tests share a rig with a world camera, a weapon camera
 * and the sights; they set the host's inputs directly, run frames and read the eased values. Since
 * nearly all of these values ease toward a target, the length of each run is part of the check.
 * The last test builds the real weapon set from its template and fires it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/game_types.h"
#include "engine/core/data_path.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_file.h"
#include "tests/player/weapons/weapon_rig.h"

namespace kestrel {
namespace {

using testing::WeaponRig;

// The rig with a main camera, a weapon camera and the view-model.
struct ViewRig : WeaponRig {
  Ironsights* iron = nullptr;
  WeaponBehavior* gun = nullptr;
  engine::Camera* mainCamera = nullptr;
  engine::Camera* weaponCamera = nullptr;
  // All links between inventory, sights and cameras are made before the weapons begin, and the
  // second run at the end lets the eased values come to rest, so the tests start from a still
  // view.
  ViewRig() {
    addHands();
    gun = &addGun("Rifle");
    mainCamera = &camera->addComponent<engine::Camera>();
    mainCamera->fieldOfView = 75;
    engine::GameObject& wc = rt.activeScene().createObject("Weapon Camera", &camera->transform());
    weaponCamera = &wc.addComponent<engine::Camera>();
    iron = &player->addComponent<Ironsights>();
    iron->mainCamera = mainCamera;
    iron->WeapCameraObj = weaponCamera;
    iron->sightsUpSnd = testing::testClip("sights_up");
    iron->sightsDownSnd = testing::testClip("sights_down");
    inventory->IronsightsComponent = iron;
    begin(1);
    settle();
    run(1.0f);
  }
  float fov() const { return mainCamera->fieldOfView; }
};

TEST(AimView, TheFieldOfViewEasesTo55QuicklyAndBackTo75MoreSlowly) {
  ViewRig rig;
  EXPECT_NEAR(rig.fov(), 75, 0.01f);
  rig.host().zoomed = true;
  rig.run(0.05f);
  // After 0.05 s the view must still be on its way from 75 to 55.
  EXPECT_GT(rig.fov(), 60) << "eased, not jumped";
  rig.run(0.25f);
  EXPECT_NEAR(rig.fov(), 55, 1.0f) << "smoothing time 0.09";
  rig.run(0.5f);
  EXPECT_NEAR(rig.fov(), 55, 0.05f);
  // The weapon camera ends 20 degrees below the main camera's 55.
  EXPECT_NEAR(rig.weaponCamera->fieldOfView, 35, 0.1f);

  rig.host().zoomed = false;
  rig.run(0.3f);
  // Going in, 0.3 s was enough to come within a degree; going out, the same time must leave more
  // than 2 degrees to go.
  EXPECT_LT(rig.fov(), 73) << "smoothing time 0.18 is slower";
  rig.run(1.0f);
  EXPECT_NEAR(rig.fov(), 75, 0.1f);
}

TEST(AimView, SprintingForwardWidensTheViewAndSidewaysDoesNot) {
  struct Case {
    float inputX, inputY, fov;
  } cases[] = {{0, 1, 85}, {1, 0, 75}};
  // Both cases hold the same sprint flag and differ only in direction, so the 10 extra degrees
  // come from forward input alone.
  for (const Case& c : cases) {
    ViewRig rig;
    rig.host().moving = rig.host().sprintActive = true;
    rig.host().inputX = c.inputX;
    rig.host().inputY = c.inputY;
    rig.run(1.5f);
    EXPECT_NEAR(rig.fov(), c.fov, 0.2f);
  }
}

TEST(AimView, TheWeaponCameraFieldOfViewStaysPositive) {
  ViewRig rig;
  // The difference is larger than the aimed view: plain subtraction would give 55 - 120 = -65,
  // which no camera can use.
  rig.iron->weaponCamFovDiff = 120;
  rig.host().zoomed = true;
  rig.run(1.0f);
  EXPECT_GT(rig.weaponCamera->fieldOfView, 0);
  EXPECT_TRUE(std::isfinite(rig.weaponCamera->fieldOfView));
}

TEST(AimView, AimingScalesTheLookAndPlaysEachSightsSoundOnce) {
  ViewRig rig;
  rig.host().sensitivity = 2;
  rig.host().zoomed = true;
  rig.run(0.5f);
  EXPECT_TRUE(rig.iron->aimedPose());
  // A sensitivity of 2 drops to 0.6 while aimed, a factor of 0.3, and returns to the full 2
  // afterwards.
  EXPECT_NEAR(rig.host().sensitivityAmt, 0.6f, 1e-6f);
  rig.host().zoomed = false;
  rig.run(0.5f);
  EXPECT_NEAR(rig.host().sensitivityAmt, 2.0f, 1e-6f);
  EXPECT_EQ(rig.played("sights_up"), 1);
  EXPECT_EQ(rig.played("sights_down"), 1);
}

TEST(AimView, AMeleeWeaponPlaysNoSightsSounds) {
  ViewRig rig;
  // A swing delay above zero is what makes the gun count as melee. It is set after the set-up, so
  // the sights have to look at it when they move.
  rig.gun->meleeSwingDelay = 0.2f;
  rig.host().zoomed = true;
  rig.run(0.5f);
  rig.host().zoomed = false;
  rig.run(0.5f);
  EXPECT_EQ(rig.played("sights_up") + rig.played("sights_down"), 0);
}

TEST(AimView, TheModelSitsBackAfterAShotThenEasesForward) {
  ViewRig rig;
  rig.host().fireHold = true;
  rig.step();
  rig.host().fireHold = false;
  // The shot goes off in the first frame; the second lets the sights pick up the new target.
  rig.step();
  EXPECT_FLOAT_EQ(rig.iron->zPosRecNext, -0.025f);
  rig.run(0.15f);
  // By now the target is back at zero, while the eased position still lags behind it.
  EXPECT_FLOAT_EQ(rig.iron->zPosRecNext, 0.0f);
  EXPECT_LT(rig.iron->zPosRec, 0.0f);
  rig.run(1.5f);
  EXPECT_NEAR(rig.iron->zPosRec, 0.0f, 1e-3f);
  const engine::Vector3 p = rig.gun->transform().localPosition();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST(AimView, DuringTheLastRoundStageTheWeaponStaysAtTheHip) {
  ViewRig rig;
  // The stage is set by hand from the current time, without a real reload. The first look comes at
  // 0.5 s, inside its 1.2 s, the second at 1.5 s.
  rig.gun->state.lastReload = true;
  rig.gun->state.reloadLastStartTime = rig.rt.time().time();
  rig.host().zoomed = true;
  rig.run(0.5f);
  EXPECT_FALSE(rig.iron->aimedPose());
  rig.run(1.0f);  // the 1.2 s stage is over
  EXPECT_TRUE(rig.iron->aimedPose());
}

TEST(AimView, TheWeaponPitchesAboutItsPivotByTheAnimatedOffsetAndComesBack) {
  ViewRig rig;
  engine::GameObject& pivotAt = rig.rt.activeScene().createObject("Pivot");
  pivotAt.transform().setPosition({0, 1.6f, 0.3f});
  auto& animated = rig.rt.activeScene().createObject("Weapon Pivot").addComponent<WeaponPivot>();
  rig.iron->pivot = &pivotAt;
  rig.iron->WeaponPivotComponent = &animated;
  // The holder turns by each change of the eased angle, so it settles on the
  // target either way and never keeps turning while the target holds.
  for (float offset : {2.0f, -1.0f, 0.0f}) {
    SCOPED_TRACE(offset);
    animated.animOffsetTarg = {offset, 0, 0};
    rig.run(0.5f);
    // Euler angles may read as 354 where -6 is meant; the difference from 0 brings them back to a
    // signed angle.
    const float settled = engine::math::deltaAngle(0, rig.weapons->transform().eulerAngles().x);
    // Six degrees for each unit of offset: 2 gives 12 and -1 gives -6.
    EXPECT_NEAR(settled, 6 * offset, 0.05f);
    // A second half second with the target unchanged shows that the holder has stopped turning.
    rig.run(0.5f);
    EXPECT_NEAR(engine::math::deltaAngle(0, rig.weapons->transform().eulerAngles().x), settled,
                1e-3f);
  }
}

// Going from 358 to 2 degrees is a turn of +4, yet plain subtraction gives -356 and would throw
// the gun to the wrong side. The second pass does the same from 2 to 358.
TEST(GunSwayLag, TurningThroughNorthLagsTheShortWayRound) {
  for (float step : {4.0f, -4.0f}) {
    ViewRig rig;
    engine::GameObject& look = rig.rt.activeScene().createObject("Look");
    engine::GameObject& holder = rig.rt.activeScene().createObject("Holder");
    GunSway& sway = holder.addComponent<GunSway>();
    sway.cameraHolder = &look;
    look.transform().setRotation(engine::Quaternion::euler(0, step > 0 ? 358 : 2, 0));
    // The sway settles at the starting angle first, so the lag measured after one frame comes from
    // the small turn alone.
    rig.run(1.0f);
    look.transform().setRotation(engine::Quaternion::euler(0, step > 0 ? 2 : 358, 0));
    rig.step();
    // A small turn to the right lags to the left, and the other way round.
    EXPECT_TRUE(std::isfinite(rig.iron->side));
    if (step > 0)
      EXPECT_LT(rig.iron->side, 0);
    else
      EXPECT_GT(rig.iron->side, 0);
    const engine::Vector3 e = holder.transform().eulerAngles();
    EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z));
  }
}

TEST(CameraMotion, AKickEasesBackToNeutral) {
  ViewRig rig;
  rig.host().fireHold = true;
  rig.step();
  rig.host().fireHold = false;
  // Negative pitch is up here, and the signed difference keeps a small upward kick from reading as
  // nearly 360.
  const float kicked = engine::math::deltaAngle(0, rig.camera->transform().localEulerAngles().x);
  EXPECT_LT(kicked, -0.5f) << "the view kicks up";
  rig.run(2.0f);
  EXPECT_NEAR(engine::math::deltaAngle(0, rig.camera->transform().localEulerAngles().x), 0, 0.05f);
}

TEST(CameraMotion, ALandingDipsTheWeaponForItsTimeAndLessWhileAiming) {
  float deepest[2] = {0, 0};
  for (int aiming = 0; aiming < 2; ++aiming) {
    ViewRig rig;
    rig.host().zoomed = aiming == 1;
    rig.host().grounded = false;
    rig.host().jumping = true;
    // Long enough in the air for the touch-down to count as a landing.
    rig.run(0.6f);
    rig.host().grounded = true;
    rig.host().jumping = false;
    const float landed = rig.rt.time().time();
    // Follows the dip to just before its 0.35 s are over and keeps the lowest value, as the depth
    // changes from frame to frame.
    while (rig.rt.time().time() < landed + 0.34f) {
      rig.step();
      deepest[aiming] = std::min(deepest[aiming], rig.iron->jumpAmt);
    }
    rig.run(0.1f);
    EXPECT_EQ(rig.iron->jumpAmt, 0.0f) << "over after 0.35 s";
  }
  EXPECT_LT(deepest[0], -0.01f);
  // Aiming leaves a third of the dip seen at the hip.
  EXPECT_NEAR(deepest[1], deepest[0] / 3, 1e-3f);
}

TEST(Arsenal, TheWeaponSetBuildsFromItsTemplatesAndFires) {
  // Needed before the template is built, which names its components by type.
  registerGameTypes();
  engine::Runtime rt;
  engine::GameObject& cam = rt.activeScene().createObject("Main Camera");
  cam.setTag("MainCamera");
  cam.addComponent<engine::Camera>().fieldOfView = 75;
  engine::BuildResult r = engine::instantiateTemplate(
      rt.activeScene(), engine::dataPath("templates/weapons/arsenal.json"), &cam.transform());
  ASSERT_TRUE(r.ok) << r.error;
  PlayerWeapons* inv = r.root->getComponent<PlayerWeapons>();
  ASSERT_NE(inv, nullptr);
  while (rt.time().timeSinceLevelLoad() < 3.5f) rt.step(1.0f / 60);
  ASSERT_EQ(inv->weaponOrder.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    ASSERT_NE(inv->weaponAt(i), nullptr) << i;
    // Each weapon's own number must match its place in the order, since weapons are chosen by that
    // index.
    EXPECT_EQ(inv->weaponAt(i)->weaponNumber, i);
  }
  EXPECT_EQ(inv->currentWeapon, 1);
  EXPECT_EQ(inv->grenadeWeapon, 8);
  EXPECT_EQ(inv->weaponAt(3)->projectileCount, 8);
  EXPECT_TRUE(inv->weaponAt(3)->reloadsRoundByRound());
  EXPECT_EQ(inv->weaponAt(7)->zoomFOV, 20);
  WeaponBehavior* pistol = inv->CurrentWeaponBehaviorComponent.get();
  ASSERT_NE(pistol, nullptr);
  EXPECT_TRUE(pistol->fireSnd != nullptr);
  // Held for one frame only, so a single shot and a single round are expected.
  inv->host.fireHold = true;
  rt.step(1.0f / 60);
  EXPECT_EQ(pistol->shotsFired(), 1);
  EXPECT_EQ(pistol->bulletsLeft, 11);
}

}  // namespace
}  // namespace kestrel
