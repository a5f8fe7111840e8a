// The firing side of WeaponBehavior: pull and release, firing modes, the
// gates and the shot schedule, one shot's pellets, spread, kick and hits.
#include <cmath>

#include "combat/hit_dispatch.h"
#include "combat/projectile_source.h"
#include "combat/shot_cast.h"
#include "combat/weapon_effects.h"
#include "engine/anim/animator.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "player/weapons/ironsights.h"
#include "player/weapons/player_weapons.h"
#include "player/weapons/weapon_behavior.h"

namespace kestrel {

using engine::Vector3;

namespace {

float recoilGrowth(int bulletsJustFired, int shotsBeforeRecoil, float increase) {
  if (bulletsJustFired <= shotsBeforeRecoil || !(increase > 0)) return 1.2f;
  return std::pow(static_cast<float>(bulletsJustFired + 1 - shotsBeforeRecoil), 1.2f / increase);
}

void trigger(engine::Animator* a, const char* name) {
  if (a) a->setTrigger(name);
}

}  // namespace

void WeaponBehavior::fireOnReleaseStep() {
  WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  const engine::Time& t = time();
  const float now = t.time();
  if (ammo <= 0 || meleeActive || h.cameraRotating || (inv && inv->displayingGrenade) ||
      h.holdingObject || h.hideWeapon)
    return;
  const bool offhand =
      inv && inv->offhandThrowActive && inv->GrenadeWeaponBehaviorComponent.get() == this;
  // During an off-hand throw the grenade button is the trigger.
  const bool held = offhand ? h.grenadeHold : h.fireHold;
  if (offhand && !h.grenadeHold && inv) inv->pullGrenadeState = false;

  if (held && !releaseAnimState && now - releaseTimer >= fireRate + releaseTime) {
    if (maxHoldTime > 0) {
      fireHoldTimer = std::min(fireHoldTimer + t.deltaTime(), maxHoldTime);
      fireHoldMult = fireHoldTimer / maxHoldTime;
    } else {
      fireHoldTimer = 0;
      fireHoldMult = 1;  // no hold time: every throw is a full one
    }
    if (!fireOnReleaseState) {
      trigger(animator(), "Pull");
      if (engine::AudioSource* fx = source(1); fx && pullSnd) {
        fx->clip = pullSnd;
        fx->play();
      }
      pullTimer = now;
      fireOnReleaseState = true;
      pullAnimState = true;
    }
  } else if (!held && fireOnReleaseState && !releaseAnimState) {
    if (now - pullTimer >= pullTime && isReady()) {
      releaseTimer = now;
      releaseAnimState = true;
      trigger(animator(), "Fire");
    }
  }
  if (releaseAnimState && now - releaseTimer >= releaseTime) {
    releaseAnimState = false;
    fireOnReleaseState = false;
    pullAnimState = false;
    doReleaseFire = true;
    if (engine::AudioSource* fx = source(1)) fx->stop();
    if (offhand && inv) inv->grenadeThrownState = true;
  }
}

void WeaponBehavior::modeStep() {
  WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  const bool triggerDown = fireOnRelease ? doReleaseFire : h.fireHold;
  if (triggerDown && !offhandMeleeActive && !waterFireState) {
    if (fireOnRelease || (!semiAuto && !burstFire)) {
      Fire();
    } else if (semiAuto) {
      if (!semiState) Fire();
    } else if (!burstState) {
      burstState = true;
      burstShotsFired = 0;
    }
  }
  if (burstState) {
    if (!canShoot || reloading() || (inv && inv->switching) || !isReady()) {
      burstState = false;
      burstShotsFired = 0;
    } else if (burstShotsFired < burstShots) {
      Fire();
      if (burstShotsFired >= burstShots) burstState = false;
    } else {
      burstState = false;
    }
  }
}

void WeaponBehavior::Fire() {
  WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  const engine::Time& t = time();
  const float now = t.time();
  const bool melee = isMelee();
  // A burst a gate refuses ends there; it never fires on later without the trigger.
  auto refuse = [this] {
    if (burstState) {
      burstState = false;
      burstShotsFired = 0;
    }
    ++refusals_;
  };

  // 1. Rounds.
  if (!melee && (doReload ? bulletsLeft < 1 : ammo < 1)) return refuse();
  if (semiAuto && semiState) return;
  // 2. Camera.
  if (h.cameraRotating) return refuse();
  // 3. Under water.
  if (h.holdingBreath && !melee && (!fireableUnderwater || h.lowerGunForSwim)) {
    if (!waterFireState) {
      if (engine::AudioSource* fx = source(1); fx && noammoSnd) fx->playOneShot(noammoSnd, 1);
      waterFireState = true;
    }
    return refuse();
  }
  // 4. Reloading.
  if (reloading()) {
    if (reloadsRoundByRound() && bulletsReloaded >= 2 * bulletsToReload &&
        now - reloadEndTime >= reloadTime) {
      interruptReload();
    } else {
      return refuse();
    }
  }
  // 5-7. Raised, not switching, recovered, ready.
  const bool exempt = (fireOnRelease && doReleaseFire) || melee;
  if (!exempt && (!canShoot || (inv && inv->switching))) return refuse();
  if (!exempt && now - recoveryTime < recoveryTimeAmt) return refuse();
  if (!isReady()) return refuse();

  // 8. The shot clock: the audio clock unless it stalled or the weapon is slow.
  const double audioNow = audioClock();
  const bool audioStalled = oldTimeChecked && audioNow <= static_cast<double>(oldTime);
  const bool useAudio = !audioStalled && fireRate < 0.3f;
  if (useAudio != lastClockWasAudio_) {
    // The two clocks differ; a schedule on one means nothing on the other.
    nextFireTime = 0;
    lastFireTime = 0;
  }
  lastClockWasAudio_ = useAudio;
  usedAudioClock_ = useAudio;
  clockTime = useAudio ? audioNow : t.frameTime();

  // 9. The schedule.
  if (clockTime < lastFireTime + 0.8 * fireRate) return;
  // A pause restarts the grid; one long frame while the trigger stays down is no pause.
  const double frame = useAudio ? t.unscaledDeltaTime() : t.deltaTime();
  if (clockTime - lastFireTime > firingPauseMinimumTime + frame) nextFireTime = clockTime;
  const bool paced = t.timeScale() >= 1 || now - shootStartTime >= fireRate;
  if (!paced || !(nextFireTime - schedulingTime < clockTime)) return;

  // 10. Release.
  firePitch = random().range(0.96f, 1.0f);
  if (melee) {
    if (engine::AudioSource* fx = source(1); fx && meleeSnd) fx->playOneShot(meleeSnd, 1);
    silentShots = true;
  } else {
    if (t.timeScale() == 1 && useAudio) {
      PlayerAltAutoFireSources(nextFireTime);
    } else if (engine::AudioSource* fire = source(0); fire && fireSnd) {
      fire->pitch = firePitch * t.timeScale();
      fire->playOneShot(fireSnd, fireVol);
    }
    silentShots = silentShotsSetUp_;
  }
  lastFireTime = nextFireTime;
  nextFireTime += fireRate;
  shotTimes.push_back(lastFireTime);
  if (shotTimes.size() > 64) shotTimes.erase(shotTimes.begin());
  if (reloadsRoundByRound()) bulletsReloaded = 0;
  stopRoutine("FireOneShot");
  stopRoutine("Reload");
  if (reloading()) {
    setReloading(false);
    if (engine::AudioSource* fx = source(1)) {
      fx->stop();
      fx->clip = nullptr;
    }
  }
  ++shotsFired_;
  if (semiAuto) semiState = true;
  startRoutine("FireOneShot", FireOneShot());
  if (!melee) {
    ++bulletsJustFired;
    muzzleFlashStart(now);
  }
  if (!h.holdingObject) {
    shootStartTime = now;
    shooting = true;
    doReleaseFire = false;
  }
}

void WeaponBehavior::PlayerAltAutoFireSources(double playTime) {
  engine::AudioSource* a = source(0);
  engine::AudioSource* b = source(2);
  engine::AudioSource* s = (alternateSource_ == 0 || !b) ? a : b;
  alternateSource_ = 1 - alternateSource_;
  if (!s || !fireSnd) return;
  s->clip = fireSnd;
  s->volume = fireVol;
  s->pitch = firePitch * time().timeScale();
  s->playScheduled(playTime);
}

engine::TimedRoutine WeaponBehavior::FireOneShot() {
  WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  hitCount = 0;
  if (!isMelee()) {
    if (useWeaponKick) {
      WeaponKick();
      trigger(animator(), "Fire");
    }
    if (doReload)
      --bulletsLeft;
    else
      --ammo;
    ++burstShotsFired;
  } else {
    engine::Animator* cam = inv ? inv->CameraAnimatorComponent.get() : nullptr;
    if (offhandMeleeActive) {
      trigger(animator(), "Melee");
    } else if (meleeSwingRight_) {
      trigger(animator(), "MeleeSwingRight");
      if (cam) cam->speed = 1.7f, cam->setTrigger("CamMeleeSwingRight");
    } else {
      trigger(animator(), "MeleeSwingLeft");
      if (cam) cam->speed = 1.6f, cam->setTrigger("CamMeleeSwingLeft");
    }
    meleeSwingRight_ = !meleeSwingRight_;
    co_await engine::waitSeconds(meleeSwingDelay);
  }

  const int pellets = std::max(1, projectileCount);
  for (int i = 0; i < pellets; ++i) {
    direction = SprayDirection();
    if (projectilePoolIndex != 0) {
      fireProjectile(direction);
    } else if (isMelee()) {
      const engine::Transform* cam = inv ? inv->cameraTransform() : nullptr;
      const Vector3 from = cam ? cam->position() : transform().position();
      const Vector3 along = (weaponLookDirection + direction).normalized();
      rangeAmt = range * (1 + h.playerHeightMod * 0.5f);
      engine::Physics physics(runtime());
      auto hit = physics.sphereCast(from, h.capsuleRadius * 0.3f, along, rangeAmt, bulletMask,
                                    engine::QueryTriggers::Ignore);
      if (!hit) hit = physics.raycast(from, along, rangeAmt, bulletMask);
      if (hit && along != Vector3::zero()) HitObject(*hit, weaponLookDirection + direction, false);
    } else {
      fireHitscan(direction);
    }
    if (useTracers) EmitTracers(direction);
  }
  if (projectilePoolIndex != 0) fireHoldTimer = fireHoldMult = 0;
}

void WeaponBehavior::EmitTracers(Vector3 dir) {
  if (dir.sqrMagnitude() < engine::math::kEpsilon) return;
  if (WeaponEffects* effects = WeaponEffects::current(runtime()))
    effects->bulletTracers(dir.normalized(), origin, tracerDist, tracerDistSwim, true,
                           host()->holdingBreath);
}

void WeaponBehavior::fireHitscan(Vector3 dir) {
  PlayerWeapons* inv = inventory();
  WeaponHost& h = *host();
  const engine::Transform* cam = inv ? inv->cameraTransform() : nullptr;
  const Vector3 from = cam ? cam->position() : transform().position();
  const Vector3 along = h.dzAiming ? weaponLookDirection + dir : dir;
  if (along.sqrMagnitude() < engine::math::kEpsilon) return;  // no direction, no hit
  engine::Physics physics(runtime());
  const ShotHits shot = castShot(physics, from, along, range, bulletMask, liquidMask);
  const std::optional<engine::RaycastHit>& hit = shot.first;
  const Vector3 chest = (inv && inv->playerObj)
                            ? inv->playerObj->transform().position() + Vector3::up() * 0.8f
                            : from;
  const Vector3 aimPoint = hit ? hit->point : from + along.normalized() * 20.0f;
  lookDirection = (aimPoint - chest).normalized();
  if (!hit) return;
  HitObject(*hit, weaponLookDirection + dir, false);
  if (shot.belowWater) HitObject(*shot.belowWater, weaponLookDirection + dir, true);
}

void WeaponBehavior::fireProjectile(Vector3 dir) {
  PlayerWeapons* inv = inventory();
  WeaponHost& h = *host();
  const engine::Transform* cam = inv ? inv->cameraTransform() : nullptr;
  const Vector3 camPos = cam ? cam->position() : transform().position();
  const engine::Quaternion camRot = cam ? cam->rotation() : transform().rotation();
  const Vector3 camFwd = camRot * Vector3::forward();
  const float spawnForward = h.dzAiming ? 0.5f : projSpawnForward;
  ProjectileRequest request;
  request.poolIndex = projectilePoolIndex;
  request.position = camPos + camFwd * spawnForward;
  request.rotation = camRot;
  request.fuseTime = fuseTime * (1 - fireHoldMult) + 0.2f;
  lastFuse = request.fuseTime;
  lastLaunchStrength =
      pullProjectileForce ? projectileForce * fireHoldMult + minimumProjForce : projectileForce;
  ProjectileSource* source = projectileSource(runtime());
  engine::GameObject* projectile = source ? source->takeProjectile(request) : nullptr;
  lastProjectile = projectile;
  if (!projectile) return;
  engine::Physics physics(runtime());
  if (inv && inv->playerObj) {
    auto* mine = projectile->getComponent<engine::Collider>();
    auto* body = inv->playerObj->getComponent<engine::Collider>();
    if (mine && body) physics.ignoreCollision(*mine, *body);
  }
  auto* rb = projectile->getComponent<engine::Rigidbody>();
  if (!rb) return;
  rb->setVelocity({});
  rb->setAngularVelocity({});
  rb->addForce(dir * lastLaunchStrength, engine::ForceMode::Impulse);
  if (projRotUp > 0 || projRotSide > 0) {
    rb->setMaxAngularVelocity(10);
    engine::Random& r = random();
    rb->addRelativeTorque(Vector3::up() * r.range(projRotSide, 1.5f * projRotSide),
                          engine::ForceMode::Impulse);
    rb->addRelativeTorque(Vector3::right() * r.range(projRotUp, 1.5f * projRotUp),
                          engine::ForceMode::Impulse);
  }
}

Vector3 WeaponBehavior::SprayDirection() {
  WeaponHost& h = *host();
  const float stance = h.crouched ? 0.75f : 1.0f;
  const bool selectableSemi = fireModeSelectable && semiAuto;
  float spread;
  if (!h.zoomed || isMelee())
    spread = selectableSemi ? shotSpread * 0.5f : shotSpread;
  else
    spread = shotSpread / (selectableSemi ? 5.0f : 3.0f);
  shotSpreadAmt = stance * spread;
  const float m = useRecoilIncrease
                      ? recoilGrowth(bulletsJustFired, shotsBeforeRecoil, aimDirRecoilIncrease)
                      : 1.0f;
  engine::Random& r = random();
  const float r1 = r.value();
  const float r2 = r.value();
  const Vector3 local{m * shotSpreadAmt * (1 - 2 * r1), m * shotSpreadAmt * (1 - 2 * r2), 1};
  return transform().rotation() * local;
}

void WeaponBehavior::WeaponKick() {
  WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  const bool aimingGun = h.zoomed && !isMelee();
  float up, side, roll;
  if ((!aimingGun && !h.prone) || isMelee()) {
    const float factor = (h.crouched && h.moving) ? 2.75f : 1.75f;
    up = kickUp * factor;
    side = kickSide * factor;
    roll = kickRoll * 0.5f;
  } else {
    up = kickUp;
    side = kickSide;
    roll = kickRoll;
  }
  engine::Random& r = random();
  lastKickSide = r.range(-2 * side, 2 * side);
  lastKickUp = r.range(1.5f * up, 2 * up);
  if (!h.dzAiming) {
    const float rollKick =
        r.value() < 0.5f ? r.range(-roll, -roll * 0.5f) : r.range(roll * 0.5f, roll);
    randZkick = 1.5f * rollKick;
  }
  if (engine::Transform* cam = inv ? inv->cameraTransform() : nullptr) {
    const Vector3 e = cam->localEulerAngles();
    const engine::Quaternion target =
        engine::Quaternion::euler(e.x - lastKickUp, e.y - lastKickSide, e.z);
    cam->setLocalRotation(engine::Quaternion::slerp(cam->localRotation(), target, 0.1f));
  }
  if (!useViewClimb || h.dzAiming) return;
  if (!useRecoilIncrease) {
    if (viewClimbUp > 0) h.recoilY += lastKickUp * 0.125f * viewClimbUp;
    if (viewClimbRight > 0) h.recoilX += viewClimbRight;
    if (viewClimbSide > 0) h.recoilX += lastKickSide * 0.25f * viewClimbSide;
  } else {
    const float g =
        h.prone ? 0.5f : recoilGrowth(bulletsJustFired, shotsBeforeRecoil, viewKickIncrease);
    if (viewClimbUp > 0) h.recoilY += (g / 6) * lastKickUp * 0.125f * viewClimbUp;
    if (viewClimbRight > 0) h.recoilX += g * 0.5f * viewClimbRight;
    if (viewClimbSide > 0) h.recoilX += g * 0.5f * lastKickSide * 0.25f * viewClimbSide;
  }
}

void WeaponBehavior::HitObject(const engine::RaycastHit& hit, Vector3 directionArg,
                               bool isSecondCast) {
  WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  const engine::Time& t = time();
  // 1. Push loose bodies; the push is per physics step, so a step of 0 is floored.
  if (engine::Rigidbody* rb = hit.rigidbody.get(); rb && rb->useGravity()) {
    const float step = std::max(t.fixedDeltaTime(), 0.0001f);
    rb->addForceAtPosition(directionArg * (static_cast<float>(force) / (step * 100)), hit.point);
  }
  // 2-3. Damage by the layer and the components of what was hit.
  damageAmt = offhandMeleeActive ? offhandMeleeDamage : static_cast<float>(damage);
  const engine::Transform* cam = inv ? inv->cameraTransform() : nullptr;
  engine::GameObject* object = hit.gameObject.get();
  if (!object) return;
  DamageHit damageHit;
  damageHit.damage = damageAmt;
  damageHit.direction = directionArg;
  damageHit.attackerPosition = cam ? cam->position() : transform().position();
  damageHit.attacker = &gameObject();
  damageHit.isPlayer = true;
  damageHit.isMelee = isMelee();
  if (dispatchHit(*object, damageHit, HitSource::Weapon).damaged) {
    h.lastHitTime = t.time();
    ++h.hitMarkerCount;
  }
  // 4. Impact effects: a second cast below water has none of its own. The
  // hit may have destroyed what it met, so it is looked up again.
  if (isSecondCast) return;
  WeaponEffects* effects = WeaponEffects::current(runtime());
  object = hit.gameObject.get();
  if (!effects || !object) return;
  effects->weaponState = {projectileCount, semiAuto, meleeActive};
  if (object->compareTag("Flesh")) {
    if (++hitCount < 4) {
      const Vector3 back = cam ? cam->forward() : transform().forward();
      effects->impactEffects(hit.collider.get(), hit.point - back * 0.2f, false, isMelee(),
                             hit.normal);
    }
  } else {
    effects->impactEffects(hit.collider.get(), hit.point, false, isMelee(), hit.normal);
    if (hit.collider && !hit.collider->isTrigger()) effects->bulletMarks(hit, isMelee());
  }
}

}  // namespace kestrel
