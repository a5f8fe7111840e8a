#pragma once
// Turns the look deltas of the input record into the view's yaw and pitch
// (on the camera's parent object), with sensitivity, limits, recoil and
// smoothing. Also places the camera at the body's eye height (CameraControl).
#include "controls/look_settings.h"
#include "engine/core/component.h"

namespace kestrel {

class InputControl;
class FPSRigidBodyWalker;

class SmoothMouseLook : public engine::Component {
  KESTREL_COMPONENT(SmoothMouseLook)
 public:
  float sensitivity = 4;
  float sensitivityAmt = 4;
  float minimumX = -360, maximumX = 360;  // yaw limits, degrees
  float minimumY = -85, maximumY = 85;    // pitch limits, degrees
  float smoothSpeed = 0.35f;
  float rotationX = 0, rotationY = 0;  // accumulated yaw and pitch, degrees
  float recoilX = 0, recoilY = 0;
  float inputY = 0;           // pitch including recoil, degrees (up is positive)
  float horizontalDelta = 0;  // yaw change of the last frame, degrees
  engine::Quaternion originalRotation;
  float playerMovedTime = 0;
  bool dzAiming = false;
  bool invertVerticalLook = false;
  bool thirdPerson = false;
  // Look runs only while set. The mission starts it, so the player can look
  // from the first frame; the walker clears it at death.
  bool canMouseLook = true;
  bool OnUI = false;
  float pointerX = 0, pointerY = 0;

  engine::Ref<InputControl> input;

  // sensitivity = stored "Sensitivity" (default 0.5) * 2.5 + 0.5.
  void updateSensitivity();
  void allowAim(bool value) { canMouseLook = value; }
  void setMouseData(engine::Vector2 data);
  // The angle's remainder after division by 360 (sign kept), clamped.
  static float clampAngle(float angle, float min, float max);

  static void reflect(engine::TypeBuilder& t);

 protected:
  void start() override;
  void update() override;

 private:
  controls::Sensitivity touchSensitivity_;
};

// Places the camera rig at the body with the walker's smoothed eye height.
class CameraControl : public engine::Component {
  KESTREL_COMPONENT(CameraControl)
 public:
  float camSmoothSpeed = 0.075f;  // s
  float movingTime = 0;           // the follow snaps for 0.75 s after this
  engine::Ref<FPSRigidBodyWalker> walker;
  engine::Ref<engine::GameObject> rig;  // moved to the eye (the look object)

  // The camera's walk and sprint bobs raise this once per stride; the body's
  // footsteps play it.
  void footstepSfx();

  static void reflect(engine::TypeBuilder& t);

 protected:
  void start() override;
  void lateUpdate() override;

 private:
  engine::Vector3 followPos_, followVel_;
  float smoothTime_ = 0;
  bool placed_ = false;
};

}  // namespace kestrel
