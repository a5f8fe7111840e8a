#include "player/body/smooth_mouse_look.h"

#include <cmath>

#include "controls/look_settings.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigidbody.h"
#include "player/body/footsteps.h"
#include "player/body/fps_rigid_body_walker.h"
#include "player/body/input_control.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {

using engine::Quaternion;
using engine::Vector3;
namespace math = engine::math;

void SmoothMouseLook::reflect(engine::TypeBuilder& t) {
  t.field("sensitivity", &SmoothMouseLook::sensitivity)
      .field("minimumX", &SmoothMouseLook::minimumX)
      .field("maximumX", &SmoothMouseLook::maximumX)
      .field("minimumY", &SmoothMouseLook::minimumY)
      .field("maximumY", &SmoothMouseLook::maximumY)
      .field("smoothSpeed", &SmoothMouseLook::smoothSpeed)
      .field("invertVerticalLook", &SmoothMouseLook::invertVerticalLook)
      .field("canMouseLook", &SmoothMouseLook::canMouseLook)
      .field("input", &SmoothMouseLook::input)
      .operation("updateSensitivity", &SmoothMouseLook::updateSensitivity)
      .operation("allowAim", &SmoothMouseLook::allowAim);
}

void SmoothMouseLook::updateSensitivity() {
  const float stored = Profile::store().getFloat(GameConfiguration::sensitivityKey, 0.5f);
  // A stored value below 0 would invert the look; above 1 is past the slider.
  sensitivity = math::clamp(math::finiteOr(stored, 0.5f), 0.0f, 1.0f) * 2.5f + 0.5f;
}

void SmoothMouseLook::setMouseData(engine::Vector2 data) {
  pointerX = data.x / 10;
  pointerY = data.y / 10;
}

float SmoothMouseLook::clampAngle(float angle, float min, float max) {
  return math::clamp(std::fmod(math::finiteOr(angle, 0), 360.0f), min, max);
}

void SmoothMouseLook::start() {
  if (!input) input = runtime().findObjectOfType<InputControl>();
  if (auto* body = getComponent<engine::Rigidbody>()) body->setFreezeRotation(true);
  // The base orientation is the parent's pitch and yaw (the level's start facing).
  const Quaternion parent =
      transform().parent() ? transform().parent()->rotation() : Quaternion::identity();
  const Vector3 f = parent * Vector3::forward();
  originalRotation = Quaternion::lookRotation(f.sqrMagnitude() > 0 ? f : Vector3::forward());
  // The stored setting applies from the first frame, not only once the
  // pause menu's slider moves.
  updateSensitivity();
  sensitivityAmt = sensitivity;
  // The player's own setting inverts on top of what the scene asks.
  const controls::LookSettings settings = controls::LookSettings::load(Profile::store());
  if (settings.invertY) invertVerticalLook = !invertVerticalLook;
  touchSensitivity_ = settings.of(controls::LookDevice::Touch);
}

namespace {
// The rotation rebuilt from its facing alone, which drops any roll.
Quaternion withoutRoll(Quaternion q) {
  const Vector3 f = q * Vector3::forward();
  if (f.sqrMagnitude() <= math::kEpsilon || std::fabs(f.y) > 0.9999f) return q;
  return Quaternion::lookRotation(f, Vector3::up());
}
}  // namespace

void SmoothMouseLook::update() {
  const engine::Time& t = time();
  const float scale = t.timeScale();
  // A frame of no time (the first, or a paused one) turns nothing.
  const float smoothDt = t.smoothDeltaTime() > 0 ? t.smoothDeltaTime() : t.deltaTime();
  if (!canMouseLook || scale <= 0 || smoothDt <= 0) return;
  InputControl* in = input.get();
  if (in && OnUI) {
    in->lookX = pointerX;
    in->lookY = pointerY;
  }
  float lookX = in ? math::finiteOr(in->lookX, 0) : 0.0f;
  float lookY = in ? math::finiteOr(in->lookY, 0) : 0.0f;
  if (in && !in->lookFromDevice && !OnUI) {
    // A drag on the screen; the devices came scaled by their own sensitivity.
    lookX *= touchSensitivity_.horizontal;
    lookY *= touchSensitivity_.vertical;
  }

  const float oldYaw = rotationX;
  if (!dzAiming) {
    rotationX += lookX * sensitivityAmt * scale;
    rotationY += (invertVerticalLook ? -1.0f : 1.0f) * lookY * sensitivityAmt * scale;
  }
  if (maximumY - rotationY < recoilY) {
    rotationY += recoilY;
    recoilY = 0;
  }
  if (maximumX - rotationX < recoilX) {
    rotationX += recoilX;
    recoilX = 0;
  }
  rotationX = clampAngle(rotationX, minimumX, maximumX);
  rotationY = clampAngle(rotationY, minimumY - recoilY, maximumY - recoilY);
  inputY = rotationY + recoilY;
  horizontalDelta = math::deltaAngle(oldYaw, rotationX);

  if (thirdPerson) return;
  const Quaternion yaw = Quaternion::angleAxis(rotationX + recoilX, Vector3::up());
  const Quaternion pitch = Quaternion::angleAxis(rotationY + recoilY, Vector3::left());
  const Quaternion target = originalRotation * yaw * pitch;
  Quaternion next = target;
  if (t.time() - playerMovedTime >= 0.1f) {
    // Clamped, so a long frame lands on the target instead of passing it.
    const float blend = math::clamp01(smoothSpeed * smoothDt * 60.0f / scale);
    next = Quaternion::slerp(transform().rotation(), target, blend);
  }
  transform().setRotation(withoutRoll(next));
}

void CameraControl::reflect(engine::TypeBuilder& t) {
  t.field("camSmoothSpeed", &CameraControl::camSmoothSpeed)
      .field("walker", &CameraControl::walker)
      .field("rig", &CameraControl::rig)
      .operation("FootstepSfx", &CameraControl::footstepSfx);
}

void CameraControl::footstepSfx() {
  if (FPSRigidBodyWalker* w = walker.get())
    if (auto* steps = w->getComponent<Footsteps>()) steps->footstepSfx();
}

void CameraControl::start() {
  if (!walker) walker = runtime().findObjectOfType<FPSRigidBodyWalker>();
  if (!rig && transform().parent()) rig = &transform().parent()->gameObject();
  smoothTime_ = 0;
  movingTime = time().time();
}

void CameraControl::lateUpdate() {
  const engine::Time& t = time();
  FPSRigidBodyWalker* w = walker.get();
  engine::GameObject* target = rig ? rig.get() : &gameObject();
  if (!w || t.timeScale() <= 0 || t.deltaTime() <= 0) return;
  const Vector3 goal = w->transform().position();
  if (!placed_ || t.time() - movingTime < 0.75f) {
    followPos_ = goal;
    followVel_ = {};
    smoothTime_ = 0;
    placed_ = true;
  } else {
    // Just after an automatic step the follow eases the lift out a little longer.
    const float wanted = t.time() - w->lastStepTime < 0.3f ? 0.12f : camSmoothSpeed;
    smoothTime_ = math::moveTowards(smoothTime_, wanted, t.deltaTime());
    followPos_ = Vector3::smoothDamp(followPos_, goal, followVel_, smoothTime_, t.deltaTime());
  }
  target->transform().setPosition(followPos_ + Vector3{0, w->cameraHeight(), 0});
}

}  // namespace kestrel
