#include "player/weapons/weapon_behavior.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_types.h"
#include "engine/render/render_components.h"
#include "player/weapons/ironsights.h"
#include "player/weapons/player_weapons.h"

namespace kestrel {

using engine::Vector3;

namespace {

constexpr int kWaterLayer = 18;

WeaponHost& fallbackHost() {
  static WeaponHost host;
  return host;
}

}  // namespace

void WeaponBehavior::reflect(engine::TypeBuilder& t) {
  t.order(20);
  t.field("haveWeapon", &WeaponBehavior::haveWeapon)
      .field("cycleSelect", &WeaponBehavior::cycleSelect)
      .field("droppable", &WeaponBehavior::droppable)
      .field("addsToTotalWeaps", &WeaponBehavior::addsToTotalWeaps)
      .field("dropWillDupe", &WeaponBehavior::dropWillDupe)
      .field("weaponNumber", &WeaponBehavior::weaponNumber)
      .field("weaponDropObj", &WeaponBehavior::weaponDropObj)
      .field("verticalWeapon", &WeaponBehavior::verticalWeapon)
      .field("unarmed", &WeaponBehavior::unarmed)
      .field("useLight", &WeaponBehavior::useLight)
      .field("lightOn", &WeaponBehavior::lightOn)
      .field("lightConeMesh", &WeaponBehavior::lightConeMesh)
      .field("spot", &WeaponBehavior::spot)
      .field("point", &WeaponBehavior::point)
      .field("muzzleFlash", &WeaponBehavior::muzzleFlash)
      .field("muzzleLight", &WeaponBehavior::muzzleLight)
      .field("shotOrigin", &WeaponBehavior::shotOrigin)
      .field("damage", &WeaponBehavior::damage)
      .field("force", &WeaponBehavior::force)
      .field("range", &WeaponBehavior::range)
      .field("fireRate", &WeaponBehavior::fireRate)
      .field("projectileCount", &WeaponBehavior::projectileCount)
      .field("projectilePoolIndex", &WeaponBehavior::projectilePoolIndex)
      .field("projSpawnForward", &WeaponBehavior::projSpawnForward)
      .field("projectileForce", &WeaponBehavior::projectileForce)
      .field("pullProjectileForce", &WeaponBehavior::pullProjectileForce)
      .field("minimumProjForce", &WeaponBehavior::minimumProjForce)
      .field("projRotUp", &WeaponBehavior::projRotUp)
      .field("projRotSide", &WeaponBehavior::projRotSide)
      .field("fireOnRelease", &WeaponBehavior::fireOnRelease)
      .field("pullTime", &WeaponBehavior::pullTime)
      .field("releaseTime", &WeaponBehavior::releaseTime)
      .field("maxHoldTime", &WeaponBehavior::maxHoldTime)
      .field("fuseTime", &WeaponBehavior::fuseTime)
      .field("semiAuto", &WeaponBehavior::semiAuto)
      .field("burstFire", &WeaponBehavior::burstFire)
      .field("burstAndAuto", &WeaponBehavior::burstAndAuto)
      .field("fireModeSelectable", &WeaponBehavior::fireModeSelectable)
      .field("burstShots", &WeaponBehavior::burstShots)
      .field("fireableUnderwater", &WeaponBehavior::fireableUnderwater)
      .field("silentShots", &WeaponBehavior::silentShots)
      .field("bulletMask", &WeaponBehavior::bulletMask)
      .field("shotOriginDist", &WeaponBehavior::shotOriginDist)
      .field("shotSpread", &WeaponBehavior::shotSpread)
      .field("useWeaponKick", &WeaponBehavior::useWeaponKick)
      .field("kickUp", &WeaponBehavior::kickUp)
      .field("kickSide", &WeaponBehavior::kickSide)
      .field("kickRoll", &WeaponBehavior::kickRoll)
      .field("useViewClimb", &WeaponBehavior::useViewClimb)
      .field("viewClimbUp", &WeaponBehavior::viewClimbUp)
      .field("viewClimbSide", &WeaponBehavior::viewClimbSide)
      .field("viewClimbRight", &WeaponBehavior::viewClimbRight)
      .field("useRecoilIncrease", &WeaponBehavior::useRecoilIncrease)
      .field("shotsBeforeRecoil", &WeaponBehavior::shotsBeforeRecoil)
      .field("viewKickIncrease", &WeaponBehavior::viewKickIncrease)
      .field("aimDirRecoilIncrease", &WeaponBehavior::aimDirRecoilIncrease)
      .field("meleeSwingDelay", &WeaponBehavior::meleeSwingDelay)
      .field("offhandMeleeDamage", &WeaponBehavior::offhandMeleeDamage)
      .field("zoomIsBlock", &WeaponBehavior::zoomIsBlock)
      .field("shootFromBlock", &WeaponBehavior::shootFromBlock)
      .field("canZoom", &WeaponBehavior::canZoom)
      .field("canJumpZoom", &WeaponBehavior::canJumpZoom)
      .field("zoomSensitivity", &WeaponBehavior::zoomSensitivity)
      .field("zoomFOV", &WeaponBehavior::zoomFOV)
      .field("zoomFOVDz", &WeaponBehavior::zoomFOVDz)
      .field("zoomFOVTp", &WeaponBehavior::zoomFOVTp)
      .field("showAimingCrosshair", &WeaponBehavior::showAimingCrosshair)
      .field("showZoomedCrosshair", &WeaponBehavior::showZoomedCrosshair)
      .field("readyTime", &WeaponBehavior::readyTime)
      .field("fireSnd", &WeaponBehavior::fireSnd)
      .field("meleeSnd", &WeaponBehavior::meleeSnd)
      .field("noammoSnd", &WeaponBehavior::noammoSnd)
      .field("pullSnd", &WeaponBehavior::pullSnd)
      .field("fireVol", &WeaponBehavior::fireVol)
      .field("useTracers", &WeaponBehavior::useTracers)
      .field("tracerDist", &WeaponBehavior::tracerDist)
      .field("tracerDistSwim", &WeaponBehavior::tracerDistSwim)
      .field("spawnShell", &WeaponBehavior::spawnShell)
      .field("unzoomXPosition", &WeaponBehavior::unzoomXPosition)
      .field("unzoomYPosition", &WeaponBehavior::unzoomYPosition)
      .field("unzoomZPosition", &WeaponBehavior::unzoomZPosition)
      .field("zoomXPosition", &WeaponBehavior::zoomXPosition)
      .field("zoomYPosition", &WeaponBehavior::zoomYPosition)
      .field("zoomZPosition", &WeaponBehavior::zoomZPosition)
      .field("sprintXPosition", &WeaponBehavior::sprintXPosition)
      .field("sprintYPosition", &WeaponBehavior::sprintYPosition)
      .field("sprintZPosition", &WeaponBehavior::sprintZPosition)
      .field("swayAmountUnzoomed", &WeaponBehavior::swayAmountUnzoomed)
      .field("swayAmountZoomed", &WeaponBehavior::swayAmountZoomed)
      .field("kickBackAmtUnzoom", &WeaponBehavior::kickBackAmtUnzoom)
      .field("kickBackAmtZoom", &WeaponBehavior::kickBackAmtZoom)
      .field("pullBackAmt", &WeaponBehavior::pullBackAmt)
      .field("ammo", &WeaponBehavior::ammo)
      .field("maxAmmo", &WeaponBehavior::maxAmmo)
      .field("bulletsLeft", &WeaponBehavior::bulletsLeft)
      .field("bulletsPerClip", &WeaponBehavior::bulletsPerClip)
      .field("bulletsToReload", &WeaponBehavior::bulletsToReload)
      .field("doReload", &WeaponBehavior::doReload)
      .field("nonReloadWeapon", &WeaponBehavior::nonReloadWeapon)
      .field("meleeIfNoAmmo", &WeaponBehavior::meleeIfNoAmmo)
      .field("reloadTime", &WeaponBehavior::reloadTime)
      .field("reloadLastTime", &WeaponBehavior::reloadLastTime)
      .field("offhandThrowReadyMod", &WeaponBehavior::offhandThrowReadyMod)
      .field("reloadSnd", &WeaponBehavior::reloadSnd)
      .field("reloadLastSnd", &WeaponBehavior::reloadLastSnd)
      .field("readySnd", &WeaponBehavior::readySnd)
      .field("PistolSprintAnim", &WeaponBehavior::PistolSprintAnim)
      .field("tpUseShotgunAnims", &WeaponBehavior::tpUseShotgunAnims);
  t.operation("Fire", &WeaponBehavior::Fire)
      .operation("FireOneShot", &WeaponBehavior::FireOneShot)
      .operation("WeaponKick", &WeaponBehavior::WeaponKick)
      .operation("Reload", &WeaponBehavior::Reload)
      .operation("CheckForReload", &WeaponBehavior::CheckForReload)
      .operation("CancelWeaponPull", &WeaponBehavior::CancelWeaponPull)
      .operation("InitializeWeapon", &WeaponBehavior::InitializeWeapon);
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

bool WeaponBehavior::reloading() const {
  Ironsights* iron = ironsights();
  return iron ? iron->reloading : reloading_;
}

void WeaponBehavior::setReloading(bool value) {
  reloading_ = value;
  if (Ironsights* iron = ironsights()) iron->reloading = value;
}

bool WeaponBehavior::hidden() const { return host()->hideWeapon; }

bool WeaponBehavior::emptyThrow() const { return !doReload && !nonReloadWeapon && ammo <= 0; }

bool WeaponBehavior::isReady() const { return time().time() - startTime > readyTimeAmt; }

// ---- set-up ----

void WeaponBehavior::awake() { setUp(); }

void WeaponBehavior::start() { setUp(); }

void WeaponBehavior::setUp() {
  if (setUpDone_) return;
  setUpDone_ = true;
  bulletsLeft = isMelee() ? bulletsPerClip : engine::math::clamp(bulletsLeft, 0, bulletsPerClip);
  ammo = engine::math::clamp(ammo, 0, std::max(0, maxAmmo));
  bulletsToReload = engine::math::clamp(bulletsToReload, 0, std::max(0, bulletsPerClip));
  liquidMask = bulletMask & ~engine::layerBit(kWaterLayer);
  shootStartTime = -1;
  shotSpreadAmt = shotSpread;
  silentShotsSetUp_ = silentShots;
  muzzleFlashReduction = semiAuto ? 3.5f : 6.5f;
  if (projectileCount > 1) muzzleFlashReduction = 2;
  recoveryTimeAmt = PistolSprintAnim ? 0.2f : 0.4f;
  firingPauseMinimumTime = fireRate;
  if (auto* m = muzzleFlash.get()) m->setActive(false);
  if (auto* l = muzzleLight.get()) l->setActive(false);
}

void WeaponBehavior::InitializeWeapon() {
  setUp();
  PlayerWeapons* inv = inventory();
  WeaponHost& h = *host();
  const float now = time().time();
  if (engine::AudioSource* fire = source(0)) {
    fire->clip = fireSnd;
    fire->spatialBlend = 0;
  }
  firingPauseMinimumTime = fireRate;
  CancelWeaponPull(false);
  if (useLight) {
    for (auto* part : {lightConeMesh.get(), spot.get(), point.get()})
      if (part) part->setActive(lightOn);
  }
  const bool realWeapon = weaponNumber != 0 && !unarmed;
  const bool switching = inv && (inv->switching || now < inv->switchTime + 0.87f);
  if (realWeapon && (ammo > 0 || doReload || isMelee()) && time().timeSinceLevelLoad() > 2 &&
      switching) {
    stopRoutine("Reload");
    setReloading(false);
    startTime = now;
    gunAngles_ = gunAngleTarget;
    angleVelocity_ = {};
    if (isOffhandThrow) {
      isOffhandThrow = false;
      readyTimeAmt = readyTime * offhandThrowReadyMod;
    } else {
      readyTimeAmt = readyTime;
      if (engine::AudioSource* fx = source(1); fx && readySnd) fx->playOneShot(readySnd, 1);
      if (!(inv && inv->offhandThrowActive)) trigger(animator(), "Ready");
    }
  }
  (void)h;
}

// ---- per frame ----

void WeaponBehavior::update() { step(); }

void WeaponBehavior::step() {
  const engine::Time& t = time();
  if (t.timeScale() <= 0 || t.deltaTime() <= 0) return;
  PlayerWeapons* inv = inventory();
  if (!inv || inv->CurrentWeaponBehaviorComponent.get() != this) return;
  WeaponHost& h = inv->host;
  const float now = t.time();

  // 1. Input from the walker.
  horizontal = h.inputX;
  vertical = h.inputY;

  // 2. Aim data.
  const engine::Transform* cam = inv->cameraTransform();
  const Vector3 camPos = cam ? cam->position() : transform().position();
  const engine::Transform* parent = transform().parent();
  const Vector3 forward = parent ? parent->forward() : transform().forward();
  weaponLookDirection = ((camPos + forward * 20.0f) - camPos).normalized();
  if (auto* so = shotOrigin.get()) {
    origin = so->transform().position();
  } else if (auto* mf = muzzleFlash.get()) {
    origin = mf->transform().position() - mf->transform().forward() * shotOriginDist;
  } else {
    origin = camPos;
  }

  // 3. A thrown weapon with nothing left to throw is put away (its model
  // is the first child).
  if (!doReload && !nonReloadWeapon && transform().childCount() > 0) {
    engine::GameObject& model = transform().child(0)->gameObject();
    if (model.activeSelf() == emptyThrow()) model.setActive(!emptyThrow());
  }

  // 4. Reload checks and whether the weapon is raised.
  const bool alive = h.hitPoints >= 1;
  if (alive && weaponNumber != 0 && !unarmed) {
    reloadChecks();
    decideCanShoot();
  }

  // 5. Trigger bookkeeping.
  engine::AudioSource* fx = source(1);
  if (!h.fireHold) {
    waterFireState = false;
    cantFireState = true;
    semiState = false;
    if (now - oldTimeStamp_ >= 2 || !oldTimeChecked) {
      oldTime = static_cast<float>(audioClock());
      oldTimeStamp_ = now;
      oldTimeChecked = true;
    }
  } else if (bulletsLeft <= 0 && ammo <= 0 && doReload && !meleeIfNoAmmo) {
    engine::Animator* a = animator();
    const float animTime = a ? a->currentNormalizedTime() : 1.0f;
    if (cantFireState && animTime > 0.65f) {
      if (fx && noammoSnd) fx->playOneShot(noammoSnd, 1);
      ++clicks_;
      cantFireState = false;
      shooting = false;
    }
  }

  if (lastReload && now - reloadLastStartTime >= reloadLastTime) lastReload = false;

  // 6. The burst-of-fire count fades after a pause.
  if (now - shootStartTime > fireRate + 0.2f) bulletsJustFired = 0;

  // 7. Running animation.
  const bool loweredForRun =
      !canShoot && !hidden() && !h.crouched && !reloading() && !h.cancelSprint && h.moving;
  if (loweredForRun && !sprintAnimPlayed_) {
    trigger(animator(), "Sprinting");
    sprintAnimPlayed_ = true;
    inv->sprintSwitchTime = now;
  } else if (canShoot && sprintAnimPlayed_) {
    trigger(animator(), "SprintingReverse");
    sprintAnimPlayed_ = false;
    inv->sprintSwitchTime = now;
  }

  // 8. Pitch follows the time scale.
  if (fx) fx->pitch = t.timeScale();
  for (int i : {0, 2})
    if (engine::AudioSource* s = source(i)) s->pitch = firePitch * t.timeScale();

  // 9. Reload request.
  if (h.reloadPress && CheckForReload()) sprintReloadState = true;

  // 10. Pull and release of thrown weapons.
  if (fireOnRelease) fireOnReleaseStep();

  // 11. Firing modes.
  modeStep();

  muzzleStep(now, t.deltaTime());

  // 12. Shooting fades 0.2 s after the last shot.
  if (now - shootStartTime > 0.2f) shooting = false;

  // 13. Weapon angles ease toward their target.
  const float dt = t.deltaTime();
  gunAngles_.x =
      engine::math::smoothDampAngle(gunAngles_.x, gunAngleTarget.x, angleVelocity_.x, 0.14f, dt);
  gunAngles_.y =
      engine::math::smoothDampAngle(gunAngles_.y, gunAngleTarget.y, angleVelocity_.y, 0.14f, dt);
  gunAngles_.z =
      engine::math::smoothDampAngle(gunAngles_.z, gunAngleTarget.z, angleVelocity_.z, 0.14f, dt);
  transform().setLocalRotation(engine::Quaternion::euler(gunAngles_));
}

double WeaponBehavior::audioClock() {
  if (auto* audio = runtime().findSystem<engine::AudioSystem>()) return audio->dspTime();
  return runtime().system<engine::AudioSystem>().dspTime();
}

void WeaponBehavior::decideCanShoot() {
  WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  Ironsights* iron = ironsights();
  const float now = time().time();
  const bool wasRaised = canShoot;
  bool raised = true;
  if (h.hideWeapon) {
    CancelWeaponPull(false);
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
      if ((!reloading() || h.sprintReload) && !h.crouched && !aimingGun && !h.cancelSprint &&
          !h.jumping && h.fallingDistance < 0.75f && !firingStanding && input)
        raised = false;
    }
  }
  if (emptyThrow()) raised = false;
  canShoot = raised;
  if (raised && !wasRaised) recoveryTime = now;
  if (raised && !reloading()) sprintReloadState = false;
}

// ---- reloading ----

bool WeaponBehavior::CheckForReload() {
  WeaponHost& h = *host();
  const float now = time().time();
  if (reloading() || ammo <= 0 || !doReload || bulletsLeft >= bulletsPerClip) return false;
  if (now - shootStartTime <= fireRate || h.fireHold) return false;
  if (!isActiveAndEnabled()) return false;
  sprintReloadState = true;
  startRoutine("Reload", Reload());
  return true;
}

void WeaponBehavior::reloadChecks() {
  if (!doReload || offhandMeleeActive) return;
  WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  const float now = time().time();
  const bool moveInput = h.inputX != 0 || h.inputY != 0;
  if (h.sprintActive && moveInput && !h.fireHold && !h.cancelSprint && !h.sprintReload) {
    if (reloading()) interruptReload();
    return;
  }
  if (reloading()) {
    if (reloadsRoundByRound() && h.fireHold && bulletsReloaded >= 2 * bulletsToReload &&
        now - reloadEndTime >= reloadTime) {
      interruptReload();
    } else if (h.hideWeapon) {
      interruptReload();
    }
    return;
  }
  if (bulletsLeft < 1 && now - shootStartTime > fireRate && (canShoot || h.sprintReload) &&
      ammo > 0 && !(inv && inv->switching) && !h.hideWeapon && isReady()) {
    startRoutine("Reload", Reload());
  }
}

void WeaponBehavior::interruptReload() {
  const float now = time().time();
  setReloading(false);
  stopRoutine("Reload");
  const bool roundByRound = reloadsRoundByRound();
  if (roundByRound) {
    reloadStartTime = reloadEndTime = reloadLastStartTime = -16;
    bulletsReloaded = 0;
  }
  cameraTrigger(inventory(), "CamIdle");
  if (roundByRound || now - reloadStartTime < reloadTime * 0.5f || sprintReloadState) {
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
    sprintReloadState = true;
  }
}

engine::TimedRoutine WeaponBehavior::Reload() {
  WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  const engine::Time& t = time();
  const bool sprintBlocks = h.sprintActive &&
                            (std::fabs(horizontal) > 0.75f || std::fabs(vertical) > 0.75f) &&
                            !h.cancelSprint && !h.sprintReload;
  if (offhandMeleeActive || h.hideWeapon || t.timeSinceLevelLoad() < 2 || ammo < 1 || sprintBlocks)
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
    const char* camAnim = PistolSprintAnim                           ? "CamReloadPistol"
                          : (weaponNumber >= 5 && weaponNumber <= 7) ? "CamReloadAK47"
                                                                     : "CamReloadMP5";
    cameraTrigger(inv, camAnim);
    trigger(animator(), "Reload");
  }
  setReloading(true);
  reloadStartTime = t.time();
  burstState = false;
  burstShotsFired = 0;
  if (!roundByRound || bulletsReloaded > 0) co_await engine::waitSeconds(reloadTime);

  bulletsNeeded = bulletsPerClip - bulletsLeft;
  if (!roundByRound) {
    setReloading(false);
    if (ammo < bulletsNeeded) {
      bulletsLeft += ammo;
      ammo = 0;
    } else {
      ammo -= bulletsNeeded;
      bulletsLeft = bulletsPerClip;
    }
    co_return;
  }

  const bool topUp = bulletsNeeded < bulletsToReload;
  const int amount = topUp ? bulletsNeeded : bulletsToReload;
  if (ammo < amount) {
    bulletsLeft += ammo;
    ammo = 0;
  } else {
    ammo -= amount;
    bulletsLeft = topUp ? bulletsPerClip : bulletsLeft + amount;
    bulletsReloaded += bulletsToReload;
  }
  if (bulletsNeeded < 1) {
    setReloading(false);
    bulletsReloaded = 0;
    co_return;
  }
  ++reloadSteps_;
  startRoutine("Reload", Reload());
  trigger(animator(), "Reload");
  cameraTrigger(inv, "CamReloadSingle");
  engine::AudioClipPtr clip;
  if (bulletsNeeded <= bulletsToReload || ammo <= 0) {
    clip = reloadLastSnd;
    trigger(animator(), "Neutral");
    reloadLastStartTime = t.time();
    lastReload = true;
    setReloading(false);
  } else {
    clip = reloadSnd;
  }
  if (engine::AudioSource* fx = source(1); fx && clip) {
    fx->pitch = random().range(0.95f * t.timeScale(), t.timeScale());
    fx->playOneShot(clip, 1);
  }
  lastStepClip_ = clip ? clip->name() : std::string();
  reloadEndTime = t.time();
}

void WeaponBehavior::CancelWeaponPull(bool neutralAnim) {
  fireOnReleaseState = releaseAnimState = pullAnimState = false;
  fireHoldTimer = fireHoldMult = 0;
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

void WeaponBehavior::muzzleStep(float now, float dt) {
  if (auto* m = muzzleFlash.get(); m && m->activeSelf()) {
    muzzleAlpha_ -= muzzleFlashReduction * dt;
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

}  // namespace kestrel
