#pragma once
// WeaponBehavior: one weapon slot of the inventory. Decides when the weapon in
// hand fires, paces its shots on the shot clock, aims them with spread and
// kick, applies their hits, and keeps its magazine and reserve (reloads
// whole magazines or round by round). Only the selected weapon's object is
// active, so only it runs.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"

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

class WeaponBehavior : public engine::Component {
  KESTREL_COMPONENT(WeaponBehavior)

 public:
  // ---- inventory ----
  bool haveWeapon = false;
  bool cycleSelect = true;
  bool droppable = true;
  bool addsToTotalWeaps = true;
  bool dropWillDupe = false;
  int weaponNumber = 0;
  std::string weaponDropObj;  // template of the pickup spawned when dropped
  bool sprintAnimState = false;
  bool sprintState = false;
  bool isOffhandThrow = false;
  bool verticalWeapon = false;
  bool unarmed = false;  // the empty-hands slot
  bool useLight = false;
  bool lightOn = false;
  engine::Ref<engine::GameObject> lightConeMesh, spot, point;
  engine::Ref<engine::GameObject> muzzleFlash;
  engine::Ref<engine::GameObject> muzzleLight;
  engine::Ref<engine::GameObject> shotOrigin;

  // ---- firing ----
  int damage = 10;
  float damageAmt = 0;
  int force = 200;
  float range = 100;  // m
  float rangeAmt = 0;
  float fireRate = 0.097f;  // s between shots
  int projectileCount = 1;
  int projectilePoolIndex = 0;
  float projSpawnForward = 0.5f;  // m
  float projectileForce = 0;
  bool pullProjectileForce = false;
  float minimumProjForce = 1.5f;
  float projRotUp = 0, projRotSide = 0;
  bool fireOnRelease = false;
  float pullTime = 0.5f, releaseTime = 0.5f;  // s
  float maxHoldTime = 3;                      // s
  float fireHoldTimer = 0, fireHoldMult = 0;
  float fuseTime = 2;  // s
  bool semiAuto = false, burstFire = false, burstAndAuto = false, fireModeSelectable = false;
  int burstShots = 3;
  bool fireableUnderwater = true;
  bool silentShots = false;
  engine::LayerMask bulletMask = 0;  // layers shots hit
  std::uint32_t liquidMask = 0;      // below a water surface
  float shotOriginDist = 0.5f;       // m
  float shotSpread = 0;
  float shotSpreadAmt = 0;
  bool useWeaponKick = true;
  float kickUp = 7, kickSide = 2, kickRoll = 15;  // degrees
  bool useViewClimb = false;
  float viewClimbUp = 1, viewClimbSide = 1, viewClimbRight = 0.75f;
  bool useRecoilIncrease = false;
  int shotsBeforeRecoil = 4;
  float viewKickIncrease = 1.75f, aimDirRecoilIncrease = 2;
  float meleeSwingDelay = 0;  // s; > 0 marks a melee weapon
  float offhandMeleeDamage = 0;
  bool meleeActive = false;
  bool offhandMeleeActive = false;
  bool zoomIsBlock = false, shootFromBlock = false;
  float blockDefenseAmt = 0.5f, blockCoverage = 0.45f;
  bool onlyBlockMelee = false, hitCancelsBlock = true;
  bool canZoom = true, canJumpZoom = false;
  float zoomSensitivity = 0.3f;
  float zoomFOV = 55, zoomFOVDz = 53, zoomFOVTp = 0;  // degrees
  bool showAimingCrosshair = true, showZoomedCrosshair = false;
  bool canShoot = true;
  bool shooting = false;
  float shootStartTime = -1;  // s
  float recoveryTime = 0, recoveryTimeAmt = 0.4f;
  float startTime = 0, readyTime = 0.6f, readyTimeAmt = 0;
  double nextFireTime = 0, lastFireTime = 0;
  double schedulingTime = 0.1;
  double firingPauseMinimumTime = 0.097;
  double clockTime = 0;  // the shot clock at the last request, s
  float oldTime = 0;
  bool oldTimeChecked = false, audioDisabled = false;
  bool semiState = false, burstState = false, burstHold = false;
  int burstShotsFired = 0;
  int bulletsJustFired = 0;
  bool cantFireState = false, waterFireState = false;
  int hitCount = 0;
  engine::Vector3 direction, weaponLookDirection, lookDirection, origin;
  engine::AudioClipPtr fireSnd, meleeSnd, noammoSnd, pullSnd;
  float fireVol = 0.9f;
  float firePitch = 1;
  bool useTracers = false;
  float tracerDist = 3, tracerDistSwim = 1;  // m ahead of the shot origin (behind under water)
  bool spawnShell = false;
  float muzzleFlashReduction = 6.5f;  // alpha per second
  float muzzleLightDelay = 0.1f;      // s
  float muzzleLightReduction = 100;   // intensity per second
  float randZkick = 0;
  bool doReleaseFire = false;
  bool fireOnReleaseState = false, releaseAnimState = false, pullAnimState = false;
  float pullTimer = 0, releaseTimer = 0;

  // ---- view (read by Ironsights and GunSway) ----
  float unzoomXPosition = -0.02f, unzoomYPosition = 0.0127f, unzoomZPosition = 0;
  float zoomXPosition = -0.07f, zoomYPosition = 0.032f, zoomZPosition = 0;
  float backstabXPosition = -0.07f, backstabYPosition = 0.032f, backstabZPosition = 0;
  float crouchYPosition = -0.005f, crouchXPosition = -0.005f;
  float crouchWalkYPosition = -0.01f, walkYPosition = -0.008f;
  float sprintXPosition = 0.075f, sprintYPosition = 0.0075f, sprintZPosition = 0;
  engine::Vector3 walkBobPosition{1, 1, 1}, walkBobAngles{1, 1, 1};
  engine::Vector3 sprintBobPosition{1, 1, 1}, sprintBobAngles{1, 1, 1};
  engine::Vector3 crouchBobPosition{1, 1, 1}, crouchBobAngles{1, 1, 1};
  engine::Vector3 proneBobPosition{1, 1, 1}, proneBobAngles{1, 1, 1};
  engine::Vector3 zoomBobPosition{1, 1, 1}, zoomBobAngles{1, 1, 1};
  float swayAmountUnzoomed = 1, swayAmountZoomed = 1;
  float idleSwayAmt = 1, swimIdleSwayAmt = 1, zoomIdleSwayAmt = 1;
  float strafeSideUnzoom = 0.5f, strafeSideZoom = 0.2f, strafeSideSprint = 0.2f;
  float kickBackAmtUnzoom = -0.025f, kickBackAmtZoom = -0.0175f;
  float pullBackAmt = 0;
  float verticalDZUpper = 31, verticalDZLower = 12, horizontalDZ = 48;  // degrees

  // ---- ammunition ----
  int ammo = 150;
  int maxAmmo = 999;
  int bulletsLeft = 0;
  int bulletsPerClip = 30;
  int bulletsToReload = 50;
  int bulletsNeeded = 0;
  int bulletsReloaded = 0;
  bool doReload = true;
  bool nonReloadWeapon = false;
  bool meleeIfNoAmmo = false;
  float reloadTime = 1.75f;  // s, per step for round-by-round
  float reloadStartTime = 0, reloadEndTime = 0;
  float reloadLastTime = 1.2f;
  float reloadLastStartTime = 0;
  bool lastReload = false;
  bool sprintReloadState = false;
  float offhandThrowReadyMod = 0.4f;
  engine::AudioClipPtr reloadSnd, reloadLastSnd, readySnd;
  bool PistolSprintAnim = false;
  bool tpUseShotgunAnims = false;

  // Input copied from the walker each frame.
  float horizontal = 0, vertical = 0;

  static void reflect(engine::TypeBuilder& t);

  // ---- firing ----
  void Fire();
  engine::TimedRoutine FireOneShot();
  engine::Vector3 SprayDirection();
  void WeaponKick();
  void HitObject(const engine::RaycastHit& hit, engine::Vector3 directionArg, bool isSecondCast);
  void PlayerAltAutoFireSources(double playTime);
  // One tracer along `dir` from the shot origin, through the scene's effects.
  void EmitTracers(engine::Vector3 dir);

  // ---- ammunition ----
  engine::TimedRoutine Reload();
  bool CheckForReload();
  void CancelWeaponPull(bool neutralAnim);
  void InitializeWeapon();

  // Whether the weapon reloads round by round (a step smaller than the magazine).
  bool reloadsRoundByRound() const { return bulletsToReload != bulletsPerClip; }
  bool isMelee() const { return meleeSwingDelay > 0; }
  // Whether the last shot request ran on the audio clock (else game time).
  bool usedAudioClock() const { return usedAudioClock_; }
  // Shots released so far (all pellets count as one); for read-outs and tests.
  int shotsFired() const { return shotsFired_; }
  // Target of the weapon's own angles (degrees); they ease toward it.
  engine::Vector3 gunAngleTarget;
  // Clock values of the latest shots (the last 64), for read-outs and tests.
  std::vector<double> shotTimes;
  // The kick drawn for the last shot (degrees).
  float lastKickUp = 0, lastKickSide = 0;
  // Empty-weapon clicks and gate refusals so far.
  int clicks() const { return clicks_; }
  int refusals() const { return refusals_; }
  // Round-by-round steps played, and the clip name of the last one.
  int reloadSteps() const { return reloadSteps_; }
  const std::string& lastStepClip() const { return lastStepClip_; }
  bool reloading() const;
  // The projectile launched last (null if none) and its launch numbers.
  engine::Ref<engine::GameObject> lastProjectile;
  float lastLaunchStrength = 0;
  float lastFuse = 0;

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
  void interruptReload();
  void reloadChecks();
  void decideCanShoot();
  void fireOnReleaseStep();
  void modeStep();
  double shotClock();
  void setUp();
  void fireProjectile(engine::Vector3 dir);
  void fireHitscan(engine::Vector3 dir);
  void muzzleFlashStart(float now);
  void muzzleStep(float now, float dt);

  bool setUpDone_ = false;
  bool silentShotsSetUp_ = false;
  bool usedAudioClock_ = true;
  bool lastClockWasAudio_ = true;
  bool sprintAnimPlayed_ = false;
  bool meleeSwingRight_ = true;
  bool reloading_ = false;    // when there is no view-model to hold the flag
  float oldTimeStamp_ = -10;  // s, game time oldTime was taken
  float muzzleOffTime_ = 0;   // s; the muzzle light fades from here
  float muzzleAlpha_ = 0;
  engine::Ref<WeaponEffects> effects_;  // the scene's, found at most once a second
  int64_t effectsLookupFrame_ = -1000;
  int clicks_ = 0;
  int refusals_ = 0;
  int reloadSteps_ = 0;
  std::string lastStepClip_;
  engine::Vector3 gunAngles_;
  int shotsFired_ = 0;
  int alternateSource_ = 0;
  engine::Vector3 angleVelocity_;
};

}  // namespace kestrel
