/*
 * Places the held weapon and sways the camera each frame. CamAndWeapAnims samples the bob vectors
 * from the animator's pose; Ironsights turns them, the player state in WeaponHost and the current
 * weapon's tuning into a gun position, fields of view and camera motion. GunSway rotates its own
 * object by the lag behind the look and hands side and raise to Ironsights, while WeaponPivot
 * eases its turn back to neutral and supplies the pitch target. They share state through
 * PlayerWeapons and its host, so without a current inventory the poses stay put. Several values
 * are targets that are consumed one update after they are computed.
 */
#include "player/weapons/ironsights.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "player/weapons/player_weapons.h"
#include "player/weapons/weapon_behavior.h"

namespace kestrel {

using engine::Vector3;
namespace m = engine::math;

namespace {
// A camera's field of view stays in a range a projection can use.
float usableFov(float fov) { return m::clamp(m::finiteOr(fov, 60.0f), 1.0f, 179.0f); }

// The limit is a distance per call, so callers pass a rate times the frame time.
Vector3 towards(Vector3 current, Vector3 target, float maxDelta) {
  return Vector3::moveTowards(current, target, maxDelta);
}
}  // namespace

// ---- CamAndWeapAnims ----

void CamAndWeapAnims::reflect(engine::TypeBuilder& t) {
  t.field("camPosAnim", &CamAndWeapAnims::camPosAnim)
      .field("camAngleAnim", &CamAndWeapAnims::camAngleAnim)
      .field("weapPosAnim", &CamAndWeapAnims::weapPosAnim)
      .field("weapAngleAnim", &CamAndWeapAnims::weapAngleAnim);
}

void CamAndWeapAnims::lateUpdate() {
  // The bob clips animate four named vectors; without an animator they stay as set.
  auto* a = getComponent<engine::Animator>();
  // Returning here also leaves the last camera move in place, along with the bob vectors.
  if (!a || !a->hasController()) return;
  const engine::Pose& pose = a->pose();
  camPosAnim = pose.vector("camPosAnim");
  camAngleAnim = pose.vector("camAngleAnim");
  weapPosAnim = pose.vector("weapPosAnim");
  weapAngleAnim = pose.vector("weapAngleAnim");
  // The moves sit on the last layer; a finished one must not hold the view
  // where its last frame left it.
  const int moves = a->layerCount() - 1;
  // Layers count from 0, so with a single layer moves is 0 and there is no move layer to read.
  // With three layers it is layer 2, which counts as done past 99 percent.
  const bool finished = moves < 1 || a->currentNormalizedTime(moves) > 0.99f;
  cameraAnglesAnim = finished ? Vector3{} : pose.vector("camAngle");
  cameraPosAnim = finished ? Vector3{} : pose.vector("camPos");
  // Ironsights reads the move's angles from the host but its position straight from this
  // component, so both must be refreshed together.
  if (PlayerWeapons* inv = PlayerWeapons::current(runtime()))
    inv->host.cameraAnglesAnim = cameraAnglesAnim;
}

// ---- Ironsights ----

void Ironsights::reflect(engine::TypeBuilder& t) {
  t.order(30);
  // References, then every tuning value (the rest is running state).
  t.field("mainCamera", &Ironsights::mainCamera)
      .field("WeapCameraObj", &Ironsights::WeapCameraObj)
      .field("CamAndWeapAnimsComponent", &Ironsights::CamAndWeapAnimsComponent)
      .field("CamAndWeapAnimator", &Ironsights::CamAndWeapAnimator)
      .field("WeaponPivotComponent", &Ironsights::WeaponPivotComponent)
      .field("gun", &Ironsights::gun)
      .field("pivot", &Ironsights::pivot)
      .field("aSource", &Ironsights::aSource)
      .field("defaultFov", &Ironsights::defaultFov)
      .field("sprintFov", &Ironsights::sprintFov)
      .field("weaponCamFovDiff", &Ironsights::weaponCamFovDiff)
      .field("zoomMode", &Ironsights::zoomMode)
      .field("zoomSensitivity", &Ironsights::zoomSensitivity)
      .field("sightsUpSnd", &Ironsights::sightsUpSnd)
      .field("sightsDownSnd", &Ironsights::sightsDownSnd)
      .field("walkPositionBob", &Ironsights::walkPositionBob)
      .field("sprintPositionBob", &Ironsights::sprintPositionBob)
      .field("crouchPositionBob", &Ironsights::crouchPositionBob)
      .field("pronePositionBob", &Ironsights::pronePositionBob)
      .field("zoomPositionBob", &Ironsights::zoomPositionBob)
      .field("walkAngleBob", &Ironsights::walkAngleBob)
      .field("sprintAngleBob", &Ironsights::sprintAngleBob)
      .field("crouchAngleBob", &Ironsights::crouchAngleBob)
      .field("proneAngleBob", &Ironsights::proneAngleBob)
      .field("zoomAngleBob", &Ironsights::zoomAngleBob)
      .field("walkBobSpeed", &Ironsights::walkBobSpeed)
      .field("sprintBobSpeed", &Ironsights::sprintBobSpeed)
      .field("crouchBobSpeed", &Ironsights::crouchBobSpeed)
      .field("proneBobSpeed", &Ironsights::proneBobSpeed)
      .field("zoomBobSpeed", &Ironsights::zoomBobSpeed)
      .field("zoomBobSpeedCrouch", &Ironsights::zoomBobSpeedCrouch)
      .field("swimBobSpeedFactor", &Ironsights::swimBobSpeedFactor)
      .field("sprintStrafeRoll", &Ironsights::sprintStrafeRoll)
      .field("walkStrafeRoll", &Ironsights::walkStrafeRoll)
      .field("lookRoll", &Ironsights::lookRoll)
      .field("btLookRoll", &Ironsights::btLookRoll)
      .field("swimLookRoll", &Ironsights::swimLookRoll)
      .field("rollReturnSpeed", &Ironsights::rollReturnSpeed)
      .field("rollReturnSpeedSwim", &Ironsights::rollReturnSpeedSwim)
      .field("idleBobAmt", &Ironsights::idleBobAmt)
      .field("swimBobAmt", &Ironsights::swimBobAmt)
      .field("gunup", &Ironsights::gunup)
      .field("landTime", &Ironsights::landTime)
      .field("landAmt", &Ironsights::landAmt);
  t.operation("PlayIdleAnim", &Ironsights::playIdleAnim)
      .operation("PlayWalkingAnim", &Ironsights::playWalkingAnim)
      .operation("PlaySprintingAnim", &Ironsights::playSprintingAnim);
}

// Looked up on each call and not cached, so callers must handle null, which is what they get while
// no inventory is current.
PlayerWeapons* Ironsights::inventory() const { return PlayerWeapons::current(runtime()); }

// The three callers each pass exactly one true, so the animator never sees two bob clips requested
// at once. Without an animator the call does nothing.
void Ironsights::setBobClip(bool idle, bool walking, bool sprinting) {
  engine::Animator* a = CamAndWeapAnimator.get();
  if (!a) return;
  a->setBool("Idle", idle);
  a->setBool("Walking", walking);
  a->setBool("Sprinting", sprinting);
}
void Ironsights::playIdleAnim() { setBobClip(true, false, false); }
void Ironsights::playWalkingAnim() { setBobClip(false, true, false); }
void Ironsights::playSprintingAnim() { setBobClip(false, false, true); }

// Fills only the references that were left unset, so values assigned beforehand win. The animation
// parts are looked for on the main camera, which therefore has to be found first.
void Ironsights::start() {
  if (!mainCamera) {
    // The loop does not stop at a match: with several cameras tagged MainCamera, the last one
    // listed is kept.
    for (auto* cam : runtime().findObjectsOfType<engine::Camera>())
      if (cam->gameObject().compareTag("MainCamera")) mainCamera = cam;
  }
  if (mainCamera) {
    if (!CamAndWeapAnimsComponent)
      CamAndWeapAnimsComponent = mainCamera->getComponent<CamAndWeapAnims>();
    if (!CamAndWeapAnimator) CamAndWeapAnimator = mainCamera->getComponent<engine::Animator>();
  }
  if (!WeaponPivotComponent) WeaponPivotComponent = runtime().findObjectOfType<WeaponPivot>();
  if (!aSource) {
    // A source made here is not positional, so the sight sounds play at the same level wherever
    // the listener stands.
    engine::AudioSource& s = gameObject().addComponent<engine::AudioSource>();
    s.playOnAwake = false;
    s.spatialBlend = 0;
    aSource = &s;
  }
  playIdleAnim();
}

// Runs in stages whose order matters. The model and view are first smoothed toward the targets
// left by the previous update; then the stance, air and aim stages write new targets for the next
// one. Moving the smoothing to the end would take away that one-frame delay and change the feel of
// every transition.
void Ironsights::update() {
  const engine::Time& t = time();
  const float dt = t.deltaTime();
  // A paused or zero-length frame changes nothing, so the smoothing and the rates below always
  // work with a positive dt.
  if (t.timeScale() <= 0 || dt <= 0 || t.smoothDeltaTime() <= 0) return;
  PlayerWeapons* inv = inventory();
  WeaponBehavior* w = inv ? inv->CurrentWeaponBehaviorComponent.get() : nullptr;
  if (!inv || !w) return;
  WeaponHost& h = inv->host;
  const float now = t.time();
  const float sdt = t.smoothDeltaTime();
  const bool zoomed = h.zoomed;
  const bool melee = w->isMelee();
  const Vector3 weapPosAnim =
      CamAndWeapAnimsComponent ? CamAndWeapAnimsComponent->weapPosAnim : Vector3{};
  const Vector3 weapAngleAnim =
      CamAndWeapAnimsComponent ? CamAndWeapAnimsComponent->weapAngleAnim : Vector3{};

  // 1-2. Smoothing of the model's place.
  yDampSpeedAmt = m::moveTowards(yDampSpeedAmt, yDampSpeed, dt);
  // For 0.1 s after playerMovedTime, a player standing still gets the target at once, so the gun
  // does not drift in from its old place.
  if (now - h.playerMovedTime < 0.1f && !h.moving) {
    newPos = nextPos;
    zPosRec = zPosRecNext;
  } else {
    newPos.x = m::smoothDamp(newPos.x, nextPos.x, posVelocity_.x, yDampSpeedAmt, dt);
    newPos.y = m::smoothDamp(newPos.y, nextPos.y, posVelocity_.y, yDampSpeedAmt, dt);
    newPos.z = m::smoothDamp(newPos.z, nextPos.z, posVelocity_.z, zDampSpeed, dt);
    zPosRec = m::smoothDamp(zPosRec, zPosRecNext, zRecVelocity_, 0.25f, dt);
  }

  // 3. Fields of view.
  if (engine::Camera* cam = mainCamera.get()) {
    // Reads the camera's own value, so a change made elsewhere is smoothed from there. The weapon
    // camera uses this older value: at 75 with a weaponCamFovDiff of 20 it shows 55.
    const float previous = cam->fieldOfView;
    newFov = m::smoothDamp(previous, nextFov, fovVelocity_, FovSmoothSpeed, dt);
    if (engine::Camera* weaponCam = WeapCameraObj.get())
      weaponCam->fieldOfView = usableFov(previous - weaponCamFovDiff);
    // The clamp keeps the view between 1 and 179 degrees, and a value that is not finite becomes
    // 60. The next update starts from this clamped number, not from newFov.
    cam->fieldOfView = usableFov(newFov);
  }

  // 4. Push-back after a shot.
  if (now - w->state.shootStartTime < 0.1f)
    zPosRecNext = zoomed ? w->kickBackAmtZoom : w->kickBackAmtUnzoom;
  else
    zPosRecNext = w->pullBackAmt != 0 ? w->pullBackAmt * w->state.fireHoldMult : 0;

  // 5. Stance offsets and the bob clip.
  const bool crouchLow = h.crouched || h.camHeight < 0.85f * h.standingCamHeight;
  // Standing still, the gun drifts on two sine waves. Once moving, those go to zero and the
  // animated bob clips take over.
  if (!h.moving) {
    playIdleAnim();
    nextFov = defaultFov;
    horizontalGunPosAmt = w->unzoomXPosition;
    if (sprintXPositionAmt > 0)
      sprintXPositionAmt = std::max(0.0f, sprintXPositionAmt - 0.25f * dt);
    // crouchLow also holds while the eye is below 85 percent of standing height, so with a height
    // of 1.8 the crouch offset lasts until the camera passes 1.53 on the way up.
    if (!reloading && crouchLow && !zoomed) {
      bobMove = w->crouchYPosition;
      sideMove = w->crouchXPosition;
    } else {
      bobMove = sideMove = 0;
      if (reloading) nextFov = defaultFov;
    }
    // k is the swing in position units before the weapon's own factor. Aiming a gun cuts it from
    // 0.0012 to 0.0005, while swimming raises the hip value to 0.003.
    float k, amount;
    if (!zoomed || melee) {
      k = h.swimming ? 0.003f : 0.0012f;
      amount = h.swimming ? w->swimIdleSwayAmt : w->idleSwayAmt;
    } else {
      k = 0.0005f;
      amount = w->zoomIdleSwayAmt;
    }
    // The two waves take about 5.0 s and 4.2 s per cycle, so the gun wanders along a changing
    // curve instead of a straight line.
    idleX = std::sin(1.25f * now) * k * amount;
    idleY = std::sin(1.5f * now) * k * amount;
  } else {
    idleX = idleY = 0;
    const bool standingTall = !h.crouched && !h.prone && !h.cancelSprint && h.proneRisen;
    // Either the player is upright with nothing cancelling the sprint, or is crouched or prone
    // while proneRisen is still false. A fall of 0.75 or more sends even these cases to the
    // walking branch.
    const bool sprintBranch =
        h.sprintActive && (standingTall || (!h.proneRisen && (h.crouched || h.prone)));
    if (sprintBranch && h.fallingDistance < 0.75f) {
      if (!zoomed && !h.jumping && !h.cancelSprint && (!reloading || h.sprintReload)) {
        if (h.grounded)
          playSprintingAnim();
        else
          playIdleAnim();
        // The wide sprint view needs forward input, unless sprinting is allowed in all directions,
        // and is never used prone.
        nextFov = ((h.inputY > 0 || !h.sprintForwardOnly) && !h.prone) ? sprintFov : defaultFov;
        if (!reloading) {
          // The sideways sprint offset travels at 16 units per second and is added to the hip
          // position, so the gun slides across instead of jumping.
          sprintXPositionAmt = m::moveTowards(sprintXPositionAmt, w->sprintXPosition, 16 * dt);
          horizontalGunPosAmt = w->unzoomXPosition + sprintXPositionAmt;
          if (gunRunUp < 1.4f) gunRunUp += 0.25f * dt;
          sideMove = 0;
          bobMove = gunup + w->sprintYPosition;
        } else {
          // Reloading while sprinting keeps the sprint clip but drops the sprint offsets, bringing
          // the gun back to its plain place.
          gunRunUp = 1;
          bobMove = sideMove = 0;
          sprintXPositionAmt = m::moveTowards(sprintXPositionAmt, 0, 16 * dt);
        }
      } else {
        gunRunUp = 1;
        bobMove = -0.01f;
        nextFov = defaultFov;
        if (!h.prone) switchMove = 0;
      }
    } else {
      if (h.grounded)
        playWalkingAnim();
      else
        playIdleAnim();
      gunRunUp = 1;
      // The sprint offset runs out here at the rate it built up, and stays part of the hip
      // position until it reaches zero.
      sprintXPositionAmt = m::moveTowards(sprintXPositionAmt, 0, 16 * dt);
      nextFov = defaultFov;
      horizontalGunPosAmt = w->unzoomXPosition + sprintXPositionAmt;
      if (!reloading) {
        // sideMove is left alone because the aimed pose does not use it.
        if (zoomed && !melee) {
          bobMove = 0;
        } else if (!h.crouched) {
          bobMove = w->walkYPosition;
          sideMove = 0;
        } else {
          bobMove = w->crouchWalkYPosition;
          sideMove = w->crouchXPosition;
        }
      } else {
        bobMove = sideMove = 0;
      }
    }
  }

  // 6. The model's place.
  tempGunPos =
      newPos + Vector3{weapPosAnim.x * weapPositionBobAmt.x, weapPosAnim.y * weapPositionBobAmt.y,
                       zPosRec - weapPosAnim.z * weapPositionBobAmt.z};
  engine::GameObject* model = gun.get();
  const bool finitePos =
      std::isfinite(tempGunPos.x) && std::isfinite(tempGunPos.y) && std::isfinite(tempGunPos.z);
  // A position that is not finite is skipped and the model keeps its last good one. The 0.3 s wait
  // after a level load holds the model still while the first targets settle.
  if (model && finitePos && !w->unarmed && t.timeSinceLevelLoad() > 0.3f) {
    model->transform().setLocalPosition(tempGunPos);
    // Turning the parent about the pivot, as the pitch step does, also moves it. This creep of
    // 0.005 units per second brings it back to its origin, except when the parent carries
    // PlayerWeapons and must stay where it is.
    if (engine::Transform* parent = model->transform().parent();
        parent && !parent->gameObject().getComponent<PlayerWeapons>())
      parent->setLocalPosition(towards(parent->localPosition(), {}, 0.005f * dt));
  }

  // 7. Pitch about the pivot, by the signed difference to the target.
  const float pivotTarget =
      6 * (WeaponPivotComponent ? WeaponPivotComponent->animOffsetTarg.x : 0) +
      6.5f * weapAngleAnim.y * weapAngleBobAmt.y;
  // Smoothing treats the value as an angle, so it takes the short way round when the target
  // crosses 360 degrees.
  pivotAmt = m::smoothDampAngle(pivotAmt, pivotTarget, pivotVelocity_, 0.04f, dt);
  if (model && pivot) {
    if (engine::Transform* parent = model->transform().parent()) {
      // rotateAround adds to the rotation already there, so only the change is applied: with 4
      // degrees in place and 6 wanted, the parent turns by 2.
      const float step = m::deltaAngle(appliedPivot_, pivotAmt);
      if (step != 0) {
        parent->rotateAround(pivot->transform().position(), parent->right(), step);
        // Recorded only after a real turn. While the model, its parent or the pivot is absent, the
        // difference stays owed and is applied later.
        appliedPivot_ = pivotAmt;
      }
    }
  }

  // 8. In the air.
  if (h.jumping || h.fallingDistance > 1.25f)
    jumpmove = zoomed ? -0.01f : (now - h.airTime < 0.175f ? 0.015f : -0.025f);
  else
    jumpmove = 0;

  // 9. Bob speed factors.
  swimBobSpeedAmt = h.swimming ? std::max(0.01f, swimBobSpeedFactor) : 1.0f;
  // The larger of the two inputs counts, with the dead zone added to the forward one: x 0.2, y 0.5
  // and a dead zone of 0.1 give 0.6. Sprinting always counts as full input.
  moveInputSpeed =
      h.sprintActive
          ? 1.0f
          : m::clamp(std::max(std::fabs(h.inputX), std::fabs(h.inputY) + h.deadzone), 0.0f, 1.0f);
  // Takes about 0.29 s from rest to full, so tapping a key does not snap the bob speed.
  moveInputAmt = m::moveTowards(moveInputAmt, moveInputSpeed, 3.5f * dt);

  // 10-11. Aimed or hip pose.
  const bool lastRoundStage =
      w->state.lastReload && now - w->state.reloadLastStartTime < w->reloadLastTime;
  // For a weapon whose zoom is a block, the guard pose drops for one fireRate after a swing,
  // unless it may strike from the block.
  const bool blockCooling =
      w->zoomIsBlock && !w->shootFromBlock && now - w->state.shootStartTime < w->fireRate;
  // A possible backstab raises the weapon into its own pose without any zoom, and only between
  // shots.
  const bool backstab = !zoomed && h.canBackstab && !w->state.shooting;
  // All of these must hold at once. The switch test makes a newly drawn weapon wait out its
  // readyTimeAmt, and the last stage of a round-by-round reload keeps the sights down until it is
  // done.
  aimed_ = (zoomed || backstab) && h.hitPoints > 1 &&
           now > inv->switchTime + w->state.readyTimeAmt && !reloading && w->weaponNumber != 0 &&
           !w->unarmed && !blockCooling && !lastRoundStage;
  auto playSights = [&](const engine::AudioClipPtr& clip) {
    if (engine::AudioSource* s = aSource.get(); s && clip) {
      // Pitch follows the time scale, so at half speed the sight sounds play at half pitch.
      s->pitch = t.timeScale();
      s->playOneShot(clip, 1);
    }
  };
  if (aimed_) {
    strafeSideAmt = m::moveTowards(strafeSideAmt, reloading ? 0 : w->strafeSideZoom, 16 * dt);
    const float px = backstab ? w->backstabXPosition : w->zoomXPosition;
    const float py = backstab ? w->backstabYPosition : w->zoomYPosition;
    const float pz = backstab ? w->backstabZPosition : w->zoomZPosition;
    // Sway counts for two thirds of its hip strength here. The offsets from bob, climbing, landing
    // and jumping are still added, so the sights keep reacting to movement.
    nextPos = {idleX + px + side / 1.5f + h.inputX * 0.1f * strafeSideAmt,
               idleY + py + raise / 1.5f + bobMove + switchMove + climbMove + jumpAmt + jumpmove,
               pz};
    nextFov = w->zoomFOV;
    // zoomSfxState is true while the raising sound is due and false while the lowering one is.
    // Each sound clears its own turn, so it plays once per change and not on every frame.
    if (zoomSfxState && !melee && !w->unarmed) {
      playSights(sightsUpSnd);
      zoomSfxState = false;
    }
    // Aiming halves the smoothing time of the view and the height compared with the hip, but
    // lengthens the depth from 0.1 to 0.15.
    yDampSpeed = 0.09f;
    FovSmoothSpeed = 0.09f;
    zDampSpeed = 0.15f;
    // A backstab pose changes only the place of the weapon and the view; bob amounts, bob speed
    // and sensitivity keep their current values.
    if (!backstab) {
      h.zoomSpeedSet = true;
      if (!w->zoomIsBlock) h.sensitivityAmt = h.sensitivity * w->zoomSensitivity;
      camPositionBobAmt =
          towards(camPositionBobAmt, {zoomPositionBob.x, zoomPositionBob.y, 0}, 24 * sdt);
      camAngleBobAmt = towards(camAngleBobAmt, zoomAngleBob, 24 * sdt);
      weapPositionBobAmt = towards(weapPositionBobAmt, w->zoomBobPosition, 24 * sdt);
      weapAngleBobAmt = towards(weapAngleBobAmt, w->zoomBobAngles, 24 * sdt);
      // The factors multiply: a zoomBobSpeed of 1 with half input on land gives a bob speed of
      // 0.5, approached at 16 per second.
      const float speed =
          (h.crouched ? zoomBobSpeedCrouch : zoomBobSpeed) * swimBobSpeedAmt * moveInputAmt;
      bobSpeed = m::moveTowards(bobSpeed, speed, 16 * dt);
    }
  } else {
    FovSmoothSpeed = 0.18f;
    zDampSpeed = 0.1f;
    yDampSpeed = inv->switching ? 0.2f : 0.18f;
    // Unlike the aimed pose, this one takes the sway at full strength and adds the lean, where a
    // leanAmt of 6 moves the gun sideways by 0.1.
    nextPos = {
        side + idleX + sideMove + horizontalGunPosAmt + h.leanAmt / 60 +
            h.inputX * 0.1f * strafeSideAmt,
        raise + idleY + bobMove + climbMove + switchMove + jumpAmt + jumpmove + w->unzoomYPosition,
        w->unzoomZPosition};
    h.zoomSpeedSet = false;
    if (!zoomSfxState && !melee && !w->unarmed) {
      playSights(sightsDownSnd);
      zoomSfxState = true;
    }
    h.sensitivityAmt = h.sensitivity;
    // With forward-only sprinting, any strafe needs at least 0.75 forward: x 0.5 with y 0.6 fails,
    // x 0.5 with y 0.8 passes. Otherwise any input will do.
    const bool sprintInput = h.sprintForwardOnly ? !(std::fabs(h.inputX) > 0 && h.inputY < 0.75f)
                                                 : (h.inputX != 0 || h.inputY != 0);
    if (h.sprintActive && h.moving && sprintInput && !h.cancelSprint && !h.crouched && !h.prone &&
        !zoomed && !h.fireHold) {
      strafeSideAmt = m::moveTowards(strafeSideAmt, w->strafeSideSprint, 16 * dt);
      camPositionBobAmt =
          towards(camPositionBobAmt, {sprintPositionBob.x, sprintPositionBob.y, 0}, 16 * dt);
      camAngleBobAmt = towards(camAngleBobAmt, sprintAngleBob, 16 * dt);
      weapPositionBobAmt = towards(weapPositionBobAmt, w->sprintBobPosition, 24 * sdt);
      weapAngleBobAmt = towards(weapAngleBobAmt, w->sprintBobAngles, 24 * sdt);
      // The current speed is scaled by the input before it is stepped, so with partial input it is
      // pulled down again on each frame and stays below the full sprint rate.
      bobSpeed = m::moveTowards(bobSpeed * moveInputAmt, sprintBobSpeed, 16 * dt);
      // Replaces the depth set with the hip pose above, so it has to come after that assignment. A
      // reload keeps the hip depth.
      if (!reloading) nextPos.z = w->sprintZPosition;
    } else {
      strafeSideAmt = m::moveTowards(strafeSideAmt, reloading ? 0 : w->strafeSideUnzoom, 16 * dt);
      if (!h.crouched && !h.prone) {
        Vector3 camAngle = walkAngleBob;
        // A slower bob in water gets a wider roll to match: with a factor of 0.5 the roll doubles.
        // The factor is held at 0.01 or more, so the division cannot meet zero.
        camAngle.z /= swimBobSpeedAmt;
        Vector3 weapAngle = w->walkBobAngles;
        weapAngle.z /= swimBobSpeedAmt;
        camPositionBobAmt =
            towards(camPositionBobAmt, {walkPositionBob.x, walkPositionBob.y, 0}, 16 * dt);
        camAngleBobAmt = towards(camAngleBobAmt, camAngle, 16 * dt);
        weapPositionBobAmt = towards(weapPositionBobAmt, w->walkBobPosition, 24 * sdt);
        weapAngleBobAmt = towards(weapAngleBobAmt, weapAngle, 24 * sdt);
        bobSpeed = m::moveTowards(bobSpeed, walkBobSpeed * swimBobSpeedAmt * moveInputAmt, 16 * dt);
      } else if (h.crouched) {
        camPositionBobAmt =
            towards(camPositionBobAmt, {crouchPositionBob.x, crouchPositionBob.y, 0}, 16 * dt);
        camAngleBobAmt = towards(camAngleBobAmt, crouchAngleBob, 16 * dt);
        weapPositionBobAmt = towards(weapPositionBobAmt, w->crouchBobPosition, 24 * sdt);
        weapAngleBobAmt = towards(weapAngleBobAmt, w->crouchBobAngles, 24 * sdt);
        bobSpeed = m::moveTowards(bobSpeed * moveInputAmt, crouchBobSpeed, 16 * dt);
      } else {
        camPositionBobAmt =
            towards(camPositionBobAmt, {pronePositionBob.x, pronePositionBob.y, 0}, 16 * dt);
        camAngleBobAmt = towards(camAngleBobAmt, proneAngleBob, 16 * dt);
        weapPositionBobAmt = towards(weapPositionBobAmt, w->proneBobPosition, 24 * sdt);
        weapAngleBobAmt = towards(weapAngleBobAmt, w->proneBobAngles, 24 * sdt);
        bobSpeed = m::moveTowards(bobSpeed * moveInputAmt, proneBobSpeed, 16 * dt);
      }
    }
  }
  h.sensitivitySet = true;
  // Closes the loop: this speed paces the clips whose pose CamAndWeapAnims samples for the next
  // bob. It is kept from going negative so the clips never run backwards.
  if (engine::Animator* a = CamAndWeapAnimator.get()) a->speed = std::max(0.0f, bobSpeed);
}

void Ironsights::landingDip(const WeaponHost& h, float now, float dt) {
  const bool onGround = h.grounded && h.fallingDistance < 1.25f && !h.jumping;
  if (onGround && !landState) {
    landStartTime = now;
    // Leaving the ground rearms the dip only once landTime has passed, so small hops during a dip
    // do not restart it.
    landState = true;
  } else if (!onGround && landState && now - landStartTime > landTime) {
    landState = false;
  }
  const float since = now - landStartTime;
  if (since < landTime) {
    // A long frame counts as at most 0.1 s, which keeps one hitch from throwing the gun far down.
    const float change = landAmt * std::min(0.1f, dt);
    landValue += since < landTime * 0.5f ? -change : change;
  } else {
    // Uneven frames leave the two halves slightly unequal; the reset removes what remains.
    landValue = 0;
  }
  gunDown = landValue * (h.zoomed ? 0.1f : 0.3f);
  // The dip reaches the pose only when 0.75 s or more have passed since movingTime; gunDown itself
  // is kept up to date either way.
  jumpAmt = now - h.movingTime < 0.75f ? 0.0f : gunDown;
}

// Works on the camera's current local rotation, so kicks added to it during the frame are eased
// out here. The dip computed at the end is picked up by the next update.
void Ironsights::lateUpdate() {
  const engine::Time& t = time();
  const float dt = t.deltaTime();
  PlayerWeapons* inv = inventory();
  engine::Camera* cam = mainCamera.get();
  if (!inv || !cam || t.timeScale() <= 0 || dt <= 0) return;
  const WeaponHost& h = inv->host;
  const float ts = t.timeScale();
  returnSpeedAmt = h.swimming ? rollReturnSpeedSwim : rollReturnSpeed;
  // In the first second after a level load a high return speed clears any starting tilt almost at
  // once.
  if (t.timeSinceLevelLoad() < 1) returnSpeedAmt = 32;
  // Look roll grows as time slows: at a time scale of 0.4 the walking factor is -300 times
  // btLookRoll. A sprint at normal speed has none, since 1 - ts is then 0.
  if (!h.sprintActive) {
    rollAmt = walkStrafeRoll;
    if (h.swimming)
      lookRollAmt = -100 * swimLookRoll;
    else if (ts < 1)
      lookRollAmt = -500 * (1 - ts) * btLookRoll;
    else
      lookRollAmt = -100 * lookRoll;
  } else {
    rollAmt = sprintStrafeRoll;
    lookRollAmt = -1000 * (1 - ts) * btLookRoll;
  }
  // Kick and roll ease back to neutral, then this frame's animated angles go on.
  engine::Transform& ct = cam->transform();
  // The fraction is per frame: 0.02 s at a return speed of 4 removes 8 percent of the remaining
  // rotation. The clamp stops a long frame from swinging past neutral.
  const engine::Quaternion eased = engine::Quaternion::slerp(
      ct.localRotation(), engine::Quaternion::identity(), m::clamp01(dt * returnSpeedAmt));
  Vector3 e = eased.eulerAngles();
  // Brings each angle into a signed range, so 350 becomes -10 and the offsets below are added
  // around zero.
  e = {m::deltaAngle(0, e.x), m::deltaAngle(0, e.y), m::deltaAngle(0, e.z)};
  // Scales the per-frame bob by time, with 1 at 75 frames per second and 1.25 at 60.
  deltaAmt = 75 * m::clamp(dt, 0.0f, 1.0f);
  const Vector3 bob = CamAndWeapAnimsComponent ? CamAndWeapAnimsComponent->camAngleAnim : Vector3{};
  const Vector3 anim = h.cameraAnglesAnim;
  // The lean, strafe and look rolls use the same factor as the easing, so their resting angle does
  // not depend on the return speed. A steady leanAmt of 2 settles near -6 degrees, where each
  // frame adds as much as the easing takes away.
  const float k = dt * returnSpeedAmt;
  const Vector3 next{e.x - bob.y * camAngleBobAmt.y * deltaAmt + deltaAmt * anim.x,
                     e.y - bob.x * camAngleBobAmt.x * deltaAmt + deltaAmt * anim.y,
                     e.z - bob.z * camAngleBobAmt.z * deltaAmt + deltaAmt * anim.z -
                         3 * h.leanAmt * k - h.inputX * rollAmt * k - side * lookRollAmt * k};
  if (std::isfinite(next.x) && std::isfinite(next.y) && std::isfinite(next.z))
    ct.setLocalRotation(engine::Quaternion::euler(next));
  // The bob sways the camera on its rig, which the body's eye height places.
  if (const CamAndWeapAnims* anims = CamAndWeapAnimsComponent.get()) {
    // The position is written outright and not added to, so it cannot drift, but any other local
    // offset given to the camera is lost here.
    const Vector3 offset{anims->camPosAnim.x * camPositionBobAmt.x,
                         anims->camPosAnim.y * camPositionBobAmt.y, 0};
    if ((offset + anims->cameraPosAnim).isFinite())
      ct.setLocalPosition(offset + anims->cameraPosAnim);
  }
  landingDip(h, t.time(), dt);
}

// ---- GunSway ----

void GunSway::reflect(engine::TypeBuilder& t) {
  t.order(40);
  t.field("dampSpeed", &GunSway::dampSpeed)
      .field("swayAmount", &GunSway::swayAmount)
      .field("rollSwayAmount", &GunSway::rollSwayAmount)
      .field("walkBobYawAmount", &GunSway::walkBobYawAmount)
      .field("walkBobRollAmount", &GunSway::walkBobRollAmount)
      .field("sprintBobYawAmount", &GunSway::sprintBobYawAmount)
      .field("sprintBobRollAmount", &GunSway::sprintBobRollAmount)
      .field("cameraHolder", &GunSway::cameraHolder);
}

// Measures how far the holder's look runs ahead of damped copies of itself, and turns that lag
// into sideways and vertical shifts for Ironsights and a tilt for this object.
void GunSway::update() {
  const engine::Time& t = time();
  const float dt = t.deltaTime();
  PlayerWeapons* inv = PlayerWeapons::current(runtime());
  WeaponBehavior* w = inv ? inv->CurrentWeaponBehaviorComponent.get() : nullptr;
  if (!inv || !w || t.timeScale() <= 0 || dt <= 0) return;
  WeaponHost& h = inv->host;
  Ironsights* iron = inv->IronsightsComponent.get();
  // An assigned cameraHolder wins over the parent. With neither there is no look to follow, and
  // the object is left as it is.
  const engine::Transform* holder =
      cameraHolder ? &cameraHolder->transform() : transform().parent();
  if (!holder) return;
  const Vector3 camAngles = holder->eulerAngles();

  swayVal = h.zoomed ? swayAmount * 0.5f : swayAmount;
  const bool aimingGun = h.zoomed && !w->isMelee();
  // Running keeps a small swing but sets rollSpeed to zero, so looking around in a sprint does not
  // tilt the gun.
  if (h.canRun) {
    swingAmt = swayVal * 0.02f * w->swayAmountUnzoomed;
    swingSpeed = swayVal * 0.000025f * w->swayAmountUnzoomed;
    rollSpeed = 0;
    gunBobYaw = m::moveTowards(gunBobYaw, sprintBobYawAmount * 12, 60 * dt);
    gunBobRoll = m::moveTowards(gunBobRoll, sprintBobRollAmount * 15, 60 * dt);
  } else {
    gunBobYaw = m::moveTowards(gunBobYaw, -16 * walkBobYawAmount, 60 * dt);
    gunBobRoll = m::moveTowards(gunBobRoll, 15 * walkBobRollAmount, 60 * dt);
    const bool reloading = iron && iron->reloading;
    // An aimed gun that is being reloaded sways like one at the hip, since its sights are down.
    if (!aimingGun || reloading) {
      swingAmt = swayVal * 0.035f * w->swayAmountUnzoomed;
      swingSpeed = swayVal * 0.00015f * w->swayAmountUnzoomed;
      rollSpeed = rollSwayAmount * 0.025f * w->swayAmountUnzoomed;
    } else {
      swingAmt = swayVal * 0.025f * w->swayAmountZoomed;
      swingSpeed = swayVal * 0.0001f * w->swayAmountZoomed;
      rollSpeed = rollSwayAmount * 0.075f * w->swayAmountZoomed;
    }
  }

  // The lag: how far the look turned past its damped copy, per second.
  targetRotation = camAngles.y;
  targetRotationPitch = camAngles.x;
  // The first update starts the damped copies at the current look. Without this the gun would
  // swing in from angle zero.
  if (!primed_) {
    targetRotation2 = targetRotation;
    pitch2_ = targetRotationPitch;
    primed_ = true;
  }
  targetRotation2 =
      m::smoothDampAngle(targetRotation2, targetRotation, yaw2Velocity_, dampSpeed, dt);
  pitch2_ = m::smoothDampAngle(pitch2_, targetRotationPitch, pitch2Velocity_, dampSpeed, dt);
  // The signed difference handles the wrap: from 359 to 1 is a turn of 2 degrees, not -358.
  const float yawChange = m::deltaAngle(targetRotation2, targetRotation);
  const float pitchChange = m::deltaAngle(pitch2_, targetRotationPitch);
  // Just after playerMovedTime the last shifts are kept, so a sudden change of the holder's angles
  // does not throw the gun. The window shrinks with slow motion: 0.1 s at half speed.
  const bool holdValues = t.time() - h.playerMovedTime < 0.2f * t.timeScale();
  if (!holdValues) {
    if (h.dzAiming) {
      // Dead-zone aiming takes the shift from the look input itself, not from the lag.
      localSide = -0.002f * h.lookX;
      localRaise = -0.002f * h.lookY;
    } else {
      // The minus sign makes the gun trail the turn: a lag of 2 degrees with swingSpeed 0.00015
      // over 0.02 s gives -0.015.
      localSide = -m::safeDivide(yawChange * swingSpeed, dt);
      localRaise = m::safeDivide(pitchChange * swingSpeed, dt);
    }
  }
  if (iron) {
    // swingAmt bounds the shift both ways, so even a very fast turn cannot carry the gun off
    // screen by sway alone. A result that is not finite counts as no sway.
    iron->side = m::clamp(m::finiteOr(localSide, 0), -swingAmt, swingAmt);
    iron->raise = m::clamp(m::finiteOr(localRaise, 0), -swingAmt, swingAmt);
  }
  // The tilt has its own damped copies with a fixed time of 0.075 s, so changing dampSpeed alters
  // the shift but not the tilt.
  rollTarget_ = m::smoothDampAngle(rollTarget_, targetRotation, rollTargetVelocity_, 0.075f, dt);
  pitchTarget_ =
      m::smoothDampAngle(pitchTarget_, targetRotationPitch, pitchTargetVelocity_, 0.075f, dt);
  // With rollSpeed 0.025, a lag of 10 degrees aims for a tilt of -0.75, approached by a share of 5
  // times dt each frame.
  localRoll =
      m::lerpAngle(localRoll, -3 * rollSpeed * m::deltaAngle(rollTarget_, targetRotation), 5 * dt);
  localPitch = m::lerpAngle(
      localPitch, -3 * rollSpeed * m::deltaAngle(pitchTarget_, targetRotationPitch), 5 * dt);
  targetRotationRoll = localRoll;

  // The random roll of the last shot is the target only while the weapon is shooting; afterwards
  // the same smoothing takes it back to zero.
  zDamp = m::smoothDamp(zDamp, w->state.shooting ? w->state.randZkick : 0.0f, zDampVelocity_,
                        0.075f, dt);
  // The holder's own roll is followed at only 0.0625 degrees per second, so quick camera tilts
  // hardly reach the gun.
  camRoll_ = m::moveTowardsAngle(camRoll_, camAngles.z, 0.0625f * dt);
  // Rebuilt from the holder's angles every frame, so no error gathers. Writing camAngles.z here
  // directly would bring back the tilt that camRoll_ holds off.
  transform().setRotation(engine::Quaternion::euler(camAngles.x + localPitch, camAngles.y,
                                                    zDamp + camRoll_ + localRoll - 10 * h.leanPos));
}

// ---- WeaponPivot ----

void WeaponPivot::reflect(engine::TypeBuilder& t) {
  t.order(50);
  t.field("verticalSpeed", &WeaponPivot::verticalSpeed)
      .field("horizontalSpeed", &WeaponPivot::horizontalSpeed)
      .field("swayAmount", &WeaponPivot::swayAmount)
      .field("neutralSpeed", &WeaponPivot::neutralSpeed)
      .field("animSpeed", &WeaponPivot::animSpeed)
      .field("maxFreeAimFOV", &WeaponPivot::maxFreeAimFOV)
      .field("swayLeadingFollowCrosshair", &WeaponPivot::swayLeadingFollowCrosshair)
      .field("noDeadzoneAiming", &WeaponPivot::noDeadzoneAiming)
      .field("deadzoneLooking", &WeaponPivot::deadzoneLooking)
      .field("deadzoneZooming", &WeaponPivot::deadzoneZooming)
      .field("swayLeadingMode", &WeaponPivot::swayLeadingMode)
      .field("pivot", &WeaponPivot::pivot)
      .field("childTransform", &WeaponPivot::childTransform)
      .field("animator", &WeaponPivot::animator);
  t.operation("PlayJumpAnim", &WeaponPivot::playJumpAnim)
      .operation("PlayLandAnim", &WeaponPivot::playLandAnim);
}

void WeaponPivot::start() {
  // The first child is only a default and carries the pitch, so the order of children matters when
  // childTransform is unset.
  if (!childTransform && transform().childCount() > 0)
    childTransform = &transform().child(0)->gameObject();
  if (!animator) animator = getComponent<engine::Animator>();
}

void WeaponPivot::playJumpAnim() {
  PlayerWeapons* inv = PlayerWeapons::current(runtime());
  if (inv && inv->host.jumpingAnims && animator) animator->setTrigger("WeaponJump");
}

void WeaponPivot::playLandAnim() {
  PlayerWeapons* inv = PlayerWeapons::current(runtime());
  if (inv && inv->host.jumpingAnims && animator) animator->setTrigger("WeaponLand");
}

// Eases the accumulated yaw and pitch toward neutral and applies just the change as a turn about
// the pivot. sumX and sumY must match the rotation in place; turning these objects without
// updating the sums would leave a lasting offset.
void WeaponPivot::update() {
  const engine::Time& t = time();
  const float dt = t.deltaTime();
  PlayerWeapons* inv = PlayerWeapons::current(runtime());
  WeaponBehavior* w = inv ? inv->CurrentWeaponBehaviorComponent.get() : nullptr;
  if (!w || t.timeScale() <= 0 || dt <= 0) return;
  Ironsights* iron = inv->IronsightsComponent.get();
  const Vector3 weapAngleAnim = iron && iron->CamAndWeapAnimsComponent
                                    ? iron->CamAndWeapAnimsComponent->weapAngleAnim
                                    : Vector3{};
  // Yaw rests on the animated bob rather than on zero, so the weapon still swings from side to
  // side when nothing else turns it.
  const float yawBob = iron ? weapAngleAnim.x * iron->weapAngleBobAmt.x : 0;
  // Sampled here but used by Ironsights, where its x sets most of the pitch about the pivot.
  // Without a controller the last value stands.
  if (animator && animator->hasController()) animOffsetTarg = animator->pose().vector("pivotPos");

  // Ease the accumulated angles back to neutral within the limits.
  const float newX = m::clamp(m::smoothDampAngle(sumX, yawBob, yawVelocity_, neutralSpeed, dt),
                              -w->horizontalDZ, w->horizontalDZ);
  // The limits are separate for the two directions: negative angles stop at verticalDZUpper,
  // positive ones at verticalDZLower.
  const float newY = m::clamp(m::smoothDampAngle(sumY, 0, pitchVelocity_, neutralSpeed, dt),
                              -w->verticalDZUpper, w->verticalDZLower);
  // With sumX at 5 and newX at 4.8 the turn is -0.2. It must be taken before the sums are
  // overwritten.
  x = m::deltaAngle(sumX, newX);
  y = m::deltaAngle(sumY, newY);
  sumX = newX;
  sumY = newY;
  const Vector3 around = pivot ? pivot->transform().position() : transform().position();
  // Yaw turns this object and pitch turns its child, each about its own axis, so the two do not
  // mix into a roll.
  if (x != 0) transform().rotateAround(around, transform().up(), x);
  if (engine::GameObject* child = childTransform.get(); child && y != 0)
    child->transform().rotateAround(around, child->transform().right(), y);
  // Turning about a point away from the origin also shifts the object, so both objects creep back
  // toward their origin at 0.005 units per second.
  transform().setLocalPosition(towards(transform().localPosition(), {}, 0.005f * dt));
  if (engine::GameObject* child = childTransform.get())
    child->transform().setLocalPosition(
        towards(child->transform().localPosition(), {}, 0.005f * dt));
}

}  // namespace kestrel
