#include "player/body/input_control.h"

#include <cmath>
#include <string>

#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/nav/nav_agent.h"
#include "engine/ui/graphic.h"
#include "player/body/body_events.h"
#include "player/body/fps_player.h"
#include "player/body/fps_rigid_body_walker.h"
#include "player/body/smooth_mouse_look.h"
#include "profile/globals.h"

namespace kestrel {

using engine::Vector2;
using engine::Vector3;

namespace {
// Share of the remaining yaw toward the path's next corner turned per second.
constexpr float kAutoWalkTurnRate = 6.0f;
}  // namespace

void InputControl::reflect(engine::TypeBuilder& t) {
  t.order(kPadInputOrder)
      .field("deadzone", &InputControl::deadzone)
      .field("ShootButton", &InputControl::ShootButton)
      .field("PickButton", &InputControl::PickButton)
      .field("PickUpName", &InputControl::PickUpName)
      .field("BulletInfo", &InputControl::BulletInfo)
      .field("BulletFiller", &InputControl::BulletFiller)
      .field("SwitchButton", &InputControl::SwitchButton)
      .field("ReloadButton", &InputControl::ReloadButton)
      .field("GrenadeButton", &InputControl::GrenadeButton)
      .field("ZoomButton", &InputControl::ZoomButton)
      .field("BulletField", &InputControl::BulletField)
      .field("TogglerAutoShoot", &InputControl::TogglerAutoShoot)
      .field("GrenadeTxt", &InputControl::GrenadeTxt)
      .operation("Shoot", &InputControl::shoot)
      .operation("Crouch", &InputControl::crouch)
      .operation("Zoom", &InputControl::zoom)
      .operation("Reload", &InputControl::reload)
      .operation("SwitchWeapon", &InputControl::switchWeapon)
      .operation("SelectGrenade", &InputControl::selectGrenade)
      .operation("PickWeapon", &InputControl::pickWeapon)
      .operation("WeaponOperateState", &InputControl::weaponOperateState)
      .operation("StopFire", &InputControl::stopFire)
      .operation("MoveToNextPos", &InputControl::moveToNextPos);
}

void InputControl::awake() {
  if (!gameObject().getComponent<InputAutoWalk>()) gameObject().addComponent<InputAutoWalk>();
}

void InputControl::start() {
  if (!FPSPlayerComponent) FPSPlayerComponent = getComponent<FPSPlayer>();
  if (!ref_FPSRigidBody) ref_FPSRigidBody = getComponent<FPSRigidBodyWalker>();
  if (!smoothMouseLook) {
    if (FPSRigidBodyWalker* w = ref_FPSRigidBody.get()) smoothMouseLook = w->mouseLook;
    if (!smoothMouseLook) smoothMouseLook = runtime().findObjectOfType<SmoothMouseLook>();
  }
}

Vector2 InputControl::applyDeadzone(Vector2 axes, float deadzone) {
  const float length = axes.magnitude();
  if (!std::isfinite(length) || length < deadzone || length <= 0) return {};
  const float scale = engine::math::safeDivide(length - deadzone, 1.0f - deadzone, 1.0f) / length;
  return axes * scale;
}

void InputControl::readKeys(const engine::InputState& keys) {
  using engine::Key;
  forwardHold = keys.key(Key::W) || keys.key(Key::Up);
  backHold = keys.key(Key::S) || keys.key(Key::Down);
  leftHold = keys.key(Key::A) || keys.key(Key::Left);
  rightHold = keys.key(Key::D) || keys.key(Key::Right);
  // Edges only, so the on-screen buttons keep the flags they set.
  auto edge = [&keys](Key k, bool& flag) {
    if (keys.keyDown(k)) flag = true;
    if (keys.keyUp(k)) flag = false;
  };
  edge(Key::LeftShift, sprintHold);
  edge(Key::Space, jumpPress);
  edge(Key::C, crouchHold);
}

void InputControl::update() {
  const engine::InputState& pad = runtime().system<engine::InputSystem>().state();
  readKeys(pad);
  moveXButton = (rightHold == leftHold) ? 0.0f : (rightHold ? 1.0f : -1.0f);
  moveYButton = (forwardHold == backHold) ? 0.0f : (forwardHold ? 1.0f : -1.0f);
  moveInput = applyDeadzone({pad.axis("Joystick Move X"), pad.axis("Joystick Move Y")}, deadzone);
  lookInput = applyDeadzone({pad.axis("Joystick Look X"), pad.axis("Joystick Look Y")}, deadzone);
  moveX = moveXButton + moveInput.x;
  moveY = moveYButton + moveInput.y;
}

void InputAutoWalk::update() {
  if (auto* input = getComponent<InputControl>()) input->autoWalkStep();
}

void InputControl::weaponOperateState(bool value) {
  AutoShoot = value;
  if (engine::GameObject* b = ShootButton.get()) b->setActive(!value);
}

void InputControl::stopFire() {
  if (AutoShoot)
    Globals::canShoot = false;
  else
    CanShoot = false;
}

void InputControl::showPickUpButton(bool value, const std::string& data) {
  if (engine::GameObject* b = PickButton.get()) b->setActive(value);
  if (engine::GameObject* label = PickUpName.get())
    if (auto* text = label->getComponentInChildren<engine::Text>(true)) text->text = data;
}

void InputControl::setBulletInfo(int totalInClip, int remainingInMag) {
  if (engine::GameObject* label = BulletInfo.get())
    if (auto* text = label->getComponent<engine::Text>())
      text->text = std::to_string(remainingInMag) + "/" + std::to_string(totalInClip);
  if (engine::GameObject* bar = BulletFiller.get())
    if (auto* image = bar->getComponent<engine::Image>())
      image->setFillAmount(engine::math::safeDivide(static_cast<float>(remainingInMag),
                                                    static_cast<float>(totalInClip), 0.0f));
}

float InputControl::accelerateInput(float input) const {
  return input * std::fabs(input) * time().smoothDeltaTime() * 60.0f;
}

void InputControl::moveToNextPos(engine::Ref<engine::GameObject> point) {
  engine::GameObject* target = point.get();
  if (!target || target == tempTransform.get()) return;
  tempTransform = point;
  zoomHold = false;
  DestPoint = point;
  changePoint = true;
  auto* agent = getComponent<engine::NavAgent>();
  if (!agent) return;
  agent->setEnabled(true);
  // The body moves by physics; the agent only plans and steers.
  agent->updatePosition = false;
  agent->updateRotation = false;
  agent->isStopped = false;
  agent->setDestination(target->transform().position());
}

void InputControl::endAutoWalk() {
  if (FPSRigidBodyWalker* w = ref_FPSRigidBody.get()) w->sprintActive = false;
  sprintHold = false;
  moveX = moveY = 0;
  if (auto* agent = getComponent<engine::NavAgent>()) {
    agent->isStopped = true;
    agent->resetPath();
    agent->setEnabled(false);
  }
  changePoint = false;
  if (BodyEvents* events = bodyEvents(runtime())) events->playerArrived();
}

void InputControl::autoWalkStep() {
  const FPSPlayer* player = FPSPlayerComponent.get();
  if (!player || player->restarting) {
    fireHold = false;
    return;
  }
  if (!changePoint) return;
  engine::GameObject* dest = DestPoint.get();
  auto* agent = getComponent<engine::NavAgent>();
  // A waypoint that is gone, or a walk with no agent, has nothing to follow.
  if (!dest || !agent || !agent->isActiveAndEnabled()) {
    endAutoWalk();
    return;
  }
  Vector3 offset = dest->transform().position() - transform().position();
  offset.y = 0;
  const float straight = offset.magnitude();
  float remaining = agent->remainingDistance();
  if (remaining <= 0) {
    // No path yet: a path already complete (standing on the point) or none
    // to be had still ends the walk, instead of leaving it forced on.
    const bool unreachable = agent->pathStatus() == engine::NavPathStatus::None ||
                             !agent->hasPath() || !agent->isOnNavMesh();
    if (straight < 1.0f || unreachable) endAutoWalk();
    return;
  }
  if (remaining >= 1.0f) {
    reloadPress = false;
    zoomHold = false;
    if (FPSRigidBodyWalker* w = ref_FPSRigidBody.get()) w->sprintActive = true;
    sprintHold = true;
    Vector3 desired = agent->desiredVelocity();
    if (desired.sqrMagnitude() <= engine::math::kEpsilon) desired = offset;
    const Vector3 local = transform().rotation().inverse() * desired;
    const Vector3 dir = local.magnitude() > engine::math::kEpsilon ? local.normalized() : local;
    moveX = engine::math::clamp(dir.x, -1.0f, 1.0f);
    moveY = engine::math::clamp(dir.z, -1.0f, 1.0f);
    if (SmoothMouseLook* look = smoothMouseLook.get()) {
      look->allowAim(true);
      // Turn the view along the path: the yaw toward the next corner.
      Vector3 toCorner = agent->steeringTarget() - transform().position();
      toCorner.y = 0;
      if (toCorner.sqrMagnitude() > engine::math::kEpsilon) {
        const Vector3 c = transform().rotation().inverse() * toCorner;
        const float yawError = std::atan2(c.x, c.z) * engine::math::kRadToDeg;
        look->rotationX += yawError * engine::math::clamp01(kAutoWalkTurnRate * time().deltaTime());
      }
      look->setMouseData({local.x * 10, local.y * 10});
    }
    return;
  }
  endAutoWalk();
}

}  // namespace kestrel
