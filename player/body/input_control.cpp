/*
 * Merges keyboard, mouse, pad, gyro, on-screen buttons and a scripted walk into one record of
 * flags, axes and look values, which the walker copies into its command. update reads the devices,
 * fills the flags and move axes, and leaves the turn in pendingLook_. Two helper components added
 * in awake then call applyDeviceLook and autoWalkStep from updates of their own. Since several
 * writers share the same fields, device presses carry ownership marks and holds follow edges. The
 * scripted walk must run after update, which rewrites moveX and moveY each frame.
 */
#include "player/body/input_control.h"

#include <array>
#include <cmath>
#include <string>

#include "controls/rumble_setting.h"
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

// The update order is registered along with the fields: components that read this record see the
// current frame's input only if they update after it.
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
  // Added only when absent, since a second helper would run its step twice a frame.
  if (!gameObject().getComponent<InputAutoWalk>()) gameObject().addComponent<InputAutoWalk>();
  if (!gameObject().getComponent<InputDeviceLook>()) gameObject().addComponent<InputDeviceLook>();
}

void InputControl::start() {
  if (!FPSPlayerComponent) FPSPlayerComponent = getComponent<FPSPlayer>();
  if (!ref_FPSRigidBody) ref_FPSRigidBody = getComponent<FPSRigidBodyWalker>();
  if (!smoothMouseLook) {
    // The walker may not have found its look yet when this runs, hence the search of the scene as
    // a fallback.
    if (FPSRigidBodyWalker* w = ref_FPSRigidBody.get()) smoothMouseLook = w->mouseLook;
    if (!smoothMouseLook) smoothMouseLook = runtime().findObjectOfType<SmoothMouseLook>();
  }
}

// Works on the stick's length, not on each axis, so the direction is kept. The rest of the range
// is stretched to start from zero: with a deadzone of 0.2, (0.6, 0) becomes (0.6 - 0.2) / 0.8 =
// 0.5 along x, and a full push stays 1. Lengths above 1 are not clamped.
Vector2 InputControl::applyDeadzone(Vector2 axes, float deadzone) {
  const float length = axes.magnitude();
  // A length of zero has to leave here even with a deadzone of 0, because the next line divides by
  // it. A reading that is not finite counts as no input.
  if (!std::isfinite(length) || length < deadzone || length <= 0) return {};
  const float scale = engine::math::safeDivide(length - deadzone, 1.0f - deadzone, 1.0f) / length;
  return axes * scale;
}

// The first readActions calls this when nothing is loaded yet. A later call swaps the bindings and
// look settings used from then on.
void InputControl::reloadControls() {
  controls_ = controls::ControlsProfile::load();
  loaded_ = true;
}

namespace {
// The index equals the number in the flag's name, and readActions and clearOwnPresses rely on that
// order. The pointers lead into c and must not outlive it.
std::array<bool*, 10> numberedFlags(InputControl& c) {
  return {&c.selectWeap0Press, &c.selectWeap1Press, &c.selectWeap2Press, &c.selectWeap3Press,
          &c.selectWeap4Press, &c.selectWeap5Press, &c.selectWeap6Press, &c.selectWeap7Press,
          &c.selectWeap8Press, &c.selectWeap9Press};
}
}  // namespace

// Ends last frame's device presses, so each lasts one frame. Only flags marked as owned are
// cleared; one set by an on-screen button stays until something else takes it.
void InputControl::clearOwnPresses() {
  if (ownNext_) selectNextPress = false;
  if (ownPrev_) selectPrevPress = false;
  if (ownPause_) pausePress = false;
  const auto numbered = numberedFlags(*this);
  // The chained assignment drops the flag and its ownership mark together.
  for (std::size_t i = 0; i < numbered.size(); ++i)
    if (ownWeapon_[i]) *numbered[i] = ownWeapon_[i] = false;
  ownNext_ = ownPrev_ = ownPause_ = false;
  // These two need no mark, because readActions assigns them outright each frame.
  flashBangPress = mapPress = false;
}

void InputControl::readActions(const engine::InputState& in) {
  using controls::Action;
  if (!loaded_) reloadControls();
  // Has to come before the new presses are read, or it would wipe them before anything saw them.
  clearOwnPresses();
  actions_.read(in, controls_.bindings);
  device_ = controls::activeDevice(in, device_);
  const controls::ActionState& a = actions_;
  // The four directions mirror the device directly, unlike the holds below.
  forwardHold = a.held(Action::MoveForward);
  backHold = a.held(Action::MoveBack);
  leftHold = a.held(Action::MoveLeft);
  rightHold = a.held(Action::MoveRight);
  // Holds follow their edges only, so the on-screen buttons keep the flags they set.
  auto hold = [&a](Action action, bool& flag) {
    if (a.pressed(action)) flag = true;
    // Tested second, so a press and release within one frame leave the flag off.
    if (a.released(action)) flag = false;
  };
  hold(Action::Sprint, sprintHold);
  // Despite its name, jumpPress stays true for as long as the action is held.
  hold(Action::Jump, jumpPress);
  hold(Action::Crouch, crouchHold);
  // Out of play (a briefing, a result screen) a click is for the screen's buttons.
  if (pointerInPlay || !a.pressed(Action::Fire)) hold(Action::Fire, fireHold);
  // Only the press is blocked out of play. A release still passes, so an aim begun in play cannot
  // stick.
  if (pointerInPlay || !a.pressed(Action::Aim)) hold(Action::Aim, zoomHold);
  hold(Action::Reload, reloadPress);
  // When the mission governs grenades, the device leaves grenadeHold alone.
  if (!grenadesByMission) hold(Action::Grenade, grenadeHold);
  if (a.pressed(Action::Use)) useHold = usePress = true;
  if (a.released(Action::Use)) useHold = usePress = false;
  // Marks the flag as set by the device, which lets clearOwnPresses take it back next frame.
  auto press = [&a](Action action, bool& flag, bool& owned) {
    if (!a.pressed(action)) return;
    flag = true;
    owned = true;
  };
  press(Action::NextWeapon, selectNextPress, ownNext_);
  press(Action::PreviousWeapon, selectPrevPress, ownPrev_);
  press(Action::Pause, pausePress, ownPause_);
  const auto numbered = numberedFlags(*this);
  // Starts at 1, so no device action sets slot 0 here. The flags have ten slots, so
  // kNumberedWeapons must not exceed 9.
  for (int n = 1; n <= controls::kNumberedWeapons; ++n)
    press(*controls::numberedWeapon(n), *numbered[static_cast<std::size_t>(n)], ownWeapon_[n]);
  flashBangPress = a.pressed(Action::FlashBang);
  mapPress = a.pressed(Action::Map);
}

Vector2 InputControl::deviceLookDegrees(const engine::InputState& in, float deltaTime) const {
  using controls::LookDevice;
  const controls::LookSettings& look = controls_.look;
  const Vector2 mouse = controls::mouseMotion(in);
  const controls::Sensitivity& m = look.of(LookDevice::Mouse);
  // Mouse motion is a distance already covered, so it is not multiplied by the frame time.
  Vector2 degrees{mouse.x * controls::kMouseDegreesPerPixel * m.horizontal,
                  mouse.y * controls::kMouseDegreesPerPixel * m.vertical};
  const Vector2 stick = applyDeadzone(controls::lookStick(in), deadzone);
  const controls::Sensitivity& st = look.of(LookDevice::Stick);
  // The stick gives a rate, so it needs the frame time: held full for half a second, it turns half
  // of kStickDegreesPerSecond before sensitivity. A negative time counts as zero.
  const float perFrame = controls::kStickDegreesPerSecond * (deltaTime > 0 ? deltaTime : 0);
  degrees += Vector2{stick.x * st.horizontal, stick.y * st.vertical} * perFrame;
  if (const auto rate = controls::gyroRate(in))
    degrees += controls::gyroLookDegrees(*rate, controls_.gyroBias, look, zoomHold, deltaTime);
  // One bad reading drops the whole frame's turn, so it can never reach the view angles.
  if (!std::isfinite(degrees.x) || !std::isfinite(degrees.y)) return {};
  return degrees;
}

void InputControl::update() {
  const engine::InputState& pad = runtime().system<engine::InputSystem>().state();
  readActions(pad);
  // Opposite directions held together cancel to 0, the same as neither.
  moveXButton = (rightHold == leftHold) ? 0.0f : (rightHold ? 1.0f : -1.0f);
  moveYButton = (forwardHold == backHold) ? 0.0f : (forwardHold ? 1.0f : -1.0f);
  moveInput = applyDeadzone({pad.axis("Joystick Move X"), pad.axis("Joystick Move Y")}, deadzone);
  lookInput = applyDeadzone({pad.axis("Joystick Look X"), pad.axis("Joystick Look Y")}, deadzone);
  // Buttons and stick add up, so both pushed the same way can exceed 1; readers must not assume a
  // range of -1 to 1.
  moveX = moveXButton + moveInput.x;
  moveY = moveYButton + moveInput.y;
  // Unscaled: the look itself stands still while paused, and a stick turns
  // at the same rate in slow motion.
  pendingLook_ = deviceLookDegrees(pad, time().unscaledDeltaTime());
  holdPointer();
  rumbleOnHurt();
}

// Captures the pointer while in play, unpaused and alive; having no player counts as alive.
// pointerHeld_ remembers the last request, so the input system is called only when the answer
// changes.
void InputControl::holdPointer() {
  const FPSPlayer* player = FPSPlayerComponent.get();
  const bool want = pointerInPlay && time().timeScale() > 0 && (!player || player->hitPoints > 0);
  if (want == pointerHeld_) return;
  pointerHeld_ = want;
  runtime().system<engine::InputSystem>().setPointerCaptured(want);
}

void InputControl::onDisable() {
  // A player gone (a scene left, a restart) never keeps the pointer from the menus.
  if (!pointerHeld_) return;
  // Cleared so that holdPointer captures again if the component is enabled later.
  pointerHeld_ = false;
  if (auto* in = runtime().findSystem<engine::InputSystem>()) in->setPointerCaptured(false);
}

void InputControl::rumbleOnHurt() {
  const FPSPlayer* player = FPSPlayerComponent.get();
  if (!player) return;
  const float hp = player->hitPoints;
  // A negative lastHitPoints_ means no reading yet, so the first one causes no rumble. Healing
  // only updates the stored value.
  if (lastHitPoints_ >= 0 && std::isfinite(hp) && hp < lastHitPoints_) {
    // A blast takes tens of points at once; a bullet a few.
    const float hurt = lastHitPoints_ - hp;
    // Losing 30 points gives low 0.75, high 0.8 and half a second; losing 6 gives low 0.15, high
    // 0.4 and 0.2 seconds.
    engine::Rumble r;
    r.low = engine::math::clamp01(hurt / 40.0f);
    r.high = engine::math::clamp01(0.3f + hurt / 60.0f);
    r.seconds = hurt >= 25 ? 0.5f : 0.2f;
    controls::requestRumble(runtime(), r);
  }
  // A value that is not finite is skipped, and the next good one is compared with the last good
  // one.
  lastHitPoints_ = std::isfinite(hp) ? hp : lastHitPoints_;
}

void InputControl::applyDeviceLook() {
  const SmoothMouseLook* look = smoothMouseLook.get();
  // The look multiplies by its sensitivity; dividing by the base one leaves
  // only the aiming factor on top of the device's own sensitivity.
  const float base = look && look->sensitivity > 0 ? look->sensitivity : 1.0f;
  if (pendingLook_.sqrMagnitude() > 0) {
    // With a base of 5, a turn of 10 degrees is stored as 2, and the look's multiplication brings
    // it back to 10.
    lookX = pendingLook_.x / base;
    lookY = pendingLook_.y / base;
    // Kept as an exact copy, so that plain equality below can tell whether anything has written to
    // the look since.
    lastDeviceLook_ = {lookX, lookY};
    lookFromDevice = true;
    return;
  }
  // The device stopped: its last turn must not go on, unless a touch wrote since.
  if (lookFromDevice && lookX == lastDeviceLook_.x && lookY == lastDeviceLook_.y) lookX = lookY = 0;
  lookFromDevice = false;
}

void InputDeviceLook::update() {
  if (auto* input = getComponent<InputControl>()) input->applyDeviceLook();
}

void InputAutoWalk::update() {
  if (auto* input = getComponent<InputControl>()) input->autoWalkStep();
}

// Automatic shooting makes the fire button pointless, so the two are switched opposite to each
// other.
void InputControl::weaponOperateState(bool value) {
  AutoShoot = value;
  if (engine::GameObject* b = ShootButton.get()) b->setActive(!value);
}

void InputControl::stopFire() {
  // The mode picks the flag: automatic fire is stopped through a global, manual fire through this
  // record.
  if (AutoShoot)
    Globals::canShoot = false;
  else
    CanShoot = false;
}

// The button and its label are separate objects and either may be missing. The text is written
// even when the button is being hidden.
void InputControl::showPickUpButton(bool value, const std::string& data) {
  if (engine::GameObject* b = PickButton.get()) b->setActive(value);
  if (engine::GameObject* label = PickUpName.get())
    if (auto* text = label->getComponentInChildren<engine::Text>(true)) text->text = data;
}

// The text puts the remaining rounds first, the reverse of the parameters: (30, 12) shows 12/30
// and fills 0.4 of the bar. A clip size of 0 gives an empty bar.
void InputControl::setBulletInfo(int totalInClip, int remainingInMag) {
  if (engine::GameObject* label = BulletInfo.get())
    if (auto* text = label->getComponent<engine::Text>())
      text->text = std::to_string(remainingInMag) + "/" + std::to_string(totalInClip);
  if (engine::GameObject* bar = BulletFiller.get())
    if (auto* image = bar->getComponent<engine::Image>())
      image->setFillAmount(engine::math::safeDivide(static_cast<float>(remainingInMag),
                                                    static_cast<float>(totalInClip), 0.0f));
}

// Squares the input but keeps its sign, which softens small movements, then scales by frame time
// so that 60 frames a second gives a factor of 1. There -0.5 becomes -0.25; at 30 frames it
// becomes -0.5.
float InputControl::accelerateInput(float input) const {
  return input * std::fabs(input) * time().smoothDeltaTime() * 60.0f;
}

void InputControl::moveToNextPos(engine::Ref<engine::GameObject> point) {
  engine::GameObject* target = point.get();
  // Asking again for the same point is ignored, so repeated calls do not restart the walk.
  // endAutoWalk leaves tempTransform set, so this holds after arrival too.
  if (!target || target == tempTransform.get()) return;
  tempTransform = point;
  zoomHold = false;
  DestPoint = point;
  changePoint = true;
  auto* agent = getComponent<engine::NavAgent>();
  // changePoint is already set, so without an agent the next autoWalkStep ends the walk at once.
  if (!agent) return;
  agent->setEnabled(true);
  // The body moves by physics; the agent only plans and steers.
  agent->updatePosition = false;
  agent->updateRotation = false;
  agent->isStopped = false;
  agent->setDestination(target->transform().position());
}

// Used for failed walks as well as finished ones, so playerArrived does not prove that the point
// was reached.
void InputControl::endAutoWalk() {
  if (FPSRigidBodyWalker* w = ref_FPSRigidBody.get()) w->sprintActive = false;
  sprintHold = false;
  moveX = moveY = 0;
  if (auto* agent = getComponent<engine::NavAgent>()) {
    agent->isStopped = true;
    agent->resetPath();
    agent->setEnabled(false);
  }
  // Cleared before the event goes out, so a listener that starts the next walk from playerArrived
  // does not have it cancelled here.
  changePoint = false;
  if (BodyEvents* events = bodyEvents(runtime())) events->playerArrived();
}

void InputControl::autoWalkStep() {
  const FPSPlayer* player = FPSPlayerComponent.get();
  // A missing or restarting player stops the firing but keeps the walk, which resumes once the
  // restart is over.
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
  // Height is left out, so a point above or below the body can still count as reached.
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
  // The walk goes on while at least a metre of path remains; anything shorter falls through to the
  // end.
  if (remaining >= 1.0f) {
    reloadPress = false;
    zoomHold = false;
    // Set again each frame, because other rules, such as a melee swing, may end the sprint in
    // between.
    if (FPSRigidBodyWalker* w = ref_FPSRigidBody.get()) w->sprintActive = true;
    sprintHold = true;
    Vector3 desired = agent->desiredVelocity();
    // With no steering from the agent, head straight for the point.
    if (desired.sqrMagnitude() <= engine::math::kEpsilon) desired = offset;
    // Turns the world direction into the body's own axes, as the move input expects. For a body
    // facing +X and a wish of (1, 0, 0) this gives (0, 0, 1): moveX 0 and moveY 1, straight ahead.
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
        // Turns by a share of the error, so the turn slows as it lines up. At 30 degrees off and
        // 0.02 s the share is 0.12, or 3.6 degrees. The clamp keeps a long frame from turning past
        // the corner.
        look->rotationX += yawError * engine::math::clamp01(kAutoWalkTurnRate * time().deltaTime());
      }
      look->setMouseData({local.x * 10, local.y * 10});
    }
    return;
  }
  endAutoWalk();
}

}  // namespace kestrel
