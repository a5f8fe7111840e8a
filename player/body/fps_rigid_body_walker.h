#pragma once
// Moves the player's body: a Rigidbody with a capsule, pushed by velocity
// changes each physics step. The rules live in walker_step.h; this component
// feeds them from the body and the input record and applies their results.
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/physics/physics_types.h"
#include "player/body/walker_step.h"

namespace engine {
class Rigidbody;
class CapsuleCollider;
class Collider;
}  // namespace engine

namespace kestrel {

class InputControl;
class FPSPlayer;
class SmoothMouseLook;

class FPSRigidBodyWalker : public engine::Component, public WalkerTuning, public WalkerState {
  KESTREL_COMPONENT(FPSRigidBodyWalker)
 public:
  // Layers the body's probes see: everything but the player's own (11, 20)
  // and the pass-through layer 2.
  engine::LayerMask clipMask =
      engine::kAllLayers & ~(engine::layerBit(2) | engine::layerBit(11) | engine::layerBit(20));
  engine::AudioClipPtr landfx, jumpfx, catchBreath;  // a missing clip skips the sound
  bool noClimbingSfx = true;
  float cameraSmoothSpeedAmt = 0.075f;

  engine::Ref<InputControl> input;
  engine::Ref<FPSPlayer> fpsPlayer;
  engine::Ref<SmoothMouseLook> mouseLook;
  engine::Ref<engine::GameObject> cameraObj;  // its yaw turns the body
  engine::Ref<engine::Collider> leanCollider;

  // Camera height above the capsule centre (m), smoothed; CameraControl reads it.
  float cameraHeight() const { return camHeight; }
  // The capsule centre (m).
  engine::Vector3 capsuleCentre() const;
  // A snapshot of the body and input, as the rules take it.
  WalkerCommand makeCommand() const;
  WalkerTrace makeTrace() const;
  float calculateFallingDamage(float fallDistance);

  static void reflect(engine::TypeBuilder& t);

  void onCollisionStay(const engine::Collision& collision) override;
  void onCollisionExit(const engine::Collision& collision) override;

 protected:
  void awake() override;
  void start() override;
  void update() override;
  void fixedUpdate() override;

 private:
  void applyCapsuleHeight();
  void playAt(const engine::AudioClipPtr& clip);
  // The surface's landing clip (from Footsteps), else landfx.
  engine::AudioClipPtr landingClip() const;
  // A trigger of the camera's animator ("CamJump", "CamLand"), when it has one.
  void cameraTrigger(const char* trigger);
  void weaponRulesBeforeStep(const WalkerCommand& cmd);
  void weaponHidden();

  engine::Ref<engine::Rigidbody> body_;
  engine::Ref<engine::CapsuleCollider> capsule_;
  float radius_ = 0.5f;
  float lowpos_ = 0;  // m, the lowest contact of the last touch
  bool hidWeapon_ = false;
};

// Enables another trigger when anything enters this one (edge climbing).
class EdgeClimbTriggerActivate : public engine::Component {
  KESTREL_COMPONENT(EdgeClimbTriggerActivate)
 public:
  engine::Ref<engine::Collider> triggerToActivate;
  static void reflect(engine::TypeBuilder& t);
  void onTriggerEnter(engine::Collider& other) override;
};

// A ladder: while the player's body stays inside this trigger it climbs.
class LadderOld : public engine::Component {
  KESTREL_COMPONENT(LadderOld)
 public:
  bool playClimbingAudio = false;
  static void reflect(engine::TypeBuilder& t);
  void onTriggerStay(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;
};

}  // namespace kestrel
