/*
 * Runs one weapon of the player's arsenal: its registration, set-up, draw, per-frame step, reload
 * and muzzle effects. setUp brings the stock into range once, initializeWeapon readies the weapon
 * on a switch, and step then works only while the inventory names this weapon as the one in hand.
 * Each step copies the walker's input from the shared WeaponHost, runs the reload checks, decides
 * whether the weapon is raised, and then drives trigger state, animations, sounds and effects. The
 * methods pass results to each other through state, and the reloading flag is shared with the
 * inventory's Ironsights.
 */
#include "player/weapons/weapon_behavior.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_types.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_components.h"
#include "player/weapons/ironsights.h"
#include "player/weapons/player_weapons.h"

namespace kestrel {

using engine::Vector3;

namespace {

constexpr int kWaterLayer = 18;

// Host for a weapon that finds no inventory. It lets host() return a pointer that callers
// dereference without a check. All such weapons share this one object, so a write through one is
// seen by the others.
WeaponHost& fallbackHost() {
  static WeaponHost host;
  return host;
}

}  // namespace

namespace {

// A base's member pointer converts to the component's, so each field of the
// tuning and the stock reflects on its own under its scene name.
template <class F>
void tuningField(engine::TypeBuilder& t, const char* name, F WeaponTuning::*member) {
  t.field<WeaponBehavior, F>(name, static_cast<F WeaponBehavior::*>(member));
}
template <class F>
void stockField(engine::TypeBuilder& t, const char* name, F WeaponStock::*member) {
  t.field<WeaponBehavior, F>(name, static_cast<F WeaponBehavior::*>(member));
}

}  // namespace

// The strings are the names scene data is bound by, so a member may be renamed but its string has
// to stay; "PistolSprintAnim" already differs from its member in case.
void WeaponBehavior::reflect(engine::TypeBuilder& t) {
  t.order(20);
  stockField(t, "haveWeapon", &WeaponStock::haveWeapon);
  stockField(t, "droppable", &WeaponStock::droppable);
  stockField(t, "weaponNumber", &WeaponStock::weaponNumber);
  stockField(t, "lightOn", &WeaponStock::lightOn);
  stockField(t, "ammo", &WeaponStock::ammo);
  stockField(t, "bulletsLeft", &WeaponStock::bulletsLeft);
  tuningField(t, "cycleSelect", &WeaponTuning::cycleSelect);
  tuningField(t, "addsToTotalWeaps", &WeaponTuning::addsToTotalWeaps);
  tuningField(t, "dropWillDupe", &WeaponTuning::dropWillDupe);
  tuningField(t, "weaponDropObj", &WeaponTuning::weaponDropObj);
  tuningField(t, "verticalWeapon", &WeaponTuning::verticalWeapon);
  tuningField(t, "unarmed", &WeaponTuning::unarmed);
  tuningField(t, "useLight", &WeaponTuning::useLight);
  tuningField(t, "damage", &WeaponTuning::damage);
  tuningField(t, "force", &WeaponTuning::force);
  tuningField(t, "range", &WeaponTuning::range);
  tuningField(t, "fireRate", &WeaponTuning::fireRate);
  tuningField(t, "projectileCount", &WeaponTuning::projectileCount);
  tuningField(t, "projectilePoolIndex", &WeaponTuning::projectilePoolIndex);
  tuningField(t, "projSpawnForward", &WeaponTuning::projSpawnForward);
  tuningField(t, "projectileForce", &WeaponTuning::projectileForce);
  tuningField(t, "pullProjectileForce", &WeaponTuning::pullProjectileForce);
  tuningField(t, "minimumProjForce", &WeaponTuning::minimumProjForce);
  tuningField(t, "projRotUp", &WeaponTuning::projRotUp);
  tuningField(t, "projRotSide", &WeaponTuning::projRotSide);
  tuningField(t, "fireOnRelease", &WeaponTuning::fireOnRelease);
  tuningField(t, "pullTime", &WeaponTuning::pullTime);
  tuningField(t, "releaseTime", &WeaponTuning::releaseTime);
  tuningField(t, "maxHoldTime", &WeaponTuning::maxHoldTime);
  tuningField(t, "fuseTime", &WeaponTuning::fuseTime);
  tuningField(t, "semiAuto", &WeaponTuning::semiAuto);
  tuningField(t, "burstFire", &WeaponTuning::burstFire);
  tuningField(t, "burstAndAuto", &WeaponTuning::burstAndAuto);
  tuningField(t, "fireModeSelectable", &WeaponTuning::fireModeSelectable);
  tuningField(t, "burstShots", &WeaponTuning::burstShots);
  tuningField(t, "fireableUnderwater", &WeaponTuning::fireableUnderwater);
  tuningField(t, "silentShots", &WeaponTuning::silentShots);
  tuningField(t, "bulletMask", &WeaponTuning::bulletMask);
  tuningField(t, "shotOriginDist", &WeaponTuning::shotOriginDist);
  tuningField(t, "shotSpread", &WeaponTuning::shotSpread);
  tuningField(t, "useWeaponKick", &WeaponTuning::useWeaponKick);
  tuningField(t, "kickUp", &WeaponTuning::kickUp);
  tuningField(t, "kickSide", &WeaponTuning::kickSide);
  tuningField(t, "kickRoll", &WeaponTuning::kickRoll);
  tuningField(t, "useViewClimb", &WeaponTuning::useViewClimb);
  tuningField(t, "viewClimbUp", &WeaponTuning::viewClimbUp);
  tuningField(t, "viewClimbSide", &WeaponTuning::viewClimbSide);
  tuningField(t, "viewClimbRight", &WeaponTuning::viewClimbRight);
  tuningField(t, "useRecoilIncrease", &WeaponTuning::useRecoilIncrease);
  tuningField(t, "shotsBeforeRecoil", &WeaponTuning::shotsBeforeRecoil);
  tuningField(t, "viewKickIncrease", &WeaponTuning::viewKickIncrease);
  tuningField(t, "aimDirRecoilIncrease", &WeaponTuning::aimDirRecoilIncrease);
  tuningField(t, "meleeSwingDelay", &WeaponTuning::meleeSwingDelay);
  tuningField(t, "offhandMeleeDamage", &WeaponTuning::offhandMeleeDamage);
  tuningField(t, "zoomIsBlock", &WeaponTuning::zoomIsBlock);
  tuningField(t, "shootFromBlock", &WeaponTuning::shootFromBlock);
  tuningField(t, "blockDefenseAmt", &WeaponTuning::blockDefenseAmt);
  tuningField(t, "blockCoverage", &WeaponTuning::blockCoverage);
  tuningField(t, "onlyBlockMelee", &WeaponTuning::onlyBlockMelee);
  tuningField(t, "hitCancelsBlock", &WeaponTuning::hitCancelsBlock);
  tuningField(t, "canZoom", &WeaponTuning::canZoom);
  tuningField(t, "canJumpZoom", &WeaponTuning::canJumpZoom);
  tuningField(t, "zoomSensitivity", &WeaponTuning::zoomSensitivity);
  tuningField(t, "zoomFOV", &WeaponTuning::zoomFOV);
  tuningField(t, "zoomFOVDz", &WeaponTuning::zoomFOVDz);
  tuningField(t, "zoomFOVTp", &WeaponTuning::zoomFOVTp);
  tuningField(t, "showAimingCrosshair", &WeaponTuning::showAimingCrosshair);
  tuningField(t, "showZoomedCrosshair", &WeaponTuning::showZoomedCrosshair);
  tuningField(t, "readyTime", &WeaponTuning::readyTime);
  tuningField(t, "schedulingTime", &WeaponTuning::schedulingTime);
  tuningField(t, "fireSnd", &WeaponTuning::fireSnd);
  tuningField(t, "meleeSnd", &WeaponTuning::meleeSnd);
  tuningField(t, "noammoSnd", &WeaponTuning::noammoSnd);
  tuningField(t, "pullSnd", &WeaponTuning::pullSnd);
  tuningField(t, "blockSound", &WeaponTuning::blockSound);
  tuningField(t, "fireVol", &WeaponTuning::fireVol);
  tuningField(t, "useTracers", &WeaponTuning::useTracers);
  tuningField(t, "tracerDist", &WeaponTuning::tracerDist);
  tuningField(t, "tracerDistSwim", &WeaponTuning::tracerDistSwim);
  tuningField(t, "tracerEvery", &WeaponTuning::tracerEvery);
  tuningField(t, "spawnShell", &WeaponTuning::spawnShell);
  tuningField(t, "shellRBPoolIndex", &WeaponTuning::shellRBPoolIndex);
  tuningField(t, "shellRotateUp", &WeaponTuning::shellRotateUp);
  tuningField(t, "shellRotateSide", &WeaponTuning::shellRotateSide);
  tuningField(t, "shellDuration", &WeaponTuning::shellDuration);
  tuningField(t, "muzzleLightDelay", &WeaponTuning::muzzleLightDelay);
  tuningField(t, "muzzleLightReduction", &WeaponTuning::muzzleLightReduction);
  tuningField(t, "barrelSmokeShots", &WeaponTuning::barrelSmokeShots);
  tuningField(t, "shadeWeapon", &WeaponTuning::shadeWeapon);
  tuningField(t, "manualShadingMode", &WeaponTuning::manualShadingMode);
  tuningField(t, "updateInterval", &WeaponTuning::updateInterval);
  tuningField(t, "shadeColor", &WeaponTuning::shadeColor);
  tuningField(t, "unzoomXPosition", &WeaponTuning::unzoomXPosition);
  tuningField(t, "unzoomYPosition", &WeaponTuning::unzoomYPosition);
  tuningField(t, "unzoomZPosition", &WeaponTuning::unzoomZPosition);
  tuningField(t, "zoomXPosition", &WeaponTuning::zoomXPosition);
  tuningField(t, "zoomYPosition", &WeaponTuning::zoomYPosition);
  tuningField(t, "zoomZPosition", &WeaponTuning::zoomZPosition);
  tuningField(t, "backstabXPosition", &WeaponTuning::backstabXPosition);
  tuningField(t, "backstabYPosition", &WeaponTuning::backstabYPosition);
  tuningField(t, "backstabZPosition", &WeaponTuning::backstabZPosition);
  tuningField(t, "crouchYPosition", &WeaponTuning::crouchYPosition);
  tuningField(t, "crouchXPosition", &WeaponTuning::crouchXPosition);
  tuningField(t, "crouchWalkYPosition", &WeaponTuning::crouchWalkYPosition);
  tuningField(t, "walkYPosition", &WeaponTuning::walkYPosition);
  tuningField(t, "sprintXPosition", &WeaponTuning::sprintXPosition);
  tuningField(t, "sprintYPosition", &WeaponTuning::sprintYPosition);
  tuningField(t, "sprintZPosition", &WeaponTuning::sprintZPosition);
  tuningField(t, "walkBobPosition", &WeaponTuning::walkBobPosition);
  tuningField(t, "walkBobAngles", &WeaponTuning::walkBobAngles);
  tuningField(t, "sprintBobPosition", &WeaponTuning::sprintBobPosition);
  tuningField(t, "sprintBobAngles", &WeaponTuning::sprintBobAngles);
  tuningField(t, "crouchBobPosition", &WeaponTuning::crouchBobPosition);
  tuningField(t, "crouchBobAngles", &WeaponTuning::crouchBobAngles);
  tuningField(t, "proneBobPosition", &WeaponTuning::proneBobPosition);
  tuningField(t, "proneBobAngles", &WeaponTuning::proneBobAngles);
  tuningField(t, "zoomBobPosition", &WeaponTuning::zoomBobPosition);
  tuningField(t, "zoomBobAngles", &WeaponTuning::zoomBobAngles);
  tuningField(t, "swayAmountUnzoomed", &WeaponTuning::swayAmountUnzoomed);
  tuningField(t, "swayAmountZoomed", &WeaponTuning::swayAmountZoomed);
  tuningField(t, "idleSwayAmt", &WeaponTuning::idleSwayAmt);
  tuningField(t, "swimIdleSwayAmt", &WeaponTuning::swimIdleSwayAmt);
  tuningField(t, "zoomIdleSwayAmt", &WeaponTuning::zoomIdleSwayAmt);
  tuningField(t, "strafeSideUnzoom", &WeaponTuning::strafeSideUnzoom);
  tuningField(t, "strafeSideZoom", &WeaponTuning::strafeSideZoom);
  tuningField(t, "strafeSideSprint", &WeaponTuning::strafeSideSprint);
  tuningField(t, "kickBackAmtUnzoom", &WeaponTuning::kickBackAmtUnzoom);
  tuningField(t, "kickBackAmtZoom", &WeaponTuning::kickBackAmtZoom);
  tuningField(t, "pullBackAmt", &WeaponTuning::pullBackAmt);
  tuningField(t, "verticalDZUpper", &WeaponTuning::verticalDZUpper);
  tuningField(t, "verticalDZLower", &WeaponTuning::verticalDZLower);
  tuningField(t, "horizontalDZ", &WeaponTuning::horizontalDZ);
  tuningField(t, "maxAmmo", &WeaponTuning::maxAmmo);
  tuningField(t, "bulletsPerClip", &WeaponTuning::bulletsPerClip);
  tuningField(t, "bulletsToReload", &WeaponTuning::bulletsToReload);
  tuningField(t, "doReload", &WeaponTuning::doReload);
  tuningField(t, "nonReloadWeapon", &WeaponTuning::nonReloadWeapon);
  tuningField(t, "meleeIfNoAmmo", &WeaponTuning::meleeIfNoAmmo);
  tuningField(t, "reloadTime", &WeaponTuning::reloadTime);
  tuningField(t, "reloadLastTime", &WeaponTuning::reloadLastTime);
  tuningField(t, "offhandThrowReadyMod", &WeaponTuning::offhandThrowReadyMod);
  tuningField(t, "reloadSnd", &WeaponTuning::reloadSnd);
  tuningField(t, "reloadLastSnd", &WeaponTuning::reloadLastSnd);
  tuningField(t, "readySnd", &WeaponTuning::readySnd);
  tuningField(t, "PistolSprintAnim", &WeaponTuning::pistolSprintAnim);
  tuningField(t, "tpUseShotgunAnims", &WeaponTuning::tpUseShotgunAnims);
  t.field("lightConeMesh", &WeaponBehavior::lightConeMesh)
      .field("spot", &WeaponBehavior::spot)
      .field("point", &WeaponBehavior::point)
      .field("muzzleFlash", &WeaponBehavior::muzzleFlash)
      .field("muzzleLight", &WeaponBehavior::muzzleLight)
      .field("shotOrigin", &WeaponBehavior::shotOrigin)
      .field("shellEjectPosition", &WeaponBehavior::shellEjectPosition)
      .field("barrelSmoke", &WeaponBehavior::barrelSmoke)
      .field("sunLightObj", &WeaponBehavior::sunLightObj);
  // Operations keep the names bindings and routines reach them by.
  t.operation("Fire", &WeaponBehavior::fire)
      .operation("FireOneShot", &WeaponBehavior::fireOneShot)
      .operation("WeaponKick", &WeaponBehavior::weaponKick)
      .operation("Reload", &WeaponBehavior::reload)
      .operation("CheckForReload", &WeaponBehavior::checkForReload)
      .operation("CancelWeaponPull", &WeaponBehavior::cancelWeaponPull)
      .operation("InitializeWeapon", &WeaponBehavior::initializeWeapon);
}

// ---- collaborators ----

PlayerWeapons* WeaponBehavior::inventory() const {
  if (auto* p = gameObject().getComponentInParent<PlayerWeapons>()) return p;
  return PlayerWeapons::current(runtime());
}

WeaponHost* WeaponBehavior::host() const {
  PlayerWeapons* inv = inventory();
  return inv ? &inv->host : &fallbackHost();
}

Ironsights* WeaponBehavior::ironsights() const {
  PlayerWeapons* inv = inventory();
  return inv ? inv->IronsightsComponent.get() : nullptr;
}

engine::Animator* WeaponBehavior::animator() const {
  if (auto* a = getComponent<engine::Animator>()) return a;
  return gameObject().getComponentInChildren<engine::Animator>(true);
}

engine::AudioSource* WeaponBehavior::source(int index) const {
  PlayerWeapons* inv = inventory();
  return inv ? inv->source(index) : nullptr;
}

namespace {
void trigger(engine::Animator* a, const char* name) {
  if (a) a->setTrigger(name);
}
void cameraTrigger(PlayerWeapons* inv, const char* name) {
  if (!inv) return;
  if (engine::Animator* cam = inv->CameraAnimatorComponent.get()) {
    cam->speed = 1;
    cam->setTrigger(name);
  }
}
}  // namespace

// The flag on Ironsights is the one that counts; the weapon's own copy answers only when there is
// no Ironsights. setReloading() writes both.
bool WeaponBehavior::reloading() const {
  Ironsights* iron = ironsights();
  return iron ? iron->reloading : reloading_;
}

void WeaponBehavior::setReloading(bool value) {
  reloading_ = value;
  if (Ironsights* iron = ironsights()) iron->reloading = value;
}

bool WeaponBehavior::hidden() const { return host()->hideWeapon; }

// True for a weapon that neither reloads nor is marked nonReloadWeapon once its ammo is gone, such
// as a thrown one with ammo 0. It hides the model in step() and keeps the weapon lowered in
// decideCanShoot().
bool WeaponBehavior::emptyThrow() const { return !doReload && !nonReloadWeapon && ammo <= 0; }

// The delay counts from the last draw in initializeWeapon(): with startTime 10 and readyTimeAmt
// 0.5 the weapon is ready only after 10.5.
bool WeaponBehavior::isReady() const {
  return time().time() - state.startTime > state.readyTimeAmt;
}

// ---- set-up ----

void WeaponBehavior::awake() { setUp(); }

void WeaponBehavior::start() { setUp(); }

// awake(), start() and initializeWeapon() all call this; whichever comes first does the work and
// the flag turns the others into no-ops. A second run would reset the shot time and spread in the
// middle of play.
void WeaponBehavior::setUp() {
  if (setUpDone_) return;
  setUpDone_ = true;
  // A melee weapon counts as fully loaded; others are held between 0 and a full magazine, so 40
  // rounds in a magazine of 30 become 30.
  bulletsLeft = isMelee() ? bulletsPerClip : engine::math::clamp(bulletsLeft, 0, bulletsPerClip);
  ammo = engine::math::clamp(ammo, 0, std::max(0, maxAmmo));
  bulletsToReload = engine::math::clamp(bulletsToReload, 0, std::max(0, bulletsPerClip));
  state.liquidMask = bulletMask & ~engine::layerBit(kWaterLayer);
  // One second before time zero, so a weapon that has not fired yet does not look as if it had
  // just fired when the clock starts.
  state.shootStartTime = -1;
  state.shotSpreadAmt = shotSpread;
  state.silentShots = silentShots;
  // Alpha lost per second. From a starting alpha of 0.5 the flash lasts about 0.14 s at 3.5, 0.08
  // s at 6.5 and 0.25 s at 2, the rate for several projectiles whatever the fire mode.
  state.muzzleFlashReduction = semiAuto ? 3.5f : 6.5f;
  if (projectileCount > 1) state.muzzleFlashReduction = 2;
  state.recoveryTimeAmt = pistolSprintAnim ? 0.2f : 0.4f;
  state.firingPauseMinimumTime = fireRate;
  if (auto* m = muzzleFlash.get()) m->setActive(false);
  if (auto* l = muzzleLight.get()) l->setActive(false);
}

void WeaponBehavior::initializeWeapon() {
  setUp();
  PlayerWeapons* inv = inventory();
  const float now = time().time();
  if (engine::AudioSource* fire = source(0)) {
    fire->clip = fireSnd;
    fire->spatialBlend = 0;
  }
  state.firingPauseMinimumTime = fireRate;
  // Drops a half-finished pull from the last time the weapon was out. It stops source 1, so it
  // must come before the ready sound is played there.
  cancelWeaponPull(false);
  if (useLight) {
    for (auto* part : {lightConeMesh.get(), spot.get(), point.get()})
      if (part) part->setActive(lightOn);
  }
  const bool realWeapon = weaponNumber != 0 && !unarmed;
  // A switch still counts as running for 0.87 s after switchTime: one stamped at 12 s is honoured
  // until 12.87 s, even if the switching flag has already been cleared.
  const bool switching = inv && (inv->switching || now < inv->switchTime + 0.87f);
  if (realWeapon && (ammo > 0 || doReload || isMelee()) && time().timeSinceLevelLoad() > 2 &&
      switching) {
    stopRoutine("Reload");
    setReloading(false);
    state.startTime = now;
    // The angles jump to their target with no leftover speed, so the weapon does not swing in from
    // where it was when put away.
    gunAngles_ = state.gunAngleTarget;
    angleVelocity_ = {};
    // The flag is used up by this draw. After an offhand throw the ready time is scaled by
    // offhandThrowReadyMod, and neither the ready sound nor the Ready animation is started.
    if (state.isOffhandThrow) {
      state.isOffhandThrow = false;
      state.readyTimeAmt = readyTime * offhandThrowReadyMod;
    } else {
      state.readyTimeAmt = readyTime;
      if (engine::AudioSource* fx = source(1); fx && readySnd) fx->playOneShot(readySnd, 1);
      if (!(inv && inv->offhandThrowActive)) trigger(animator(), "Ready");
    }
  }
}

// ---- per frame ----

void WeaponBehavior::update() { step(); }

void WeaponBehavior::step() {
  const engine::Time& t = time();
  // Nothing advances while time stands still; the smoothing near the end also needs a time step
  // above zero.
  if (t.timeScale() <= 0 || t.deltaTime() <= 0) return;
  PlayerWeapons* inv = inventory();
  if (!inv || inv->CurrentWeaponBehaviorComponent.get() != this) return;
  WeaponHost& h = inv->host;
  const float now = t.time();

  // 1. Input from the walker.
  state.horizontal = h.inputX;
  state.vertical = h.inputY;

  // 2. Aim data.
  const engine::Transform* cam = inv->cameraTransform();
  const Vector3 camPos = cam ? cam->position() : transform().position();
  const engine::Transform* parent = transform().parent();
  const Vector3 forward = parent ? parent->forward() : transform().forward();
  state.weaponLookDirection = ((camPos + forward * 20.0f) - camPos).normalized();
  // Shots start at the shotOrigin object if there is one, else shotOriginDist behind the muzzle
  // flash along its forward axis, else at the camera.
  if (auto* so = shotOrigin.get()) {
    state.origin = so->transform().position();
  } else if (auto* mf = muzzleFlash.get()) {
    state.origin = mf->transform().position() - mf->transform().forward() * shotOriginDist;
  } else {
    state.origin = camPos;
  }

  shadeStep(camPos);

  // 3. A thrown weapon with nothing left to throw is put away (its model
  // is the first child).
  if (!doReload && !nonReloadWeapon && transform().childCount() > 0) {
    engine::GameObject& model = transform().child(0)->gameObject();
    if (model.activeSelf() == emptyThrow()) model.setActive(!emptyThrow());
  }

  // 4. Reload checks and whether the weapon is raised.
  const bool alive = h.hitPoints >= 1;
  // reloadChecks() runs first: it works with canShoot from the previous frame, and a reload it
  // breaks off is already cleared when decideCanShoot() reads the flag. With empty hands or a dead
  // player canShoot is not updated here.
  if (alive && weaponNumber != 0 && !unarmed) {
    reloadChecks();
    decideCanShoot();
  }

  // 5. Trigger bookkeeping.
  engine::AudioSource* fx = source(1);
  // Letting go of the trigger re-arms it for the next press. While it stays up, the audio clock is
  // sampled at most every 2 s, or at once when oldTimeChecked is unset.
  if (!h.fireHold) {
    state.waterFireState = false;
    state.cantFireState = true;
    state.semiState = false;
    if (now - oldTimeStamp_ >= 2 || !state.oldTimeChecked) {
      state.oldTime = static_cast<float>(audioClock());
      oldTimeStamp_ = now;
      state.oldTimeChecked = true;
    }
  } else if (bulletsLeft <= 0 && ammo <= 0 && doReload && !meleeIfNoAmmo) {
    engine::Animator* a = animator();
    const float animTime = a ? a->currentNormalizedTime() : 1.0f;
    // One dry click per press: cantFireState is set while the trigger is up and cleared by the
    // click. The current animation must be more than 65% through, and a weapon without an animator
    // passes as if finished.
    if (state.cantFireState && animTime > 0.65f) {
      if (fx && noammoSnd) fx->playOneShot(noammoSnd, 1);
      ++clicks_;
      state.cantFireState = false;
      state.shooting = false;
    }
  }

  if (state.lastReload && now - state.reloadLastStartTime >= reloadLastTime)
    state.lastReload = false;

  // 6. The burst-of-fire count fades after a pause.
  if (now - state.shootStartTime > fireRate + 0.2f) state.bulletsJustFired = 0;

  // 7. Running animation.
  const bool loweredForRun =
      !state.canShoot && !hidden() && !h.crouched && !reloading() && !h.cancelSprint && h.moving;
  // sprintAnimPlayed_ makes each trigger fire once per change. If the weapon is lowered but
  // loweredForRun is false, as in a reload on the run, neither branch runs and the flag stays as
  // it was.
  if (loweredForRun && !sprintAnimPlayed_) {
    trigger(animator(), "Sprinting");
    sprintAnimPlayed_ = true;
    inv->sprintSwitchTime = now;
  } else if (state.canShoot && sprintAnimPlayed_) {
    trigger(animator(), "SprintingReverse");
    sprintAnimPlayed_ = false;
    inv->sprintSwitchTime = now;
  }

  // 8. Pitch follows the time scale.
  if (fx) fx->pitch = t.timeScale();
  // Both fire sources also carry the shot's own pitch: firePitch 1.1 at time scale 0.5 gives 0.55.
  for (int i : {0, 2})
    if (engine::AudioSource* s = source(i)) s->pitch = state.firePitch * t.timeScale();

  // 9. Reload request.
  if (h.reloadPress && checkForReload()) state.sprintReloadState = true;

  // 10. Pull and release of thrown weapons.
  if (fireOnRelease) fireOnReleaseStep();

  // 11. Firing modes.
  modeStep();

  muzzleStep(now, t.deltaTime());
  barrelSmokeStep();

  // 12. Shooting fades 0.2 s after the last shot.
  if (now - state.shootStartTime > 0.2f) state.shooting = false;

  // 13. Weapon angles ease toward their target.
  const float dt = t.deltaTime();
  gunAngles_.x = engine::math::smoothDampAngle(gunAngles_.x, state.gunAngleTarget.x,
                                               angleVelocity_.x, 0.14f, dt);
  gunAngles_.y = engine::math::smoothDampAngle(gunAngles_.y, state.gunAngleTarget.y,
                                               angleVelocity_.y, 0.14f, dt);
  gunAngles_.z = engine::math::smoothDampAngle(gunAngles_.z, state.gunAngleTarget.z,
                                               angleVelocity_.z, 0.14f, dt);
  transform().setLocalRotation(engine::Quaternion::euler(gunAngles_));
}

double WeaponBehavior::audioClock() {
  if (auto* audio = runtime().findSystem<engine::AudioSystem>()) return audio->dspTime();
  return runtime().system<engine::AudioSystem>().dspTime();
}

// Starts from raised and looks for reasons to lower the weapon: a climb, movement while sprinting
// or prone, or nothing left to throw. The result goes to state.canShoot, which the reload checks
// and the running animation read.
void WeaponBehavior::decideCanShoot() {
  WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  Ironsights* iron = ironsights();
  const float now = time().time();
  const bool wasRaised = state.canShoot;
  bool raised = true;
  if (h.hideWeapon) {
    cancelWeaponPull(false);
    if (inv) inv->pullGrenadeState = inv->grenadeThrownState = inv->offhandThrowActive = false;
    if (h.lowerGunForClimb) {
      if (iron) iron->climbMove = isMelee() ? -1.4f : -0.4f;
      raised = false;
    }
  } else {
    if (iron) iron->climbMove = 0;
    if (h.sprintActive || h.prone) {
      const bool aimingGun = h.zoomed && !isMelee();
      const bool firingStanding = h.fireHold && !h.prone;
      const bool input = h.sprintForwardOnly ? h.inputY > 0 : (h.inputX != 0 || h.inputY != 0);
      // All of these must hold to lower the weapon. Sprinting with inputY 1 lowers it; holding
      // fire while standing, aiming a gun, crouching, jumping or having fallen 0.75 or more keeps
      // it up. So does a reload, unless sprintReload allows reloading on the run. Firing while
      // prone does not count, so a moving prone player still has it lowered.
      if ((!reloading() || h.sprintReload) && !h.crouched && !aimingGun && !h.cancelSprint &&
          !h.jumping && h.fallingDistance < 0.75f && !firingStanding && input)
        raised = false;
    }
  }
  if (emptyThrow()) raised = false;
  state.canShoot = raised;
  if (raised && !wasRaised) state.recoveryTime = now;
  if (raised && !reloading()) state.sprintReloadState = false;
}

// ---- reloading ----

bool WeaponBehavior::checkForReload() {
  // Refused while reloading, with no reserve, with a full magazine, within fireRate of the last
  // shot or with the trigger held. True means the routine was started; reload() can still refuse
  // for its own reasons, such as a hidden weapon.
  WeaponHost& h = *host();
  const float now = time().time();
  if (reloading() || ammo <= 0 || !doReload || bulletsLeft >= bulletsPerClip) return false;
  if (now - state.shootStartTime <= fireRate || h.fireHold) return false;
  if (!isActiveAndEnabled()) return false;
  state.sprintReloadState = true;
  startRoutine("Reload", reload());
  return true;
}

void WeaponBehavior::reloadChecks() {
  if (!doReload || state.offhandMeleeActive) return;
  WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  const float now = time().time();
  const bool moveInput = h.inputX != 0 || h.inputY != 0;
  if (h.sprintActive && moveInput && !h.fireHold && !h.cancelSprint && !h.sprintReload) {
    if (reloading()) interruptReload();
    return;
  }
  if (reloading()) {
    // Holding fire ends a round-by-round reload, but only once two steps' worth of rounds are in
    // and reloadTime has passed since the last step; with bulletsToReload 1 that is two rounds.
    if (reloadsRoundByRound() && h.fireHold && state.bulletsReloaded >= 2 * bulletsToReload &&
        now - state.reloadEndTime >= reloadTime) {
      interruptReload();
    } else if (h.hideWeapon) {
      interruptReload();
    }
    return;
  }
  // A magazine of no rounds would reload for ever.
  if (bulletsLeft < 1 && bulletsPerClip > 0 && now - state.shootStartTime > fireRate &&
      (state.canShoot || h.sprintReload) && ammo > 0 && !(inv && inv->switching) && !h.hideWeapon &&
      isReady()) {
    startRoutine("Reload", reload());
  }
}

// Ends a reload early. A magazine reload stopped in its first half, or with sprintReloadState set,
// gives no rounds; otherwise the magazine counts as changed and the rounds are moved here, because
// the routine that would have moved them is stopped. Round-by-round reloads keep what each
// finished step has already added.
void WeaponBehavior::interruptReload() {
  const float now = time().time();
  setReloading(false);
  stopRoutine("Reload");
  const bool roundByRound = reloadsRoundByRound();
  if (roundByRound) {
    // Times far in the past make the elapsed-time tests pass at once: at 5 s the last step looks
    // 21 s old. Clearing the count lets the next reload take its first step without a wait.
    state.reloadStartTime = state.reloadEndTime = state.reloadLastStartTime = -16;
    state.bulletsReloaded = 0;
  }
  cameraTrigger(inventory(), "CamIdle");
  if (roundByRound || now - state.reloadStartTime < reloadTime * 0.5f || state.sprintReloadState) {
    if (engine::AudioSource* fx = source(1)) {
      fx->stop();
      fx->clip = nullptr;
    }
    if (!roundByRound) trigger(animator(), "Reload");
  } else {
    const int missing = std::max(0, bulletsPerClip - bulletsLeft);
    const int moved = std::min(missing, ammo);
    bulletsLeft += moved;
    ammo -= moved;
    state.sprintReloadState = true;
  }
}

// A magazine reload is one pass: start sound and animations, wait reloadTime, then move the
// rounds. A round-by-round reload adds one step per pass and starts itself again until the
// magazine is full or the reserve is empty. With 5 of 8 rounds, steps of 1 and ample reserve,
// three passes give 6, 7 and 8, and a fourth finds nothing needed and closes the reload.
engine::TimedRoutine WeaponBehavior::reload() {
  WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  const engine::Time& t = time();
  const bool sprintBlocks =
      h.sprintActive &&
      (std::fabs(state.horizontal) > 0.75f || std::fabs(state.vertical) > 0.75f) &&
      !h.cancelSprint && !h.sprintReload;
  // These refusals are checked again on each pass, so a round-by-round reload also stops here when
  // the reserve has run out.
  if (state.offhandMeleeActive || h.hideWeapon || t.timeSinceLevelLoad() < 2 || ammo < 1 ||
      sprintBlocks)
    co_return;
  const bool roundByRound = reloadsRoundByRound();
  if (roundByRound && bulletsToReload < 1) {
    // A step of no rounds would restart for ever.
    engine::logWarning("weapon '{}' reloads 0 rounds per step; reload refused", name());
    setReloading(false);
    co_return;
  }
  h.zoomed = false;
  if (!roundByRound) {
    if (engine::AudioSource* fx = source(1); fx && reloadSnd) {
      fx->clip = reloadSnd;
      fx->volume = 1;
      fx->play();
    }
    const char* camAnim = pistolSprintAnim                           ? "CamReloadPistol"
                          : (weaponNumber >= 5 && weaponNumber <= 7) ? "CamReloadAK47"
                                                                     : "CamReloadMP5";
    cameraTrigger(inv, camAnim);
    trigger(animator(), "Reload");
  }
  setReloading(true);
  state.reloadStartTime = t.time();
  state.burstState = false;
  state.burstShotsFired = 0;
  // The first step of a round-by-round reload does not wait, as bulletsReloaded is still 0. Rounds
  // are counted only after the wait, so stopping the routine during it leaves magazine and reserve
  // untouched by this pass.
  if (!roundByRound || state.bulletsReloaded > 0) co_await engine::waitSeconds(reloadTime);

  state.bulletsNeeded = bulletsPerClip - bulletsLeft;
  if (!roundByRound) {
    setReloading(false);
    // From 12 of 30 rounds, 18 are needed: a reserve of 10 leaves 22 and 0, a reserve of 90 leaves
    // 30 and 72.
    if (ammo < state.bulletsNeeded) {
      bulletsLeft += ammo;
      ammo = 0;
    } else {
      ammo -= state.bulletsNeeded;
      bulletsLeft = bulletsPerClip;
    }
    co_return;
  }

  // The last step can be smaller than the rest: with steps of 2 and 1 round needed, only 1 is
  // taken from the reserve.
  const bool topUp = state.bulletsNeeded < bulletsToReload;
  const int amount = topUp ? state.bulletsNeeded : bulletsToReload;
  if (ammo < amount) {
    bulletsLeft += ammo;
    ammo = 0;
  } else {
    ammo -= amount;
    bulletsLeft = topUp ? bulletsPerClip : bulletsLeft + amount;
    state.bulletsReloaded += bulletsToReload;
  }
  // bulletsNeeded was read before this step's rounds went in, so 0 means the magazine was already
  // full when they were counted.
  if (state.bulletsNeeded < 1) {
    setReloading(false);
    state.bulletsReloaded = 0;
    co_return;
  }
  ++reloadSteps_;
  startRoutine("Reload", reload());
  trigger(animator(), "Reload");
  cameraTrigger(inv, "CamReloadSingle");
  engine::AudioClipPtr clip;
  // By the same reading, needing no more than one step means this step has just filled the
  // magazine. The reloading flag is then dropped here, while lastReload stays set until
  // reloadLastTime has passed.
  if (state.bulletsNeeded <= bulletsToReload || ammo <= 0) {
    clip = reloadLastSnd;
    trigger(animator(), "Neutral");
    state.reloadLastStartTime = t.time();
    state.lastReload = true;
    setReloading(false);
  } else {
    clip = reloadSnd;
  }
  if (engine::AudioSource* fx = source(1); fx && clip) {
    fx->pitch = random().range(0.95f * t.timeScale(), t.timeScale());
    fx->playOneShot(clip, 1);
  }
  lastStepClip_ = clip ? clip->name() : std::string();
  state.reloadEndTime = t.time();
}

// Clears the pull and release states with their hold timers and stops source 1, whatever was
// playing there. Neutral is triggered only when the caller asks for it and a real weapon is held.
void WeaponBehavior::cancelWeaponPull(bool neutralAnim) {
  state.fireOnReleaseState = state.releaseAnimState = state.pullAnimState = false;
  state.fireHoldTimer = state.fireHoldMult = 0;
  if (engine::AudioSource* fx = source(1)) fx->stop();
  if (neutralAnim && weaponNumber != 0 && !unarmed) trigger(animator(), "Neutral");
}

// ---- muzzle flash and light (visual only) ----

void WeaponBehavior::muzzleFlashStart(float now) {
  if (auto* m = muzzleFlash.get()) {
    m->setActive(true);
    muzzleAlpha_ = random().range(0.4f, 0.5f);
    if (auto* r = m->getComponent<engine::MeshRenderer>()) r->color.a = muzzleAlpha_;
  }
  if (auto* l = muzzleLight.get()) {
    l->setActive(true);
    if (auto* light = l->getComponent<engine::Light>()) light->intensity = 8;
  }
  muzzleOffTime_ = now + muzzleLightDelay;
}

// Flash and light fade separately. The flash loses muzzleFlashReduction alpha per second from the
// start; the light drops from 8 by muzzleLightReduction per second once muzzleOffTime_ is reached,
// so a reduction of 100 takes 0.08 s. Each object is switched off when it reaches zero, and a
// light object without a Light as soon as its time is up.
void WeaponBehavior::muzzleStep(float now, float dt) {
  if (auto* m = muzzleFlash.get(); m && m->activeSelf()) {
    muzzleAlpha_ -= state.muzzleFlashReduction * dt;
    if (auto* r = m->getComponent<engine::MeshRenderer>())
      r->color.a = std::max(0.0f, muzzleAlpha_);
    if (muzzleAlpha_ <= 0) m->setActive(false);
  }
  if (auto* l = muzzleLight.get(); l && l->activeSelf() && now >= muzzleOffTime_) {
    auto* light = l->getComponent<engine::Light>();
    if (light) light->intensity = std::max(0.0f, light->intensity - muzzleLightReduction * dt);
    if (!light || light->intensity <= 0) l->setActive(false);
  }
}

// The length of the burst is judged while shooting and the smoke released afterwards, so
// smokePending_ carries the decision across. A barrelSmokeShots of 0 still needs one shot.
void WeaponBehavior::barrelSmokeStep() {
  if (state.shooting && state.bulletsJustFired >= std::max(1, barrelSmokeShots))
    smokePending_ = true;
  // The smoke rises once the burst is over, not through the muzzle flash.
  if (!smokePending_ || state.shooting) return;
  smokePending_ = false;
  engine::GameObject* smoke = barrelSmoke.get();
  if (!smoke) return;
  smoke->setActive(true);
  // Each system emits one burst sized by its emission rate, rounded and at least one particle: a
  // rate of 12.6 gives 13, a rate of 0.2 gives 1.
  for (auto* ps : smoke->getComponentsInChildren<engine::ParticleSystem>())
    ps->emit(std::max(1, static_cast<int>(std::lround(ps->emissionRate))));
  ++state.barrelSmokePuffs;
}

void WeaponBehavior::shadeStep(engine::Vector3 eye) {
  // Collecting is done once, on the first step in hand. The settings are rebuilt on each call, so
  // changed tuning is passed on.
  if (!shadeCollected_) {
    shadeCollected_ = true;
    shade.collect(gameObject());
  }
  const ShadeSettings settings{shadeWeapon, manualShadingMode, updateInterval, shadeColor};
  shade.step(runtime(), settings, eye - engine::Vector3{0, 0.25f, 0}, sunLightObj.get(), bulletMask,
             time().time(), time().smoothDeltaTime());
}

}  // namespace kestrel
