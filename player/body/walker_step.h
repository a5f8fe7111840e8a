#pragma once
// The player's movement as pure functions over tuning, state and one step's
// command, with the world reached only through a trace callback. The walker
// component feeds them from its Rigidbody and applies what they return, so a
// table of floors, walls and steps can test the rules without a scene.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/math.h"

namespace kestrel {

// Tuning, with the defaults of a new walker (level design may override).
struct WalkerTuning {
  float walkSpeed = 4, sprintSpeed = 9, swimSpeed = 4;  // m/s
  float jumpSpeed = 4;                                  // rescaled at start
  float climbSpeed = 4;                                 // m/s on ladders
  float moveSpeedMult = 1;
  float InputLerpSpeed = 12;
  float diagonalStrafeAmt = 0.7071f;
  float backwardSpeedPercentage = 0.6f, crouchSpeedPercentage = 0.55f;
  float proneSpeedPercentage = 0.45f, strafeSpeedPercentage = 0.8f, zoomSpeedPercentage = 0.6f;
  bool allowSprinting = true, allowJumping = true, allowCrouch = true;
  bool allowProne = true, allowLeaning = true;
  int sprintMode = 2;  // 0 hold, 1 toggle, 2 both
  bool limitedSprint = true;
  float staminaForSprint = 5;  // s
  bool sprintRegenWait = true;
  float sprintRegenTime = 3;  // s
  bool catchBreathSound = true;
  bool forwardSprintOnly = true, jumpCancelsSprint = false, sprintReload = false;
  bool lowerGunForClimb = true, lowerGunForSwim = true, lowerGunForHold = true;
  bool jumpingAnims = true;  // the weapon's pivot dips on a jump and a landing
  float holdBreathDuration = 15, drownDamage = 7;
  int slopeLimit = 40;         // degrees
  float maxStepHeight = 0.8f;  // m
  float stepHeight = 0.17f;
  float stepDelay = 0.1f;  // s
  bool lowerMoveFriction = true;
  float verticalSpeedLimit = 9;                  // m/s upward
  float fallSpeedLimit = 500;                    // m/s downward
  float fallDamageThreshold = 5.5f;              // m
  float fallDamageMultiplier = 2;                // damage per m
  float antiBunnyHopFactor = 0.35f;              // s
  float crouchDelay = 0.57f, proneDelay = 0.8f;  // s
  float standingCamHeight = 0.89f, crouchingCamHeight = 0.45f, proneCamHeight = -0.2f;  // m
  float standingCapsuleheight = 2.0f, crouchingCapsuleHeight = 1.25f;                   // m
  float eyeHeight = -0.4f;
  int maxVelocityChange = 5;  // m/s per step
};

// Runtime state the walker reports to the other player components.
struct WalkerState {
  float speed = 0;
  float inputX = 0, inputY = 0;  // processed input, -1..1
  float inputXSmoothed = 0, inputYSmoothed = 0;
  float InputXLerpSpeed = 12, InputYLerpSpeed = 12;
  float limitStrafeSpeed = 1;
  float speedAmtX = 1, speedAmtY = 1, crouchSpeedAmt = 1, proneSpeedAmt = 1, zoomSpeedAmt = 1;
  bool grounded = false, rayTooSteep = false, capsuleTooSteep = false;
  float airTime = 0;
  bool airTimeState = false;
  bool falling = false;
  float fallStartLevel = 0, fallingDistance = 0;
  float landStartTime = -10;
  bool landState = false;
  bool jumping = false;
  float jumpTimer = 0;
  bool jumpBtn = true;
  bool jumpfxstate = true;
  bool crouched = false, crouchRisen = true, crouchState = false;
  float lastCrouchTime = -10;
  float midPos = 0.9f;      // camera height target, m
  float camHeight = 0.89f;  // camera height now, m
  float camHeightVel = 0;
  float camDampSpeed = 0.2f;  // s
  bool sprintActive = false, canRun = false, cancelSprint = false;
  float sprintStart = -2, sprintEnd = 0;
  bool sprintStartState = false, sprintEndState = false;
  float sprintStopTime = 0;
  bool sprintStopState = false;
  float staminaForSprintAmt = 5;
  bool staminaDepleted = false, breathFxState = false;
  bool hideWeapon = false, moving = false, climbing = false, inWater = false;
  bool holdingBreath = false, swimming = false, drowning = false, proneMove = false;
  bool holdingObject = false;  // carrying something in both hands
  float lastStepTime = -10, stepDist = 0.8f;
  float playerHeightMod = -0.24f;
  float capsuleCheckRadius = 0.45f, capsuleCastHeight = 0.9f, capsuleCastDist = 0.452f;
  float rayCastHeight = 2.6f;
  float verticalSpeedAmt = 4;
  float capsuleHeight = 2.0f;  // m, current
  float sprintDelay = 0.4f;    // s
  engine::Vector3 moveDirection, velocityChange, velocity;
  std::string groundTag;  // tag of the surface under the player
};

// What a probe of the world found. `distance` is along the probe.
struct WalkerHit {
  float distance = 0;
  engine::Vector3 point, normal;
  bool hasRigidbody = false;
  bool solid = true;
  std::string tag;
};

// The world as the walker sees it, through its clip mask.
struct WalkerTrace {
  // A capsule (end sphere centres p1, p2) swept along a unit direction.
  std::function<std::optional<WalkerHit>(engine::Vector3 p1, engine::Vector3 p2, float radius,
                                         engine::Vector3 dir, float dist)>
      capsuleCast;
  std::function<std::optional<WalkerHit>(engine::Vector3 origin, engine::Vector3 dir, float dist)>
      ray;
  // Whether anything overlaps the capsule.
  std::function<bool(engine::Vector3 p1, engine::Vector3 p2, float radius)> checkCapsule;
};

// One step's input and the body as it stands.
struct WalkerCommand {
  float now = 0;     // game time, s
  float dt = 0.02f;  // s (the physics step, or the frame)
  float timeScale = 1;
  float levelTime = 10;  // s since the level loaded
  float moveX = 0, moveY = 0, deadzone = 0.25f;
  bool sprintHold = false, crouchHold = false, jumpPress = false, jumpHold = false;
  bool fireHold = false, zoomHold = false, reloadPress = false;
  bool zoomed = false, weaponCanZoom = true, weaponCanJumpZoom = true;
  float hitPoints = 100;
  bool restarting = false;
  float lookPitch = 0;       // degrees, positive up (ladders)
  engine::Vector3 position;  // the capsule's centre, m
  engine::Vector3 velocity;  // m/s
  float yaw = 0;             // degrees, the body's facing
  float radius = 0.5f;       // capsule radius, m
  engine::Vector3 gravity{0, -9.81f, 0};
};

// What the body should do after one physics step of the rules.
struct WalkerStepResult {
  engine::Vector3 velocityChange;  // applied at once
  float raise = 0;                 // m the body is lifted by an automatic step
  float fallDamage = 0;            // 0: none
  bool landed = false;             // a landing after a drop of more than 2 m
  bool extraGravity = false;       // add gravity * mass on top of engine gravity
  bool useGravity = true;
  std::optional<float> setVerticalVelocity;  // m/s, ladders and the upward cap
  bool frictionToMoving = false, frictionToStanding = false;
  bool disableLook = false;
  bool staminaRanOut = false;
};

// What the body should do after one frame of the rules.
struct WalkerFrameResult {
  float jumpVelocityChange = 0;  // m/s upward, 0 for no jump
  bool crouchedNow = false, stoodUp = false;
  bool landedFromJump = false;
};

// Values derived at start from the capsule; rescales tuning.jumpSpeed once.
void prepareWalker(WalkerTuning& tuning, WalkerState& state, float radius);
// Frame rules: crouch toggle, jump, landing of a jump, camera height.
WalkerFrameResult walkerFrame(const WalkerTuning& tuning, WalkerState& state,
                              const WalkerCommand& cmd, const WalkerTrace& trace);
// Physics-step rules: input against walls, ground, steps, falls, sprint,
// speed, capsule height, ladders and the velocity change.
WalkerStepResult walkerStep(const WalkerTuning& tuning, WalkerState& state,
                            const WalkerCommand& cmd, const WalkerTrace& trace);
// Whether the standing capsule fits above a crouched one at `centre`.
bool canStandUp(const WalkerTuning& tuning, const WalkerState& state, engine::Vector3 centre,
                float radius, const WalkerTrace& trace);
// fallDamageMultiplier * distance, 0 when the multiplier is not positive.
float fallingDamage(const WalkerTuning& tuning, float fallDistance);

}  // namespace kestrel
