#pragma once
// What a weapon is made of, apart from the component: its tuning (read from
// the scene or template, the same for the whole mission), its stock (counts
// and flags the data starts and play changes) and its running state. The
// pure firing rules (fire_step.h) work on these alone.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/color.h"
#include "engine/core/handle.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
}

namespace kestrel {

// Read from data; play never changes it. Set-up adjusts it once: the weapon
// clamps bulletsToReload to its magazine, the inventory keeps its backup
// weapon out of the count (addsToTotalWeaps).
struct WeaponTuning {
  // ---- inventory ----
  bool cycleSelect = true;
  bool addsToTotalWeaps = true;
  bool dropWillDupe = false;
  std::string weaponDropObj;  // template of the pickup spawned when dropped
  bool verticalWeapon = false;
  bool unarmed = false;  // the empty-hands slot
  bool useLight = false;

  // ---- firing ----
  int damage = 10;
  int force = 200;
  float range = 100;        // m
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
  float fuseTime = 2;                         // s
  bool semiAuto = false, burstFire = false, burstAndAuto = false, fireModeSelectable = false;
  int burstShots = 3;
  bool fireableUnderwater = true;
  bool silentShots = false;          // as set up; the state keeps the current value
  engine::LayerMask bulletMask = 0;  // layers shots hit
  float shotOriginDist = 0.5f;       // m
  float shotSpread = 0;
  bool useWeaponKick = true;
  float kickUp = 7, kickSide = 2, kickRoll = 15;  // degrees
  bool useViewClimb = false;
  float viewClimbUp = 1, viewClimbSide = 1, viewClimbRight = 0.75f;
  bool useRecoilIncrease = false;
  int shotsBeforeRecoil = 4;
  float viewKickIncrease = 1.75f, aimDirRecoilIncrease = 2;
  float meleeSwingDelay = 0;  // s; > 0 marks a melee weapon
  float offhandMeleeDamage = 0;
  bool zoomIsBlock = false, shootFromBlock = false;
  float blockDefenseAmt = 0.5f, blockCoverage = 0.45f;
  bool onlyBlockMelee = false, hitCancelsBlock = true;
  bool canZoom = true, canJumpZoom = false;
  float zoomSensitivity = 0.3f;
  float zoomFOV = 55, zoomFOVDz = 53, zoomFOVTp = 0;  // degrees
  bool showAimingCrosshair = true, showZoomedCrosshair = false;
  float readyTime = 0.6f;       // s
  double schedulingTime = 0.1;  // s the shot schedule looks ahead
  engine::AudioClipPtr fireSnd, meleeSnd, noammoSnd, pullSnd, blockSound;
  float fireVol = 0.9f;
  bool useTracers = false;
  float tracerDist = 3, tracerDistSwim = 1;  // m ahead of the shot origin (behind under water)
  // A tracer on the first shot of a burst and on every this many after; 0: none.
  int tracerEvery = 1;
  bool spawnShell = false;
  int shellRBPoolIndex = 2;  // the pool entry of the casings
  float shellRotateUp = 0.25f, shellRotateSide = 0.25f;
  float shellDuration = 5;           // s a casing stays in the world
  float muzzleLightDelay = 0.1f;     // s
  float muzzleLightReduction = 100;  // intensity per second
  int barrelSmokeShots = 6;          // a burst this long leaves the barrel smoking
  // The model darkens while the sun is hidden from the player's eyes.
  bool shadeWeapon = false;
  bool manualShadingMode = false;
  float updateInterval = 0.5f;  // s between sun tests
  engine::Color shadeColor{0.45f, 0.45f, 0.48f, 1};

  // ---- view (read by Ironsights, GunSway and WeaponPivot) ----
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
  int maxAmmo = 999;
  int bulletsPerClip = 30;
  int bulletsToReload = 50;
  bool doReload = true;
  bool nonReloadWeapon = false;
  bool meleeIfNoAmmo = false;
  float reloadTime = 1.75f;  // s, per step for round-by-round
  float reloadLastTime = 1.2f;
  float offhandThrowReadyMod = 0.4f;
  engine::AudioClipPtr reloadSnd, reloadLastSnd, readySnd;
  bool pistolSprintAnim = false;
  bool tpUseShotgunAnims = false;

  bool isMelee() const { return meleeSwingDelay > 0; }
  // Whether the weapon reloads round by round (a step smaller than the magazine).
  bool reloadsRoundByRound() const { return bulletsToReload != bulletsPerClip; }
};

// Started by data, changed by play: ownership, slot, light and rounds.
struct WeaponStock {
  bool haveWeapon = false;
  bool droppable = true;
  int weaponNumber = 0;  // overwritten with the slot index by the inventory
  bool lightOn = false;
  int ammo = 150;       // reserve (for weapons without magazine: the rounds themselves)
  int bulletsLeft = 0;  // in the magazine
};

// The weapon's running state; nothing here is read from data.
struct WeaponState {
  // ---- inventory ----
  bool sprintAnimState = false;
  bool sprintState = false;
  bool isOffhandThrow = false;

  // ---- firing ----
  float damageAmt = 0;
  float rangeAmt = 0;
  float fireHoldTimer = 0, fireHoldMult = 0;
  bool silentShots = false;
  std::uint32_t liquidMask = 0;  // bulletMask below a water surface
  float shotSpreadAmt = 0;
  bool meleeActive = false;
  bool offhandMeleeActive = false;
  bool canShoot = true;
  bool shooting = false;
  float shootStartTime = -1;  // s
  float recoveryTime = 0, recoveryTimeAmt = 0.4f;
  float startTime = 0, readyTimeAmt = 0;
  double nextFireTime = 0, lastFireTime = 0;
  double firingPauseMinimumTime = 0.097;
  double clockTime = 0;  // the shot clock at the last request, s
  float oldTime = 0;
  bool oldTimeChecked = false, audioDisabled = false;
  bool usedAudioClock = true;  // the last request ran on the audio clock
  bool lastClockWasAudio = true;
  bool semiState = false, burstState = false, burstHold = false;
  int burstShotsFired = 0;
  int bulletsJustFired = 0;
  bool cantFireState = false, waterFireState = false;
  int hitCount = 0;
  engine::Vector3 direction, weaponLookDirection, lookDirection, origin;
  float firePitch = 1;
  float muzzleFlashReduction = 6.5f;  // alpha per second
  float randZkick = 0;
  bool doReleaseFire = false;
  bool fireOnReleaseState = false, releaseAnimState = false, pullAnimState = false;
  float pullTimer = 0, releaseTimer = 0;
  // Target of the weapon's own angles (degrees); they ease toward it.
  engine::Vector3 gunAngleTarget;

  // ---- ammunition ----
  int bulletsNeeded = 0;
  int bulletsReloaded = 0;
  float reloadStartTime = 0, reloadEndTime = 0;
  float reloadLastStartTime = 0;
  bool lastReload = false;
  bool sprintReloadState = false;

  // Input copied from the walker each frame.
  float horizontal = 0, vertical = 0;

  // ---- read-outs (the HUD, benchmarks and tests) ----
  int shotsFired = 0;  // shots released (all pellets count as one)
  int barrelSmokePuffs = 0;
  int refusals = 0;                        // shot requests a gate refused
  std::vector<double> shotTimes;           // clock values of the latest shots (the last 64)
  float lastKickUp = 0, lastKickSide = 0;  // degrees, drawn for the last shot
  engine::Ref<engine::GameObject> lastProjectile;
  float lastLaunchStrength = 0;
  float lastFuse = 0;
};

}  // namespace kestrel
