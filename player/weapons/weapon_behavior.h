#pragma once
// WeaponBehavior: one weapon slot of the inventory. Decides when the weapon in
// hand fires, paces its shots on the shot clock, aims them with spread and
// kick, applies their hits, and keeps its magazine and reserve (reloads
// whole magazines or round by round). Only the selected weapon's object is
// active, so only it runs.

#include <optional>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "player/weapons/fire_step.h"
#include "player/weapons/weapon_shade.h"
#include "player/weapons/weapon_tuning.h"

namespace engine {
class Animator;
class AudioSource;
struct RaycastHit;
}  // namespace engine

namespace kestrel {

class PlayerWeapons;
class Ironsights;
class WeaponEffects;
struct WeaponHost;

// The tuning and the stock are bases so that their fields reflect one by
// one under their scene names; the running state is a member.
class WeaponBehavior : public engine::Component, public WeaponTuning, public WeaponStock {
  KESTREL_COMPONENT(WeaponBehavior)

 public:
  // ---- parts of the weapon's object, set by the scene ----
  engine::Ref<engine::GameObject> lightConeMesh, spot, point;
  engine::Ref<engine::GameObject> muzzleFlash;
  engine::Ref<engine::GameObject> muzzleLight;
  engine::Ref<engine::GameObject> shotOrigin;
  // Where casings leave the gun; without one, just behind the muzzle on the right.
  engine::Ref<engine::GameObject> shellEjectPosition;
  // Particle systems (itself or its children) that puff after a long burst.
  engine::Ref<engine::GameObject> barrelSmoke;
  // What the shading tests the sun against; the scene's sun when not set.
  engine::Ref<engine::GameObject> sunLightObj;
  WeaponShade shade;

  WeaponState state;

  static void reflect(engine::TypeBuilder& t);

  const WeaponTuning& tuning() const { return *this; }
  WeaponTuning& tuning() { return *this; }
  const WeaponStock& stock() const { return *this; }
  WeaponStock& stock() { return *this; }

  // ---- firing ----
  // Requests one shot (the gates and the schedule decide).
  void fire();
  // One shot with its own plan (the form reached by name).
  engine::TimedRoutine fireOneShot();
  // The world direction of one pellet with spread.
  engine::Vector3 sprayDirection();
  void weaponKick();
  void hitObject(const engine::RaycastHit& hit, engine::Vector3 directionArg, bool isSecondCast);
  void playAltAutoFireSources(double playTime);
  // One tracer along `dir` from the shot origin, through the scene's effects.
  void emitTracers(engine::Vector3 dir);
  // Where the muzzle shows on screen, as a point of the world camera's view:
  // the view-model is drawn by its own camera, so the muzzle itself lies
  // elsewhere in the world's picture.
  engine::Vector3 tracerStart() const;

  // ---- ammunition ----
  engine::TimedRoutine reload();
  bool checkForReload();
  void cancelWeaponPull(bool neutralAnim);
  void initializeWeapon();

  // Whether the last shot request ran on the audio clock (else game time).
  bool usedAudioClock() const { return state.usedAudioClock; }
  // Shots released so far (all pellets count as one); for read-outs and tests.
  int shotsFired() const { return state.shotsFired; }
  // Empty-weapon clicks and gate refusals so far.
  int clicks() const { return clicks_; }
  int refusals() const { return state.refusals; }
  // Round-by-round steps played, and the clip name of the last one.
  int reloadSteps() const { return reloadSteps_; }
  const std::string& lastStepClip() const { return lastStepClip_; }
  bool reloading() const;

  // Runs the weapon's per-frame step; called by update() while in hand.
  void step();

 protected:
  void awake() override;
  void start() override;
  void update() override;

 private:
  friend class PlayerWeapons;
  PlayerWeapons* inventory() const;
  WeaponHost* host() const;
  Ironsights* ironsights() const;
  engine::Animator* animator() const;
  engine::AudioSource* source(int index) const;
  void setReloading(bool reloading);
  bool hidden() const;
  bool emptyThrow() const;
  bool isReady() const;
  double audioClock();
  FireCommand fireCommand();
  FireTrace fireTrace();
  void applyFire(const FireOutcome& outcome);
  engine::TimedRoutine runShot(ShotPlan plan);
  void applyKick(const FireKick& kick);
  void interruptReload();
  void reloadChecks();
  void decideCanShoot();
  void fireOnReleaseStep();
  void modeStep();
  void setUp();
  void fireProjectile(engine::Vector3 dir);
  // Where the shot ended: the hit, or the end of its range; none without a direction.
  std::optional<engine::Vector3> fireHitscan(engine::Vector3 dir);
  // A streak from the muzzle to `end`; false when the scene draws none here.
  bool streakTracer(engine::Vector3 end);
  void muzzleFlashStart(float now);
  void ejectShell();
  void muzzleStep(float now, float dt);
  void barrelSmokeStep();
  void shadeStep(engine::Vector3 eye);

  bool setUpDone_ = false;
  bool sprintAnimPlayed_ = false;
  bool meleeSwingRight_ = true;
  bool reloading_ = false;    // when there is no view-model to hold the flag
  float oldTimeStamp_ = -10;  // s, game time oldTime was taken
  float muzzleOffTime_ = 0;   // s; the muzzle light fades from here
  float muzzleAlpha_ = 0;
  bool smokePending_ = false;  // a long burst is still firing
  bool shadeCollected_ = false;
  int clicks_ = 0;
  int reloadSteps_ = 0;
  std::string lastStepClip_;
  engine::Vector3 gunAngles_;
  int alternateSource_ = 0;
  engine::Vector3 angleVelocity_;
};

}  // namespace kestrel
