#pragma once
// The player's one shared input record. Touch, HUD buttons, the pad and the
// vitals' auto-fire write it; the body, the look and the weapons read it.
//
// Writers within a frame run in this order, so each later one wins:
//   kPadInputOrder     InputControl: the bound keys, buttons and pad axes
//   kTouchInputOrder   the touch controller (joystick, look drag)
//   kDeviceLookOrder   InputDeviceLook: mouse, right stick and gyro look
//   kAutoWalkOrder     InputAutoWalk: the walk to a waypoint overrides them all
// Readers (walker, look, weapons) run at the default order 0 or later.
#include "controls/action_state.h"
#include "controls/controls_profile.h"
#include "controls/device_query.h"
#include "engine/core/component.h"

namespace engine {
class InputState;
}

namespace kestrel {

inline constexpr int kPadInputOrder = -300;
inline constexpr int kTouchInputOrder = -200;
inline constexpr int kDeviceLookOrder = -150;
inline constexpr int kAutoWalkOrder = -100;

class FPSPlayer;
class FPSRigidBodyWalker;
class SmoothMouseLook;

class InputControl : public engine::Component {
  KESTREL_COMPONENT(InputControl)
 public:
  // ---- what this game writes ----
  bool fireHold = false;
  bool reloadPress = false;
  bool zoomHold = false;
  bool jumpPress = false;
  bool crouchHold = false;
  bool sprintHold = false;
  bool grenadeHold = false;
  bool selectNextPress = false;
  bool selectGrenPress = false;
  bool useHold = false;
  bool usePress = false;
  float moveX = 0, moveY = 0;  // body-relative, -1..1 (the touch stick may reach 2)
  float lookX = 0, lookY = 0;  // look deltas this frame
  float deadzone = 0.25f;
  engine::Vector2 moveInput, lookInput;  // dead-zone-filtered pad axes

  // ---- framework flags nothing in this game sets; kept for the readers ----
  bool firePress = false, fireModePress = false, jumpHold = false, proneHold = false;
  bool zoomPress = false, leanLeftHold = false, leanRightHold = false, usePressUp = false;
  bool toggleCameraHold = false, toggleCameraDown = false, deadzonePress = false;
  bool meleePress = false, flashlightPress = false, holsterPress = false, dropPress = false;
  bool bulletTimePress = false, moveHold = false, movePress = false, throwHold = false;
  bool helpPress = false, menuPress = false, pausePress = false, selectPrevPress = false;
  bool selectWeap0Press = false, selectWeap1Press = false, selectWeap2Press = false;
  bool selectWeap3Press = false, selectWeap4Press = false, selectWeap5Press = false;
  bool selectWeap6Press = false, selectWeap7Press = false, selectWeap8Press = false;
  bool selectWeap9Press = false;

  // Presses of this game's own the mission reads: one frame each.
  bool flashBangPress = false, mapPress = false;
  // Set by the mission, which throws grenades through its own stock; the
  // grenade action then leaves grenadeHold to it.
  bool grenadesByMission = false;
  // The pointer is held by the window while this is set, the game runs and the
  // player lives. The mission clears it while its own screens want the pointer.
  bool pointerInPlay = true;
  // The look values of this frame came from the mouse, stick or gyro (already
  // scaled by that device's sensitivity), not from a touch drag.
  bool lookFromDevice = false;

  // Direction holds: set from the desktop keys (a phone never sets them).
  bool leftHold = false, rightHold = false, forwardHold = false, backHold = false;
  float moveXButton = 0, moveYButton = 0;

  // ---- collaborators (found at start on this object) ----
  engine::Ref<FPSRigidBodyWalker> ref_FPSRigidBody;
  engine::Ref<SmoothMouseLook> smoothMouseLook;
  engine::Ref<FPSPlayer> FPSPlayerComponent;

  // ---- auto-walk state ----
  engine::Ref<engine::GameObject> DestPoint;      // current waypoint
  engine::Ref<engine::GameObject> tempTransform;  // last waypoint given
  bool changePoint = false;                       // a walk is in progress

  // ---- HUD-facing state ----
  engine::Vector2 myLook;
  bool AutoShoot = false;
  bool CanShoot = false;
  engine::Ref<engine::GameObject> ShootButton, PickButton, PickUpName, BulletInfo, BulletFiller;
  engine::Ref<engine::GameObject> SwitchButton, ReloadButton, GrenadeButton, ZoomButton;
  engine::Ref<engine::GameObject> BulletField, TogglerAutoShoot, GrenadeTxt;

  // Setters bound by HUD buttons; each only stores its argument.
  void shoot(bool value) { CanShoot = value; }
  void crouch(bool value) { crouchHold = value; }
  void zoom(bool value) { zoomHold = value; }
  void reload(bool value) { reloadPress = value; }
  void switchWeapon(bool value) { selectNextPress = value; }
  void selectGrenade(bool value) { grenadeHold = value; }
  void pickWeapon(bool value) { useHold = usePress = value; }
  void setPointer(engine::Vector2 value) { myLook = value; }

  // Automatic shooting on (shoot button hidden) or off (shown).
  void weaponOperateState(bool value);
  void stopFire();
  void showPickUpButton(bool value, const std::string& data);
  // Label "remaining/total"; bar fill remaining / total (0 for an empty clip).
  void setBulletInfo(int totalInClip, int remainingInMag);
  // input * |input| * smoothed frame time * 60.
  float accelerateInput(float input) const;

  // Starts the automatic walk to `point`; the same waypoint twice starts one walk.
  void moveToNextPos(engine::Ref<engine::GameObject> point);
  // One frame of the automatic walk (InputAutoWalk calls it after touch input).
  void autoWalkStep();

  // The bindings and look settings, read again from the profile (after the
  // settings screen changed them).
  void reloadControls();
  const controls::ControlsProfile& controls() const { return controls_; }
  const controls::ActionState& actions() const { return actions_; }
  controls::ActiveDevice activeDevice() const { return device_; }

  // The view's turn this frame from the mouse, the right stick and the gyro,
  // degrees (x yaw right, y pitch up), each by its own sensitivity.
  engine::Vector2 deviceLookDegrees(const engine::InputState& in, float deltaTime) const;
  // InputDeviceLook's step: device look into lookX/lookY after the touch controller.
  void applyDeviceLook();

  // Pad axes filtered by the radial dead zone: zero inside, rescaled to 0..1 outside.
  static engine::Vector2 applyDeadzone(engine::Vector2 axes, float deadzone);

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void start() override;
  void update() override;
  void onDisable() override;

 private:
  void endAutoWalk();
  void holdPointer();
  // The pad shakes as the player is hurt: harder for a heavier hit.
  void rumbleOnHurt();
  // The bound actions into the record's flags.
  void readActions(const engine::InputState& in);
  void clearOwnPresses();

  controls::ControlsProfile controls_;
  controls::ActionState actions_;
  controls::ActiveDevice device_ = controls::ActiveDevice::Touch;
  engine::Vector2 pendingLook_;     // degrees, from update to applyDeviceLook
  engine::Vector2 lastDeviceLook_;  // what applyDeviceLook wrote last frame
  bool loaded_ = false;
  bool pointerHeld_ = false;
  float lastHitPoints_ = -1;
  // One-frame presses this component set, cleared in the next frame so a HUD
  // button's own press is left alone.
  bool ownNext_ = false, ownPrev_ = false, ownWeapon_[10] = {};
  bool ownPause_ = false;
};

// Writes the mouse, stick and gyro look after the touch controller.
class InputDeviceLook : public engine::Component {
  KESTREL_COMPONENT(InputDeviceLook)
 public:
  static void reflect(engine::TypeBuilder& t) { t.order(kDeviceLookOrder); }

 protected:
  void update() override;
};

// Runs the auto-walk step after the touch controller in each frame; added to
// the player by InputControl when the template does not carry one.
class InputAutoWalk : public engine::Component {
  KESTREL_COMPONENT(InputAutoWalk)
 public:
  static void reflect(engine::TypeBuilder& t) { t.order(kAutoWalkOrder); }

 protected:
  void update() override;
};

}  // namespace kestrel
