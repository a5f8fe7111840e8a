// The firing side of WeaponBehavior: pull and release, firing modes, the
// gates and the shot schedule, one shot's pellets, spread, kick and hits.
#include <cmath>
#include <optional>

#include "combat/hit_dispatch.h"
#include "combat/object_pool.h"
#include "combat/projectile_source.h"
#include "combat/shot_cast.h"
#include "combat/shot_noise.h"
#include "combat/weapon_effects.h"
#include "controls/rumble_setting.h"
#include "engine/anim/animator.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "player/weapons/ironsights.h"
#include "player/weapons/player_weapons.h"
#include "player/weapons/shell_ejection.h"
#include "player/weapons/weapon_behavior.h"
#include "player/weapons/weapon_rumble.h"

namespace kestrel {

using engine::Vector3;

namespace {

// Tolerates a null animator, so callers pass animator() straight in and a weapon without one just
// skips the animation.
void trigger(engine::Animator* a, const char* name) {
  if (a) a->setTrigger(name);
}

}  // namespace

// Moves a hold-to-fire weapon through pull, hold and release, one step per call.
// fireOnReleaseState marks a pull in progress and releaseAnimState the release after it. The end
// result is just state.doReleaseFire; no shot is fired here.
void WeaponBehavior::fireOnReleaseStep() {
  WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  const engine::Time& t = time();
  const float now = t.time();
  // Returning here leaves the phase flags as they were, so an interrupted pull resumes later. The
  // timers hold absolute game times, so the time spent blocked still counts towards them.
  if (ammo <= 0 || state.meleeActive || h.cameraRotating || (inv && inv->displayingGrenade) ||
      h.holdingObject || h.hideWeapon)
    return;
  const bool offhand =
      inv && inv->offhandThrowActive && inv->GrenadeWeaponBehaviorComponent.get() == this;
  // During an off-hand throw the grenade button is the trigger. A hold let go before the
  // grenade reached the hand still pulls it once: otherwise it would stay in hand for good,
  // unthrown, with the gun put away and the count already spent.
  const bool pullAsked = offhand && inv->pullGrenadeState && !state.fireOnReleaseState;
  const bool held = offhand ? h.grenadeHold || pullAsked : h.fireHold;
  // The request is dropped once the button is up and the pull has begun. While it is still owed,
  // pullAsked is true and keeps it alive, even with the button already released.
  if (offhand && !h.grenadeHold && !pullAsked) inv->pullGrenadeState = false;

  // releaseTimer is the start of the last release, so both spans must pass before the next pull.
  // With fireRate 0.5 and releaseTime 0.2, that is 0.7 s after the release began.
  if (held && !state.releaseAnimState && now - state.releaseTimer >= fireRate + releaseTime) {
    if (maxHoldTime > 0) {
      // The charge grows on each held frame and stops at maxHoldTime, which keeps fireHoldMult
      // within 0 to 1. Half a second held with maxHoldTime 2 gives 0.25.
      state.fireHoldTimer = std::min(state.fireHoldTimer + t.deltaTime(), maxHoldTime);
      state.fireHoldMult = state.fireHoldTimer / maxHoldTime;
    } else {
      state.fireHoldTimer = 0;
      state.fireHoldMult = 1;  // no hold time: every throw is a full one
    }
    // Runs on the first held frame of a pull; later frames only add charge, so the animation and
    // sound don't restart.
    if (!state.fireOnReleaseState) {
      trigger(animator(), "Pull");
      if (engine::AudioSource* fx = source(1); fx && pullSnd) {
        fx->clip = pullSnd;
        fx->play();
      }
      state.pullTimer = now;
      state.fireOnReleaseState = true;
      state.pullAnimState = true;
    }
  } else if (!held && state.fireOnReleaseState && !state.releaseAnimState) {
    // An early release is not lost. With pullTime 0.4 and the button let go after 0.1 s, this
    // fails until 0.4 s have passed and the weapon is ready, then the release starts by itself.
    if (now - state.pullTimer >= pullTime && isReady()) {
      state.releaseTimer = now;
      state.releaseAnimState = true;
      trigger(animator(), "Fire");
    }
  }
  // Tested separately from the branches above, so a releaseTime of 0 finishes the release in the
  // frame that began it. Clearing all three phase flags is what allows the next pull.
  if (state.releaseAnimState && now - state.releaseTimer >= releaseTime) {
    state.releaseAnimState = false;
    state.fireOnReleaseState = false;
    state.pullAnimState = false;
    state.doReleaseFire = true;
    if (engine::AudioSource* fx = source(1)) fx->stop();
    if (offhand && inv) inv->grenadeThrownState = true;
  }
}

// Takes a snapshot of input, stance and clocks for the firing functions. Nothing is cached:
// runShot asks again for each pellet, so a strike that waited for its swing uses the stance at the
// moment of the hit.
FireCommand WeaponBehavior::fireCommand() {
  const WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  const engine::Time& t = time();
  FireCommand cmd;
  cmd.now = t.time();
  cmd.timeScale = t.timeScale();
  // Each clock travels with its own frame length: unscaled for audio, scaled for game time.
  // Pairing them the other way would be wrong whenever the time scale is not 1.
  cmd.audioClock = audioClock();
  cmd.gameClock = t.frameTime();
  cmd.audioFrame = t.unscaledDeltaTime();
  cmd.gameFrame = t.deltaTime();
  cmd.fireHold = h.fireHold;
  cmd.reloading = reloading();
  cmd.switching = inv && inv->switching;
  cmd.cameraRotating = h.cameraRotating;
  cmd.holdingBreath = h.holdingBreath;
  cmd.lowerGunForSwim = h.lowerGunForSwim;
  cmd.holdingObject = h.holdingObject;
  cmd.zoomed = h.zoomed;
  cmd.crouched = h.crouched;
  cmd.moving = h.moving;
  cmd.prone = h.prone;
  cmd.dzAiming = h.dzAiming;
  return cmd;
}

// Lends the firing functions this component's random source. The lambdas refer to the generator
// itself and not to a copy, so each draw advances the same sequence that fireProjectile uses for
// spin.
FireTrace WeaponBehavior::fireTrace() {
  engine::Random& r = random();
  return {[&r] { return r.value(); }, [&r](float lo, float hi) { return r.range(lo, hi); }};
}

// The per-frame way into firing; fire() is the direct request, and both end in applyFire. The
// object is passed twice because it serves as both the tuning and the stock.
void WeaponBehavior::modeStep() {
  applyFire(fireStep(*this, *this, state, fireCommand(), fireTrace()));
}

void WeaponBehavior::fire() {
  applyFire(fireRequest(*this, *this, state, fireCommand(), fireTrace()));
}

// Carries out what the firing functions decided. The water click and the reload interruption apply
// even when no shot was released; everything after the gate test belongs to a released shot.
void WeaponBehavior::applyFire(const FireOutcome& outcome) {
  if (outcome.waterClick) {
    if (engine::AudioSource* fx = source(1); fx && noammoSnd) fx->playOneShot(noammoSnd, 1);
  }
  if (outcome.interruptReload) interruptReload();
  if (outcome.gate != FireGate::Released) return;
  const engine::Time& t = time();
  if (outcome.shot.melee) {
    if (engine::AudioSource* fx = source(1); fx && meleeSnd) fx->playOneShot(meleeSnd, 1);
  } else if (outcome.onAudioGrid) {
    // A shot on the audio grid is scheduled for its exact time, while the branch below plays at
    // once. Both scale the pitch by the time scale, so slow motion lowers the sound too.
    playAltAutoFireSources(outcome.scheduledAt);
  } else if (engine::AudioSource* fireSource = source(0); fireSource && fireSnd) {
    fireSource->pitch = state.firePitch * t.timeScale();
    fireSource->playOneShot(fireSnd, fireVol);
  }
  // Replaces any shot routine still running. This matters for melee, where runShot waits before
  // the hit: a new shot released during that wait cancels the earlier strike.
  stopRoutine("FireOneShot");
  stopRoutine("Reload");
  // The reload routine was stopped just above and can't tidy up after itself, so its flag and its
  // sound are cleared here.
  if (reloading()) {
    setReloading(false);
    if (engine::AudioSource* fx = source(1)) {
      fx->stop();
      fx->clip = nullptr;
    }
  }
  startRoutine("FireOneShot", runShot(outcome.shot));
  if (!outcome.shot.melee) {
    muzzleFlashStart(t.time());
    if (spawnShell) ejectShell();
    // Index 0 means the weapon casts its shots instead of launching projectiles; only those rumble
    // here.
    if (projectilePoolIndex == 0) controls::requestRumble(runtime(), shotRumble(kickUp));
  }
  reportShotNoise(runtime(), transform().position(), t.time(), state.silentShots);
}

void WeaponBehavior::ejectShell() {
  ObjectPool* pool = ObjectPool::current(runtime());
  if (!pool) return;
  engine::Transform* at = shellEjectPosition ? &shellEjectPosition->transform() : nullptr;
  engine::Vector3 where;
  if (at) {
    where = at->position();
  } else {
    // The fallback point is 0.12 behind and 0.03 to the right of the muzzle flash, or of the
    // weapon itself when there is no flash object.
    const engine::Transform& from = muzzleFlash ? muzzleFlash->transform() : transform();
    where = from.position() - from.forward() * 0.12f + from.right() * 0.03f;
  }
  engine::GameObject* shell =
      pool->spawnPooledObject(shellRBPoolIndex, where, transform().rotation());
  auto* casing = shell ? shell->getComponent<ShellEjection>() : nullptr;
  if (!casing) return;
  // The casing comes from a pool, so this weapon's values are written before initializeShell
  // starts it.
  casing->shellRotateUp = shellRotateUp;
  casing->shellRotateSide = shellRotateSide;
  casing->shellDuration = shellDuration;
  casing->weaponObj = at ? &at->gameObject() : &gameObject();
  casing->initializeShell();
}

// Shots take turns on sources 0 and 2, so setting up the next one leaves the source of the
// previous shot alone. Without source 2, all of them use source 0.
void WeaponBehavior::playAltAutoFireSources(double playTime) {
  engine::AudioSource* a = source(0);
  engine::AudioSource* b = source(2);
  engine::AudioSource* s = (alternateSource_ == 0 || !b) ? a : b;
  alternateSource_ = 1 - alternateSource_;
  if (!s || !fireSnd) return;
  s->clip = fireSnd;
  s->volume = fireVol;
  s->pitch = state.firePitch * time().timeScale();
  s->playScheduled(playTime);
}

// Plans a shot directly instead of going through fireRequest. The sound, muzzle flash, casing,
// rumble and noise report that applyFire adds are not part of it.
engine::TimedRoutine WeaponBehavior::fireOneShot() {
  return runShot(planShot(*this, *this, state, fireCommand(), fireTrace()));
}

// The kick acts twice: a small immediate turn of the camera, and recoil added to the host's
// running totals. Without a camera only the recoil remains.
void WeaponBehavior::applyKick(const FireKick& kick) {
  WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  if (engine::Transform* cam = inv ? inv->cameraTransform() : nullptr) {
    const Vector3 e = cam->localEulerAngles();
    const engine::Quaternion target =
        engine::Quaternion::euler(e.x - kick.up, e.y - kick.side, e.z);
    // Only a tenth of the turn is applied per shot: a kick.up of 5 degrees raises the view by
    // about half a degree.
    cam->setLocalRotation(engine::Quaternion::slerp(cam->localRotation(), target, 0.1f));
  }
  h.recoilX += kick.recoilX;
  h.recoilY += kick.recoilY;
}

// Plays one planned shot: animation and kick first, then each pellet. The plan is taken by value
// so that it survives the melee wait, the one point where this routine suspends.
engine::TimedRoutine WeaponBehavior::runShot(ShotPlan plan) {
  WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  if (!plan.melee) {
    if (plan.kicked) {
      applyKick(plan.kick);
      trigger(animator(), "Fire");
    }
  } else {
    engine::Animator* cam = inv ? inv->CameraAnimatorComponent.get() : nullptr;
    if (state.offhandMeleeActive) {
      trigger(animator(), "Melee");
    } else if (meleeSwingRight_) {
      trigger(animator(), "MeleeSwingRight");
      if (cam) cam->speed = 1.7f, cam->setTrigger("CamMeleeSwingRight");
    } else {
      trigger(animator(), "MeleeSwingLeft");
      if (cam) cam->speed = 1.6f, cam->setTrigger("CamMeleeSwingLeft");
    }
    // Flips after off-hand strikes as well, although they use their own animation.
    meleeSwingRight_ = !meleeSwingRight_;
    // Delays the hit test into the swing; the camera position for the cast is read after the wait,
    // so the strike lands where the player looks by then.
    co_await engine::waitSeconds(meleeSwingDelay);
  }

  // A projectileCount of 0 or less still gives one pellet.
  const int pellets = std::max(1, projectileCount);
  for (int i = 0; i < pellets; ++i) {
    // The spread is worked out in the weapon's local space and then turned into the world. It uses
    // the count stored in the plan, so all pellets of a shot share it.
    state.direction = transform().rotation() *
                      sprayLocal(*this, state, fireCommand(), fireTrace(), plan.bulletsJustFired);
    std::optional<Vector3> shotEnd;
    if (projectilePoolIndex != 0) {
      fireProjectile(state.direction);
    } else if (isMelee()) {
      const engine::Transform* cam = inv ? inv->cameraTransform() : nullptr;
      const Vector3 from = cam ? cam->position() : transform().position();
      const Vector3 along = (state.weaponLookDirection + state.direction).normalized();
      // Reach grows with the height modifier: range 2 and playerHeightMod 0.5 give 2.5.
      state.rangeAmt = range * (1 + h.playerHeightMod * 0.5f);
      engine::Physics physics(runtime());
      // The thick sphere lets a slightly misaimed strike connect. If it finds nothing, a thin ray
      // along the same line gets a second try.
      auto hit = physics.sphereCast(from, h.capsuleRadius * 0.3f, along, state.rangeAmt, bulletMask,
                                    engine::QueryTriggers::Ignore);
      if (!hit) hit = physics.raycast(from, along, state.rangeAmt, bulletMask);
      if (hit && along != Vector3::zero())
        hitObject(*hit, state.weaponLookDirection + state.direction, false);
    } else {
      shotEnd = fireHitscan(state.direction);
    }
    // The streak needs an end point, which only a cast shot has. Projectiles, melee, and shots
    // whose streak the scene can't draw fall back to emitTracers.
    if (useTracers && shotCarriesTracer(tracerEvery, plan.bulletsJustFired) &&
        !(shotEnd && streakTracer(*shotEnd)))
      emitTracers(state.direction);
  }
  // Spent after the loop, because fireProjectile reads the charge for each pellet; clearing it
  // earlier would launch the later ones as if uncharged.
  if (projectilePoolIndex != 0) state.fireHoldTimer = state.fireHoldMult = 0;
}

void WeaponBehavior::emitTracers(Vector3 dir) {
  if (dir.sqrMagnitude() < engine::math::kEpsilon) return;
  if (WeaponEffects* effects = WeaponEffects::current(runtime()))
    effects->bulletTracers(dir.normalized(), state.origin, tracerDist, tracerDistSwim, true,
                           host()->holdingBreath);
}

Vector3 WeaponBehavior::tracerStart() const {
  const Vector3 muzzle = muzzleFlash ? muzzleFlash->transform().position() : state.origin;
  const Ironsights* iron = ironsights();
  const engine::Camera* weaponCamera = iron ? iron->WeapCameraObj.get() : nullptr;
  const engine::Camera* worldCamera = iron ? iron->mainCamera.get() : nullptr;
  if (!worldCamera) worldCamera = engine::Camera::main(runtime());
  // Without both cameras, or with the weapon camera off, there is no second view to convert from,
  // so the plain muzzle position is used.
  if (!weaponCamera || !worldCamera || !weaponCamera->isActiveAndEnabled()) return muzzle;
  return engine::carryToView(weaponCamera->view(), worldCamera->view(), muzzle);
}

bool WeaponBehavior::streakTracer(Vector3 end) {
  if (host()->holdingBreath) return false;  // under water the bubbles show the shot
  WeaponEffects* effects = WeaponEffects::current(runtime());
  return effects && effects->playerTracer(tracerStart(), end);
}

// Casts one pellet from the camera, or from the weapon when there is none, and applies its hits. A
// miss still returns a point, the end of the range; an empty result means there was no direction
// to fire in.
std::optional<Vector3> WeaponBehavior::fireHitscan(Vector3 dir) {
  PlayerWeapons* inv = inventory();
  WeaponHost& h = *host();
  const engine::Transform* cam = inv ? inv->cameraTransform() : nullptr;
  const Vector3 from = cam ? cam->position() : transform().position();
  const Vector3 along = h.dzAiming ? state.weaponLookDirection + dir : dir;
  if (along.sqrMagnitude() < engine::math::kEpsilon) return std::nullopt;  // no direction, no shot
  engine::Physics physics(runtime());
  const ShotHits shot = castShot(physics, from, along, range, bulletMask, state.liquidMask);
  const std::optional<engine::RaycastHit>& hit = shot.first;
  const Vector3 chest = (inv && inv->playerObj)
                            ? inv->playerObj->transform().position() + Vector3::up() * 0.8f
                            : from;
  // On a miss, a point 20 units ahead stands for the target, so lookDirection still runs from the
  // chest, 0.8 above the player's origin, towards the aim.
  const Vector3 aimPoint = hit ? hit->point : from + along.normalized() * 20.0f;
  state.lookDirection = (aimPoint - chest).normalized();
  if (!hit) return from + along.normalized() * range;
  const Vector3 end = hit->point;  // the hit may destroy what it met
  hitObject(*hit, state.weaponLookDirection + dir, false);
  if (shot.belowWater) hitObject(*shot.belowWater, state.weaponLookDirection + dir, true);
  return end;
}

// Launches one projectile from in front of the camera. It faces as the camera does, while `dir`,
// which includes the spread, sets only the direction of the push.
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
  // Holding longer shortens the fuse, and 0.2 s is always added: fuseTime 4 gives 4.2 s with no
  // charge and 1.2 s at a charge of 0.75.
  request.fuseTime = fuseTime * (1 - state.fireHoldMult) + 0.2f;
  state.lastFuse = request.fuseTime;
  // The minimum is added on top of the charged part: projectileForce 20, minimumProjForce 5 and
  // half a charge give 15, and a full charge 25.
  state.lastLaunchStrength = pullProjectileForce
                                 ? projectileForce * state.fireHoldMult + minimumProjForce
                                 : projectileForce;
  ProjectileSource* source = projectileSource(runtime());
  engine::GameObject* projectile = source ? source->takeProjectile(request) : nullptr;
  // Stored before the null test, so a failed launch doesn't leave the previous projectile on
  // record.
  state.lastProjectile = projectile;
  if (!projectile) return;
  engine::Physics physics(runtime());
  if (inv && inv->playerObj) {
    auto* mine = projectile->getComponent<engine::Collider>();
    auto* body = inv->playerObj->getComponent<engine::Collider>();
    // The projectile starts close to the player and would otherwise collide with the body that
    // launched it.
    if (mine && body) physics.ignoreCollision(*mine, *body);
  }
  auto* rb = projectile->getComponent<engine::Rigidbody>();
  if (!rb) return;
  // Any motion left from earlier use is removed first, so the launch depends on the impulse alone.
  rb->setVelocity({});
  rb->setAngularVelocity({});
  rb->addForce(dir * state.lastLaunchStrength, engine::ForceMode::Impulse);
  if (projRotUp > 0 || projRotSide > 0) {
    // The spin limit is set before the torques. Each torque is drawn between 1 and 1.5 times its
    // setting, so projRotSide 2 gives 2 to 3.
    rb->setMaxAngularVelocity(10);
    engine::Random& r = random();
    rb->addRelativeTorque(Vector3::up() * r.range(projRotSide, 1.5f * projRotSide),
                          engine::ForceMode::Impulse);
    rb->addRelativeTorque(Vector3::right() * r.range(projRotUp, 1.5f * projRotUp),
                          engine::ForceMode::Impulse);
  }
}

// Works like the pellet spread in runShot, but with the current count in the state instead of the
// one fixed in a plan.
Vector3 WeaponBehavior::sprayDirection() {
  return transform().rotation() *
         sprayLocal(*this, state, fireCommand(), fireTrace(), state.bulletsJustFired);
}

// Works out a new kick on each call. runShot applies the one already in its plan, so calling this
// for the same shot would kick twice.
void WeaponBehavior::weaponKick() { applyKick(fireKick(*this, state, fireCommand(), fireTrace())); }

// Handles one hit in order: push, damage, hit marker, effects. directionArg is used at its given
// length, which scales the push. At a 0.02 s step the force is halved and at 0.01 s it is applied
// whole for half as long, giving the same impulse.
void WeaponBehavior::hitObject(const engine::RaycastHit& hit, Vector3 directionArg,
                               bool isSecondCast) {
  WeaponHost& h = *host();
  PlayerWeapons* inv = inventory();
  const engine::Time& t = time();
  // 1. Push loose bodies: a force held for one physics step (the clock never
  // takes a step under 0.1 ms), so the push is the same at any step length.
  if (engine::Rigidbody* rb = hit.rigidbody.get(); rb && rb->useGravity())
    rb->addForceAtPosition(directionArg * (static_cast<float>(force) / (t.fixedDeltaTime() * 100)),
                           hit.point);
  // 2-3. Damage by the layer and the components of what was hit.
  state.damageAmt = state.offhandMeleeActive ? offhandMeleeDamage : static_cast<float>(damage);
  const engine::Transform* cam = inv ? inv->cameraTransform() : nullptr;
  engine::GameObject* object = hit.gameObject.get();
  if (!object) return;
  DamageHit damageHit;
  damageHit.damage = state.damageAmt;
  damageHit.direction = directionArg;
  damageHit.attackerPosition = cam ? cam->position() : transform().position();
  damageHit.attacker = &gameObject();
  damageHit.isPlayer = true;
  damageHit.isMelee = isMelee();
  // Counted per hit, not per shot, so several pellets that do damage each raise the marker count.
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
  effects->weaponState = {projectileCount, semiAuto, state.meleeActive};
  if (object->compareTag("Flesh")) {
    // Limits the effects on flesh: counting from 0, hits one to three show an impact and the
    // fourth does not. Flesh gets no bullet marks.
    if (++state.hitCount < 4) {
      // Moves the effect 0.2 back towards the viewer, so that it appears in front of the surface.
      const Vector3 back = cam ? cam->forward() : transform().forward();
      effects->impactEffects(hit.collider.get(), hit.point - back * 0.2f, false, isMelee(),
                             hit.normal);
    }
  } else {
    effects->impactEffects(hit.collider.get(), hit.point, false, isMelee(), hit.normal);
    // Marks need a collider that still exists and is not a trigger, since a trigger has no solid
    // surface to carry them.
    if (hit.collider && !hit.collider->isTrigger()) effects->bulletMarks(hit, isMelee());
  }
}

}  // namespace kestrel
