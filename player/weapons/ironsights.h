#pragma once
// The view-model and the view's motion: Ironsights places the first-person
// weapon model (hip and aimed poses, stance offsets, idle sway, push-back
// after a shot) and sets the fields of view and the look sensitivity;
// GunSway lags the weapon holder behind the look; WeaponPivot eases the
// weapon's pivot back to neutral within its angle limits; CamAndWeapAnims
// carries the four vectors the camera's bob clips animate.

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "player/body/weapon_in_hand.h"

namespace engine {
class Animator;
class Camera;
}  // namespace engine

namespace kestrel {

class PlayerWeapons;
class WeaponBehavior;
class WeaponPivot;
struct WeaponHost;

// Written by the camera's bob clips (through the animator pose) or by code.
class CamAndWeapAnims : public engine::Component {
  KESTREL_COMPONENT(CamAndWeapAnims)

 public:
  engine::Vector3 camPosAnim, camAngleAnim, weapPosAnim, weapAngleAnim;
  // The camera's own moves (jump, landing, switch, reload, swing): its angles
  // go to the weapons' camera angles; its offset moves the camera on its rig.
  // Both are zero once the move has played out.
  engine::Vector3 cameraAnglesAnim, cameraPosAnim;
  static void reflect(engine::TypeBuilder& t);

 protected:
  void lateUpdate() override;
};

class Ironsights : public engine::Component {
  KESTREL_COMPONENT(Ironsights)

 public:
  // References; found at start when not set.
  engine::Ref<engine::Camera> mainCamera;
  engine::Ref<engine::Camera> WeapCameraObj;
  engine::Ref<CamAndWeapAnims> CamAndWeapAnimsComponent;
  engine::Ref<engine::Animator> CamAndWeapAnimator;
  engine::Ref<WeaponPivot> WeaponPivotComponent;
  engine::Ref<engine::GameObject> gun;    // the current weapon model (set by the inventory)
  engine::Ref<engine::GameObject> pivot;  // rotation point of the weapon
  engine::Ref<engine::AudioSource> aSource;

  float defaultFov = 75, sprintFov = 85, weaponCamFovDiff = 20;  // degrees
  float nextFov = 75, newFov = 75;
  float FovSmoothSpeed = 0.15f;  // s
  ZoomType zoomMode = ZoomType::both;
  float zoomSensitivity = 0.5f;
  engine::AudioClipPtr sightsUpSnd, sightsDownSnd;
  bool zoomSfxState = true;
  bool reloading = false;
  engine::Vector3 nextPos, newPos, tempGunPos;
  float zPosRecNext = 0, zPosRec = 0;
  float yDampSpeed = 0, yDampSpeedAmt = 0, zDampSpeed = 0;
  engine::Vector2 walkPositionBob{1, 1}, sprintPositionBob{1, 1}, crouchPositionBob{1, 1},
      pronePositionBob{1, 1}, zoomPositionBob{1, 1};
  engine::Vector3 walkAngleBob{1, 1, 1}, sprintAngleBob{1, 1, 1}, crouchAngleBob{1, 1, 1},
      proneAngleBob{1, 1, 1}, zoomAngleBob{1, 1, 1};
  float walkBobSpeed = 1, sprintBobSpeed = 1, crouchBobSpeed = 1, proneBobSpeed = 1,
        zoomBobSpeed = 1, zoomBobSpeedCrouch = 1;
  float swimBobSpeedFactor = 0.6f;
  float swimBobSpeedAmt = 1;
  engine::Vector3 camPositionBobAmt, camAngleBobAmt, weapPositionBobAmt, weapAngleBobAmt;
  float bobSpeed = 0;  // the camera animator's playback speed
  float moveInputAmt = 0, moveInputSpeed = 0;
  float sprintStrafeRoll = 2, walkStrafeRoll = 1;
  float lookRoll = 1, btLookRoll = 1, swimLookRoll = 1;
  float rollReturnSpeed = 4, rollReturnSpeedSwim = 2;
  float idleBobAmt = 1, swimBobAmt = 1;
  float strafeSideAmt = 0;
  float horizontalGunPosAmt = -0.02f, sprintXPositionAmt = 0;
  float gunup = 0.015f, gunRunUp = 1;
  float bobMove = 0, sideMove = 0;
  float switchMove = 0;
  float climbMove = 0;
  float jumpmove = 0, jumpAmt = 0;
  float idleX = 0, idleY = 0;
  float side = 0, raise = 0;
  float pivotAmt = 0, rotateAmtNeutral = 0;
  bool dzAiming = false;

  // The camera's rotation: kick and roll return to neutral, bob angles and
  // strafe and look roll are added; the landing dip of the weapon.
  float returnSpeedAmt = 4, rollAmt = 0, lookRollAmt = 0, deltaAmt = 0;
  bool landState = false;
  float landStartTime = -10, landTime = 0.35f, landAmt = 1, landValue = 0, gunDown = 0;

  static void reflect(engine::TypeBuilder& t);

  void playIdleAnim();
  void playWalkingAnim();
  void playSprintingAnim();

  // True while the aimed pose applies (decided every frame).
  bool aimedPose() const { return aimed_; }

 protected:
  void start() override;
  void update() override;
  void lateUpdate() override;

 private:
  PlayerWeapons* inventory() const;
  void landingDip(const WeaponHost& h, float now, float dt);
  void setBobClip(bool idle, bool walking, bool sprinting);

  bool aimed_ = false;
  engine::Vector3 posVelocity_;
  float zRecVelocity_ = 0, fovVelocity_ = 0, pivotVelocity_ = 0;
  float appliedPivot_ = 0;
};

class GunSway : public engine::Component {
  KESTREL_COMPONENT(GunSway)

 public:
  float dampSpeed = 0.001f;
  float swingAmt = 0.035f, swingSpeed = 9;
  float gunBobRoll = 10, gunBobYaw = 16;
  float swayAmount = 1, swayVal = 1, rollSwayAmount = 1;
  float walkBobYawAmount = 1, walkBobRollAmount = 1;
  float sprintBobYawAmount = 1, sprintBobRollAmount = 1;
  float targetRotation = 0, targetRotation2 = 0, targetRotationRoll = 0, targetRotationPitch = 0;
  float localSide = 0, localRaise = 0, localRoll = 0, localPitch = 0, rollSpeed = 0;
  float zAxis1 = 0, zAxis2 = 0, zDamp = 0;
  bool dzAiming = false;
  engine::Ref<engine::GameObject> cameraHolder;  // the look's object (camera parent)

  static void reflect(engine::TypeBuilder& t);

 protected:
  void update() override;

 private:
  float yaw2Velocity_ = 0, pitch2_ = 0, pitch2Velocity_ = 0;
  float rollTarget_ = 0, rollTargetVelocity_ = 0, pitchTarget_ = 0, pitchTargetVelocity_ = 0;
  float zDampVelocity_ = 0;
  float camRoll_ = 0;
  bool primed_ = false;
};

class WeaponPivot : public engine::Component {
  KESTREL_COMPONENT(WeaponPivot)

 public:
  float verticalSpeed = 1, horizontalSpeed = 1, swayAmount = 1;
  float neutralSpeed = 0.2f, animSpeed = 1, maxFreeAimFOV = 15;
  bool swayLeadingFollowCrosshair = true;
  bool noDeadzoneAiming = false, deadzoneLooking = false, deadzoneZooming = false;
  bool swayLeadingMode = false;
  engine::Ref<engine::GameObject> pivot;
  engine::Ref<engine::GameObject> childTransform;  // its first child when not set
  engine::Ref<engine::Animator> animator;
  float x = 0, y = 0, sumX = 0, sumY = 0, rotateAmtNeutral = 0;
  engine::Vector3 animOffsetTarg;

  static void reflect(engine::TypeBuilder& t);

  void playJumpAnim();
  void playLandAnim();

 protected:
  void start() override;
  void update() override;

 private:
  float yawVelocity_ = 0, pitchVelocity_ = 0;
};

}  // namespace kestrel
