/*
 * Carries out the walking rules on a physics body. Each frame and each physics step packs body,
 * input and view state into a command, passes it with collision probes to walkerFrame or
 * walkerStep, and turns the result into forces, sounds, camera triggers and damage. Turning and
 * jumping happen per frame in update; friction, capsule height, step raising and velocity changes
 * happen in fixedUpdate. The walker inherits both its tuning and its state, so *this is passed for
 * both. Collision callbacks and the ladder write into that same state, and the next frame or step
 * picks it up.
 */
#include "player/body/fps_rigid_body_walker.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "player/body/footsteps.h"
#include "player/body/fps_player.h"
#include "player/body/input_control.h"
#include "player/body/smooth_mouse_look.h"
#include "player/body/weapon_in_hand.h"

namespace kestrel {

using engine::Vector3;
namespace math = engine::math;

namespace {

// Reduces an engine hit to the plain values the rules take. A miss stays empty, so a caller must
// test the result before reading the distance. The tag keeps its default when the hit has no game
// object, and a hit without a collider is not solid.
std::optional<WalkerHit> toWalkerHit(const std::optional<engine::RaycastHit>& hit) {
  if (!hit) return std::nullopt;
  WalkerHit out;
  out.distance = hit->distance;
  out.point = hit->point;
  out.normal = hit->normal;
  out.hasRigidbody = static_cast<bool>(hit->rigidbody);
  const engine::Collider* c = hit->collider.get();
  out.solid = c && !c->isTrigger();
  if (const engine::GameObject* o = hit->gameObject.get()) out.tag = o->tag();
  return out;
}

// Yaw (degrees) of where a rotation faces.
float yawOf(engine::Quaternion q) {
  // The x component comes first in atan2 so that facing +Z is 0 and turning toward +X is positive:
  // a forward of (1, 0, 0) gives 90. Pitch shrinks x and z by the same factor, so it drops out of
  // the angle.
  const Vector3 f = q * Vector3::forward();
  return std::atan2(f.x, f.z) * math::kRadToDeg;
}

// Registers a field inherited from WalkerTuning as one of the component's own. A pointer to a
// base's member carries the base class in its type, so it is cast to the derived class before
// field takes it.
template <class F>
void walkerField(engine::TypeBuilder& t, const char* name, F WalkerTuning::*member) {
  t.field<FPSRigidBodyWalker, F>(name, static_cast<F FPSRigidBodyWalker::*>(member));
}

}  // namespace

// The strings are separate from the C++ names, as CalculateFallingDamage and
// calculateFallingDamage show. Renaming a member does not change the name it is registered under.
void FPSRigidBodyWalker::reflect(engine::TypeBuilder& t) {
  walkerField(t, "walkSpeed", &WalkerTuning::walkSpeed);
  walkerField(t, "sprintSpeed", &WalkerTuning::sprintSpeed);
  walkerField(t, "swimSpeed", &WalkerTuning::swimSpeed);
  walkerField(t, "jumpSpeed", &WalkerTuning::jumpSpeed);
  walkerField(t, "climbSpeed", &WalkerTuning::climbSpeed);
  walkerField(t, "InputLerpSpeed", &WalkerTuning::InputLerpSpeed);
  walkerField(t, "diagonalStrafeAmt", &WalkerTuning::diagonalStrafeAmt);
  walkerField(t, "backwardSpeedPercentage", &WalkerTuning::backwardSpeedPercentage);
  walkerField(t, "crouchSpeedPercentage", &WalkerTuning::crouchSpeedPercentage);
  walkerField(t, "strafeSpeedPercentage", &WalkerTuning::strafeSpeedPercentage);
  walkerField(t, "zoomSpeedPercentage", &WalkerTuning::zoomSpeedPercentage);
  walkerField(t, "allowSprinting", &WalkerTuning::allowSprinting);
  walkerField(t, "allowJumping", &WalkerTuning::allowJumping);
  walkerField(t, "allowCrouch", &WalkerTuning::allowCrouch);
  walkerField(t, "sprintMode", &WalkerTuning::sprintMode);
  walkerField(t, "limitedSprint", &WalkerTuning::limitedSprint);
  walkerField(t, "staminaForSprint", &WalkerTuning::staminaForSprint);
  walkerField(t, "sprintRegenWait", &WalkerTuning::sprintRegenWait);
  walkerField(t, "sprintRegenTime", &WalkerTuning::sprintRegenTime);
  walkerField(t, "forwardSprintOnly", &WalkerTuning::forwardSprintOnly);
  walkerField(t, "jumpCancelsSprint", &WalkerTuning::jumpCancelsSprint);
  walkerField(t, "slopeLimit", &WalkerTuning::slopeLimit);
  walkerField(t, "maxStepHeight", &WalkerTuning::maxStepHeight);
  walkerField(t, "stepDelay", &WalkerTuning::stepDelay);
  walkerField(t, "lowerMoveFriction", &WalkerTuning::lowerMoveFriction);
  walkerField(t, "verticalSpeedLimit", &WalkerTuning::verticalSpeedLimit);
  walkerField(t, "lowerGunForClimb", &WalkerTuning::lowerGunForClimb);
  walkerField(t, "lowerGunForSwim", &WalkerTuning::lowerGunForSwim);
  walkerField(t, "lowerGunForHold", &WalkerTuning::lowerGunForHold);
  walkerField(t, "jumpingAnims", &WalkerTuning::jumpingAnims);
  walkerField(t, "fallDamageThreshold", &WalkerTuning::fallDamageThreshold);
  walkerField(t, "fallDamageMultiplier", &WalkerTuning::fallDamageMultiplier);
  walkerField(t, "antiBunnyHopFactor", &WalkerTuning::antiBunnyHopFactor);
  walkerField(t, "crouchDelay", &WalkerTuning::crouchDelay);
  walkerField(t, "standingCamHeight", &WalkerTuning::standingCamHeight);
  walkerField(t, "crouchingCamHeight", &WalkerTuning::crouchingCamHeight);
  walkerField(t, "standingCapsuleheight", &WalkerTuning::standingCapsuleheight);
  walkerField(t, "crouchingCapsuleHeight", &WalkerTuning::crouchingCapsuleHeight);
  walkerField(t, "eyeHeight", &WalkerTuning::eyeHeight);
  walkerField(t, "maxVelocityChange", &WalkerTuning::maxVelocityChange);
  t.field("clipMask", &FPSRigidBodyWalker::clipMask)
      .field("landfx", &FPSRigidBodyWalker::landfx)
      .field("jumpfx", &FPSRigidBodyWalker::jumpfx)
      .field("catchBreath", &FPSRigidBodyWalker::catchBreath)
      .field("cameraObj", &FPSRigidBodyWalker::cameraObj)
      .field("leanCollider", &FPSRigidBodyWalker::leanCollider)
      .operation("CalculateFallingDamage", &FPSRigidBodyWalker::calculateFallingDamage);
}

void FPSRigidBodyWalker::awake() {
  body_ = getComponent<engine::Rigidbody>();
  capsule_ = getComponent<engine::CapsuleCollider>();
  // References already assigned are kept; the lookup on this object only fills the gaps.
  if (!input) input = getComponent<InputControl>();
  if (!fpsPlayer) fpsPlayer = getComponent<FPSPlayer>();
  if (!body_ || !capsule_)
    engine::logError("FPSRigidBodyWalker on '{}': needs a Rigidbody and a CapsuleCollider",
                     gameObject().name());
}

void FPSRigidBodyWalker::start() {
  radius_ = capsule_ ? capsule_->radius() : 0.5f;
  // Needs radius_, so it comes after the capsule is read, and it comes before capsuleHeight is
  // copied to the collider so that the collider takes the prepared height.
  prepareWalker(*this, *this, radius_);
  if (capsule_) capsule_->setHeight(capsuleHeight);
  // Contacts and friction would otherwise tip the capsule over. Yaw is set directly on the
  // transform in update instead.
  if (body_) body_->setFreezeRotation(true);
  if (!cameraObj) cameraObj = runtime().findWithTag("MainCamera");
  if (!mouseLook) {
    // The look is expected on the camera's parent, so cameraObj has to be resolved first. A search
    // of the whole scene is the last resort.
    if (auto* cam = cameraObj.get(); cam && cam->transform().parent())
      mouseLook = cam->transform().parent()->gameObject().getComponent<SmoothMouseLook>();
    if (!mouseLook) mouseLook = runtime().findObjectOfType<SmoothMouseLook>();
  }
}

Vector3 FPSRigidBodyWalker::capsuleCentre() const {
  return transform().position() + Vector3{0, -(standingCapsuleheight - capsuleHeight) * 0.5f, 0};
}

// Reads everything afresh on each call, so update and fixedUpdate each work from their own
// snapshot. Where the input, player, look or weapon is absent, its fields keep the defaults of
// WalkerCommand.
WalkerCommand FPSRigidBodyWalker::makeCommand() const {
  WalkerCommand c;
  const engine::Time& t = time();
  c.now = t.time();
  c.dt = t.deltaTime();
  c.timeScale = t.timeScale();
  c.levelTime = t.timeSinceLevelLoad();
  if (const InputControl* in = input.get()) {
    c.moveX = in->moveX;
    c.moveY = in->moveY;
    c.deadzone = in->deadzone;
    c.sprintHold = in->sprintHold;
    c.crouchHold = in->crouchHold;
    c.jumpPress = in->jumpPress;
    c.jumpHold = in->jumpHold;
    c.fireHold = in->fireHold;
    c.zoomHold = in->zoomHold;
    c.reloadPress = in->reloadPress;
  }
  if (const FPSPlayer* p = fpsPlayer.get()) {
    c.hitPoints = p->hitPoints;
    c.restarting = p->restarting;
    c.zoomed = p->zoomed;
  }
  if (const SmoothMouseLook* look = mouseLook.get()) c.lookPitch = look->inputY;
  if (const WeaponInHandState weapon = weaponInHandState(runtime()); weapon.present) {
    c.weaponCanZoom = weapon.canZoom;
    c.weaponCanJumpZoom = weapon.canJumpZoom;
  }
  c.position = transform().position();
  c.velocity = body_ ? body_->velocity() : Vector3{};
  c.yaw = yawOf(transform().rotation());
  c.radius = radius_;
  c.gravity = engine::Physics(runtime()).gravity();
  return c;
}

// The probes capture the runtime and a copy of the mask rather than this component, so a later
// change of clipMask counts from the next makeTrace. Triggers are ignored, which keeps volumes
// such as a ladder from being taken for ground or a wall.
WalkerTrace FPSRigidBodyWalker::makeTrace() const {
  WalkerTrace trace;
  engine::Runtime* rt = &runtime();
  const engine::LayerMask mask = clipMask;
  trace.capsuleCast = [rt, mask](Vector3 p1, Vector3 p2, float r, Vector3 dir, float dist) {
    return toWalkerHit(engine::Physics(*rt).capsuleCast(p1, p2, r, dir, dist, mask,
                                                        engine::QueryTriggers::Ignore));
  };
  trace.ray = [rt, mask](Vector3 origin, Vector3 dir, float dist) {
    return toWalkerHit(
        engine::Physics(*rt).raycast(origin, dir, dist, mask, engine::QueryTriggers::Ignore));
  };
  trace.checkCapsule = [rt, mask](Vector3 p1, Vector3 p2, float r) {
    return engine::Physics(*rt).checkCapsule(p1, p2, r, mask, engine::QueryTriggers::Ignore);
  };
  return trace;
}

// Applies the damage as well as returning it, so a caller must not apply the result again. The
// value is returned even when there is no player to hurt.
float FPSRigidBodyWalker::calculateFallingDamage(float fallDistance) {
  const float damage = fallingDamage(*this, fallDistance);
  if (damage > 0)
    if (FPSPlayer* p = fpsPlayer.get()) p->applyDamage(damage);
  return damage;
}

void FPSRigidBodyWalker::playAt(const engine::AudioClipPtr& clip) {
  if (!clip) return;
  // Sounds come from the camera's position when there is one, else from the body.
  const Vector3 at = cameraObj ? cameraObj->transform().position() : transform().position();
  runtime().system<engine::AudioSystem>().playClipAtPoint(clip, at, 1);
}

// While climbing the surface is not consulted, and a surface without a clip falls through to
// landfx too.
engine::AudioClipPtr FPSRigidBodyWalker::landingClip() const {
  if (!climbing)
    if (const Footsteps* steps = getComponent<Footsteps>())
      if (engine::AudioClipPtr clip = steps->landingClip(groundTag)) return clip;
  return landfx;
}

void FPSRigidBodyWalker::cameraTrigger(const char* trigger) {
  if (engine::GameObject* cam = cameraObj.get())
    if (auto* animator = cam->getComponent<engine::Animator>()) animator->setTrigger(trigger);
}

void FPSRigidBodyWalker::update() {
  // While paused nothing below may run, or jumps and timers would be handled in a world that
  // stands still.
  if (time().timeScale() <= 0 || !body_) return;
  // The body faces where the view faces (yaw only).
  if (const engine::GameObject* look = mouseLook ? &mouseLook->gameObject() : cameraObj.get())
    transform().setRotation(engine::Quaternion::euler(0, yawOf(look->transform().rotation()), 0));

  // Taken after the turn above, so the command holds this frame's yaw.
  const WalkerCommand cmd = makeCommand();
  const WalkerFrameResult r = walkerFrame(*this, *this, cmd, makeTrace());
  if (r.jumpVelocityChange > 0) {
    playAt(jumpfx);
    // jumpingAnims governs the weapon's reaction only; the sound, the camera trigger and the jump
    // itself happen either way.
    if (WeaponInHand* weapons = weaponInHand(runtime()); weapons && jumpingAnims)
      weapons->bodyJumped();
    cameraTrigger("CamJump");
    // VelocityChange ignores mass, so the value is a speed in m/s added to the vertical speed the
    // body already has.
    body_->addForce(Vector3{0, r.jumpVelocityChange, 0}, engine::ForceMode::VelocityChange);
  }
  // fixedUpdate has a landing branch of its own, driven by the step's result. Changes to the
  // landing effects belong in both.
  if (r.landedFromJump) {
    playAt(landingClip());
    if (WeaponInHand* weapons = weaponInHand(runtime()); weapons && jumpingAnims)
      weapons->bodyLanded();
    cameraTrigger("CamLand");
  }
  // The radius follows capsuleCheckRadius each frame; a lean collider of another shape is left
  // alone.
  if (leanCollider)
    if (auto* sphere = dynamic_cast<engine::SphereCollider*>(leanCollider.get()))
      sphere->setRadius(capsuleCheckRadius);
}

void FPSRigidBodyWalker::applyCapsuleHeight() {
  if (!capsule_) return;
  // A steady height leaves the collider untouched; only a difference above 0.1 mm is written.
  if (std::fabs(capsule_->height() - capsuleHeight) > 1e-4f) {
    capsule_->setHeight(capsuleHeight);
    // The bottom stays put: the capsule shrinks and grows at its top.
    capsule_->setCentre({0, -(standingCapsuleheight - capsuleHeight) * 0.5f, 0});
  }
}

// Runs before walkerStep, so a sprint ended here is already off when the step computes its speed.
// checkForReload is asked last, only once the sprint, the reload press and sprintReload call for
// it.
void FPSRigidBodyWalker::weaponRulesBeforeStep(const WalkerCommand& cmd) {
  WeaponInHand* weapons = weaponInHand(runtime());
  const WeaponInHandState weapon = weapons ? weapons->weaponInHandState() : WeaponInHandState{};
  if (!weapon.present) return;
  // A reload asked for while sprinting ends the sprint when the weapon can reload.
  if (sprintActive && cmd.reloadPress && !sprintReload && weapons->checkForReload())
    sprintActive = false;
  // Melee also sets cancelSprint, which the reload rule above does not.
  if (weapon.meleeActive && sprintActive) {
    sprintActive = false;
    cancelSprint = true;
  }
}

void FPSRigidBodyWalker::weaponHidden() {
  if (WeaponInHand* weapons = weaponInHand(runtime())) weapons->weaponLowered();
}

void FPSRigidBodyWalker::onCollisionStay(const engine::Collision& collision) {
  // Height of the centre of the capsule's lower cap. A capsule 2.0 high with radius 0.5 and its
  // centre at y = 1.0 gives 1.0 - 1.0 + 0.5 = 0.5.
  const float lowerSphere = capsuleCentre().y - capsuleHeight * 0.5f + radius_;
  float lowest = transform().position().y;
  bool steep = false;
  for (int i = 0; i < collision.contactCount; ++i) {
    const engine::ContactPoint& c = collision.contacts[static_cast<size_t>(i)];
    // Contacts this high are walls against the upper body and say nothing about the ground.
    if (c.point.y >= lowerSphere + capsuleCheckRadius) continue;
    lowest = std::min(lowest, c.point.y);
    // One steep contact is enough, even if others are flat. With a limit of 45, a normal tilted 50
    // degrees from up counts as steep.
    if (engine::Vector3::angle(c.normal, Vector3::up()) > static_cast<float>(slopeLimit))
      steep = true;
  }
  lowpos_ = lowest;
  // The lowest contact must also lie more than 0.2 m below the cap's centre, under 0.3 in the
  // example above. A wall that touches only near the cap's centre therefore does not count as a
  // slope.
  capsuleTooSteep = steep && !inWater && lowest < lowerSphere - 0.2f;
}

// Parting from one collider clears the flags even if another is still touched. The next
// onCollisionStay works out the slope and the lowest contact again.
void FPSRigidBodyWalker::onCollisionExit(const engine::Collision&) {
  capsuleTooSteep = false;
  inWater = false;
  lowpos_ = transform().position().y;
}

void FPSRigidBodyWalker::fixedUpdate() {
  if (time().timeScale() <= 0 || !body_) return;
  const WalkerCommand cmd = makeCommand();
  weaponRulesBeforeStep(cmd);
  // The step only decides; everything it asks for is applied below.
  const WalkerStepResult r = walkerStep(*this, *this, cmd, makeTrace());
  // Acts on the change from shown to hidden, so the weapon is lowered once and not on every step
  // while hidden.
  if (hideWeapon && !hidWeapon_) weaponHidden();
  hidWeapon_ = hideWeapon;

  if (r.frictionToMoving || r.frictionToStanding) {
    engine::PhysicMaterial m = capsule_->material();
    // Moving takes 0.01 with Minimum, so a rough floor cannot slow the body. Standing takes 1.0
    // with Maximum, so a slippery floor cannot lower its grip. If both are asked for, moving wins.
    m.staticFriction = m.dynamicFriction = r.frictionToMoving ? 0.01f : 1.0f;
    m.frictionCombine =
        r.frictionToMoving ? engine::CombineMode::Minimum : engine::CombineMode::Maximum;
    capsule_->setMaterial(m);
  }
  applyCapsuleHeight();
  // Lifts the body by moving it directly, not by a force, after the capsule has its new height.
  if (r.raise > 0) transform().setPosition(transform().position() + Vector3{0, r.raise, 0});
  if (r.fallDamage > 0)
    if (FPSPlayer* p = fpsPlayer.get()) p->applyDamage(r.fallDamage);
  if (r.landed) {
    playAt(landingClip());
    if (WeaponInHand* weapons = weaponInHand(runtime()); weapons && jumpingAnims)
      weapons->bodyLanded();
    cameraTrigger("CamLand");
  }
  if (r.staminaRanOut) playAt(catchBreath);
  // This only switches the look off; nothing in this step switches it on again.
  if (r.disableLook)
    if (SmoothMouseLook* look = mouseLook.get()) look->canMouseLook = false;
  if (canRun)
    if (FPSPlayer* p = fpsPlayer.get()) p->zoomed = false;

  if (body_->useGravity() != r.useGravity) body_->setUseGravity(r.useGravity);
  Vector3 change = r.velocityChange;
  // The step gives a vertical speed to reach, so it becomes a difference and replaces any vertical
  // change. At -3 m/s with a target of 2, change.y is 5. The speed comes from the command, taken
  // before the step.
  if (r.setVerticalVelocity) change.y = *r.setVerticalVelocity - cmd.velocity.y;
  if (change.sqrMagnitude() > 0) body_->addForce(change, engine::ForceMode::VelocityChange);
  // Weight as a force, adding one more gravity of acceleration whatever the mass. With the body's
  // own gravity on, it falls at twice the normal rate.
  if (r.extraGravity) body_->addForce(cmd.gravity * body_->mass(), engine::ForceMode::Force);
}

void EdgeClimbTriggerActivate::reflect(engine::TypeBuilder& t) {
  t.field("triggerToActivate", &EdgeClimbTriggerActivate::triggerToActivate);
}

// Works one way: leaving this trigger does not disable the other again.
void EdgeClimbTriggerActivate::onTriggerEnter(engine::Collider&) {
  if (engine::Collider* c = triggerToActivate.get()) c->setEnabled(true);
}

void LadderOld::reflect(engine::TypeBuilder& t) {
  t.field("playClimbingAudio", &LadderOld::playClimbingAudio);
}

namespace {
// The touching collider's own object must carry the Player tag. The walker is then sought up the
// hierarchy, and after that on the rigid body the collider belongs to, which may sit elsewhere.
FPSRigidBodyWalker* walkerOf(engine::Collider& other) {
  if (!other.gameObject().compareTag("Player")) return nullptr;
  if (auto* w = other.gameObject().getComponentInParent<FPSRigidBodyWalker>()) return w;
  if (auto* body = other.attachedRigidbody()) return body->getComponent<FPSRigidBodyWalker>();
  return nullptr;
}
}  // namespace

void LadderOld::onTriggerStay(engine::Collider& other) {
  FPSRigidBodyWalker* w = walkerOf(other);
  if (!w) return;
  // Written on each stay call rather than on entry, so the flag returns if something else clears
  // it while the body is still inside.
  w->climbing = true;
  w->noClimbingSfx = !playClimbingAudio;
  // A crouch held on the ladder counts as a fresh press once off it.
  if (const InputControl* in = w->input.get(); in && std::fabs(in->moveY) <= 0.1f)
    w->crouchState = false;
}

void LadderOld::onTriggerExit(engine::Collider& other) {
  FPSRigidBodyWalker* w = walkerOf(other);
  if (!w) return;
  w->climbing = false;
  w->jumpBtn = false;
  // Lies a quarter second ahead, 10.25 when leaving at 10.0, so a wait measured from it ends that
  // much later than one measured from the exit.
  w->landStartTime = time().time() + 0.25f;
}

}  // namespace kestrel
