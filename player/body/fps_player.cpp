/*
 * Runs the player's body from frame to frame: health and its meters, slow motion, aiming state,
 * the reticle and the use button. Damage enters through applyDamage, which settles blocking first,
 * then lowers hitPoints, plays the feedback and sends "Die" once health falls below 1. update
 * calls the step methods in a set order, because later ones read what earlier ones wrote: zoomStep
 * before crosshairStep, useStep before showCrosshair. The painFade image is shared by the level
 * fade, the pain flash and the restart fade, so each of these stops or disarms another before
 * drawing. Weapon facts are fetched afresh through weaponInHandState wherever a step needs them.
 */
#include "player/body/fps_player.h"

#include <cmath>

#include "combat/character_brain.h"
#include "combat/character_damage.h"
#include "combat/damage_hit.h"
#include "combat/location_damage.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "player/body/body_events.h"
#include "player/body/fps_rigid_body_walker.h"
#include "player/body/input_control.h"
#include "player/body/smooth_mouse_look.h"
#include "player/body/weapon_in_hand.h"
#include "profile/game_configuration.h"

namespace kestrel {

using engine::Quaternion;
using engine::Vector3;
namespace math = engine::math;

void FPSPlayer::reflect(engine::TypeBuilder& t) {
  // The strings are a contract separate from the member names: the sendMessage("Die") calls below
  // reach die() through the operation name, and the sound field is keyed "die" although its member
  // is dieSound. Renaming a member is harmless; renaming a string breaks whoever looks it up.
  t.field("hitPoints", &FPSPlayer::hitPoints)
      .field("maximumHitPoints", &FPSPlayer::maximumHitPoints)
      .field("invulnerable", &FPSPlayer::invulnerable)
      .field("showHpUnderZero", &FPSPlayer::showHpUnderZero)
      .field("regenerateHealth", &FPSPlayer::regenerateHealth)
      .field("maxRegenHealth", &FPSPlayer::maxRegenHealth)
      .field("healthRegenDelay", &FPSPlayer::healthRegenDelay)
      .field("healthRegenRate", &FPSPlayer::healthRegenRate)
      .field("usePlayerHunger", &FPSPlayer::usePlayerHunger)
      .field("usePlayerThirst", &FPSPlayer::usePlayerThirst)
      .field("maxHungerPoints", &FPSPlayer::maxHungerPoints)
      .field("maxThirstPoints", &FPSPlayer::maxThirstPoints)
      .field("hungerInterval", &FPSPlayer::hungerInterval)
      .field("thirstInterval", &FPSPlayer::thirstInterval)
      .field("starveInterval", &FPSPlayer::starveInterval)
      .field("thirstDmgInterval", &FPSPlayer::thirstDmgInterval)
      .field("starveDmgAmt", &FPSPlayer::starveDmgAmt)
      .field("thirstDmgAmt", &FPSPlayer::thirstDmgAmt)
      .field("allowBulletTime", &FPSPlayer::allowBulletTime)
      .field("bulletTimeSpeed", &FPSPlayer::bulletTimeSpeed)
      .field("sloMoMoveSpeed", &FPSPlayer::sloMoMoveSpeed)
      .field("painScreenKickAmt", &FPSPlayer::painScreenKickAmt)
      .field("PainColor", &FPSPlayer::PainColor)
      .field("zoomDelay", &FPSPlayer::zoomDelay)
      .field("crosshairEnabled", &FPSPlayer::crosshairEnabled)
      .field("reachDistance", &FPSPlayer::reachDistance)
      .field("rayMask", &FPSPlayer::rayMask)
      .field("layerMask", &FPSPlayer::layerMask)
      .field("removeTemplateRoot", &FPSPlayer::removeTemplateRoot)
      .field("painLittle", &FPSPlayer::painLittle)
      .field("painBig", &FPSPlayer::painBig)
      .field("painDrown", &FPSPlayer::painDrown)
      .field("die", &FPSPlayer::dieSound)
      .field("dieDrown", &FPSPlayer::dieDrown)
      .field("hitMarker", &FPSPlayer::hitMarker)
      .field("enterBulletTimeFx", &FPSPlayer::enterBulletTimeFx)
      .field("exitBulletTimeFx", &FPSPlayer::exitBulletTimeFx)
      .field("cameraObj", &FPSPlayer::cameraObj)
      .field("painFade", &FPSPlayer::painFade)
      .field("crosshairImage", &FPSPlayer::crosshairImage)
      .field("hitMarkerImage", &FPSPlayer::hitMarkerImage)
      .field("aimSprite", &FPSPlayer::aimSprite)
      .field("pickupSprite", &FPSPlayer::pickupSprite)
      .field("reticleColor", &FPSPlayer::reticleColor)
      .field("hitmarkerColor", &FPSPlayer::hitmarkerColor)
      .field("blockParticles", &FPSPlayer::blockParticles)
      .field("blockParticlesPos", &FPSPlayer::blockParticlesPos)
      .field("waveText", &FPSPlayer::waveText)
      .field("warmupText", &FPSPlayer::warmupText)
      .field("NPCMgrObj", &FPSPlayer::NPCMgrObj)
      .operation("ApplyDamage", &FPSPlayer::applyDamageAmount)
      .operation("HealPlayer", &FPSPlayer::healPlayerAmount)
      .operation("Die", &FPSPlayer::die)
      .operation("UpdateHitTime", &FPSPlayer::updateHitTime)
      .operation("ActivateBulletTime", &FPSPlayer::activateBulletTime)
      .operation("UpdateHunger", &FPSPlayer::updateHunger)
      .operation("UpdateThirst", &FPSPlayer::updateThirst)
      .operation("RestartMap", &FPSPlayer::restartMap);
}

// References that are already set are kept; gaps are filled from this object. The order of the
// AudioSource components matters: the first plays general effects, the second the hit marker.
void FPSPlayer::awake() {
  if (!input) input = getComponent<InputControl>();
  if (!walker) walker = getComponent<FPSRigidBodyWalker>();
  auto sources = gameObject().getComponents<engine::AudioSource>();
  if (sources.size() > 0) otherfx_ = sources[0];
  if (sources.size() > 1) hitmarkfx_ = sources[1];
}

void FPSPlayer::start() {
  // The player must leave the parent before the parent is destroyed, or it would be destroyed
  // along with it. The reference to the parent object is taken first because it can't be reached
  // through the transform afterwards.
  if (removeTemplateRoot)
    if (engine::Transform* parent = transform().parent()) {
      engine::GameObject& root = parent->gameObject();
      transform().setParent(nullptr, true);
      engine::destroy(&root);
    }
  if (!cameraObj) cameraObj = runtime().findWithTag("MainCamera");
  // The walker's own mouse look is preferred; the scene-wide search is the last resort. It may
  // still be null, so every later use tests it.
  if (!mouseLook) {
    if (FPSRigidBodyWalker* w = walker.get()) mouseLook = w->mouseLook;
    if (!mouseLook) mouseLook = runtime().findObjectOfType<SmoothMouseLook>();
  }
  if (!NPCMgrObj) NPCMgrObj = runtime().find("NPC Manager");
  engine::Time& clock = runtime().time();
  clock.setTimeScale(1);
  // The nominal step, so a scene left in slow motion does not carry it over.
  initialFixedTime = clock.nominalFixedDeltaTime();
  // Each pair names two physics layers that stop colliding with each other; {12, 12} makes layer
  // 12 ignore itself.
  engine::Physics physics(runtime());
  const int pairs[][2] = {{11, 12}, {12, 12}, {8, 2}, {8, 13}, {8, 12}, {8, 11}, {8, 10}};
  for (const auto& p : pairs) physics.ignoreLayerCollision(p[0], p[1]);
  const float now = time().time();
  // The timers start at the current game time, not 0. Otherwise a scene entered at 60 s with an
  // interval of 7 s would award a hunger point on the first frame.
  nextHungerPoint_ = nextThirstPoint_ = now;
  nextHungerPenalty_ = nextThirstPenalty_ = now;
  startUpScreens();
}

// Puts the HUD images into their starting state. Every image is optional, so a level without one
// just skips that part.
void FPSPlayer::startUpScreens() {
  if (engine::GameObject* flash = painFade.get()) {
    // The image's own colour replaces the PainColor field here. It must be read before
    // levelLoadFade starts, since the fade paints the same image black.
    if (auto* image = flash->getComponent<engine::Image>()) PainColor = image->color;
    flash->setActive(false);
    startRoutine("LevelLoadFade", levelLoadFade());
  }
  if (engine::GameObject* reticle = crosshairImage.get())
    if (auto* image = reticle->getComponent<engine::Image>()) {
      image->sprite = aimSprite;
      image->color = reticleColor;
      if (!crosshairEnabled) image->color.a = 0;
    }
  if (engine::GameObject* marker = hitMarkerImage.get()) {
    if (auto* image = marker->getComponent<engine::Image>()) {
      image->color = hitmarkerColor;
      // Overrides whatever alpha hitmarkerColor carries, so the marker is drawn at 0.7 even though
      // the default colour has alpha 1.
      image->color.a = 0.7f;
    }
    marker->setActive(false);
  }
  // Only the wave game type counts waves; no menu sets it, so they stay hidden.
  const bool waves = GameConfiguration::getIntegerGameKeyValue("Game Type") == 2;
  for (engine::GameObject* text : {waveText.get(), warmupText.get()})
    if (text) text->setActive(waves);
}

// Fades from black to clear by lowering the veil's alpha over kLevelFade seconds of game time: at
// 0.75 s of 1.5 s the alpha is 0.5. At the end the image gets its pain colour back with alpha 0
// and is switched off, ready for flashPain. A hit, death or restart stops the routine early by its
// name, "LevelLoadFade".
engine::TimedRoutine FPSPlayer::levelLoadFade() {
  // The pain flash's image doubles as the veil; its own colour is kept in PainColor.
  engine::GameObject* flash = painFade.get();
  engine::Image* veil = flash ? flash->getComponent<engine::Image>() : nullptr;
  if (!veil) co_return;
  flash->setActive(true);
  for (float t = 0; t < kLevelFade; t += time().deltaTime()) {
    veil->color = engine::Color{0, 0, 0, 1 - math::clamp01(t / kLevelFade)};
    co_await engine::waitFrame();
  }
  veil->color = PainColor;
  veil->color.a = 0;
  flash->setActive(false);
}

// Plays the block sound, then bursts the sparks in front of the camera. Without a camera the
// sparks go off where they already are.
void FPSPlayer::showBlock(const engine::AudioClipPtr& sound) {
  playFx(sound);
  engine::GameObject* sparks = blockParticles.get();
  engine::GameObject* cam = cameraObj.get();
  if (!sparks) return;
  if (cam)
    sparks->transform().setPosition(cam->transform().position() +
                                    cam->transform().forward() * blockParticlesPos);
  sparks->setActive(true);
  // The burst size is the system's emission rate rounded to a whole number, with at least one
  // particle: a rate of 12.4 emits 12, and a rate of 0.3 still emits 1.
  for (auto* ps : sparks->getComponentsInChildren<engine::ParticleSystem>())
    ps->emit(std::max(1, static_cast<int>(std::lround(ps->emissionRate))));
}

// Uses the player's own source if there is one, which also gives the sound the slow-motion pitch
// set in bulletTimeStep. Otherwise the clip is played at the camera, or at the player when there
// is no camera. A null clip is skipped.
void FPSPlayer::playFx(const engine::AudioClipPtr& clip) {
  if (!clip) return;
  if (engine::AudioSource* fx = otherfx_.get()) {
    fx->playOneShot(clip);
  } else {
    const Vector3 at = cameraObj ? cameraObj->transform().position() : transform().position();
    runtime().system<engine::AudioSystem>().playClipAtPoint(clip, at, 1);
  }
}

// Starts the flash; update fades it out. The starting alpha is PainColor's plus up to 0.1 at
// random, so 0.35 gives 0.35 to 0.45. It is kept in painFlashStart_ as well, because the fade
// speed is a share of the starting value. A new hit restarts the flash at full strength.
void FPSPlayer::flashPain(float fadeLength) {
  stopRoutine("LevelLoadFade");  // the hit shows through the fade
  painFlashAlpha = painFlashStart_ = math::clamp01(PainColor.a + random().range(0.0f, 0.1f));
  painFadeLength = fadeLength;
  if (engine::GameObject* flash = painFade.get()) {
    flash->setActive(true);
    if (auto* image = flash->getComponent<engine::Image>()) {
      image->color = PainColor;
      image->color.a = painFlashAlpha;
    }
  }
}

// Turns the camera part of the way towards a random pitch and yaw offset. Third-person view is
// left alone.
void FPSPlayer::joltView(float damage, bool blocked, bool aimed) {
  engine::GameObject* cam = cameraObj.get();
  if (!cam || (mouseLook && mouseLook->thirdPerson)) return;
  auto kick = [this] {
    // Offsets from 1 to 49 in size are pushed out to 50, keeping their sign, so a kick is not too
    // faint to notice: 20 becomes 50 and -7 becomes -50. A draw of 0 stays 0.
    int v = random().range(-100, 101);
    if (v >= 1 && v <= 49) v = 50;
    if (v <= -1 && v >= -49) v = -50;
    return static_cast<float>(v);
  };
  const float pitch = kick(), yaw = kick();
  const Vector3 euler = cam->transform().localEulerAngles();
  const Quaternion target = Quaternion::euler(euler.x - pitch, euler.y - yaw, euler.z);
  // amount is the slerp fraction towards the target. With the default painScreenKickAmt of 0.016
  // the divisor is 0.16, so 10 damage gives 62.5, which the clamp below cuts to 0.15. A
  // painScreenKickAmt of 0 gives no jolt instead of a division by zero, unless the hit was
  // blocked.
  float amount = math::safeDivide(damage, painScreenKickAmt * 10, 0.0f);
  if (aimed) amount /= 3;
  if (blocked) amount = 0.025f;
  amount = math::clamp(amount, 0.0f, 0.15f);
  cam->transform().setLocalRotation(
      Quaternion::slerp(cam->transform().localRotation(), target, amount));
}

void FPSPlayer::applyDamage(float damage, engine::Transform* attacker, bool isMeleeAttack) {
  if (!std::isfinite(damage) || damage < 0) {
    // Negative damage would heal past the cap and still play pain.
    engine::logWarning("FPSPlayer: ignored damage that is not a number or below 0 ({})", damage);
    return;
  }
  // Testing hitPoints as well as dead_ covers health that has already dropped below 1 while die()
  // has not run.
  if (dead_ || hitPoints < 1) {
    if (!showHpUnderZero) hitPoints = 0;
    return;
  }
  const float now = time().time();
  const WeaponInHandState held = weaponInHandState(runtime());
  const WeaponInHandState* weapon = held.present ? &held : nullptr;
  const bool weaponBlocks = weapon && weapon->zoomIsBlock;

  // A weapon that blocks instead of aiming turns part of a hit from the front.
  bool blocked = false;
  // Blocking needs a known attacker, a raised guard (zoomed doubles as that) and more than
  // fireRate seconds since the weapon's last swing, so the guard doesn't work in mid-attack.
  if (attacker && weaponBlocks && weapon->blockDefenseAmt > 0 && zoomed &&
      (!weapon->onlyBlockMelee || isMeleeAttack) &&
      now - weapon->shootStartTime > weapon->fireRate) {
    Vector3 toAttacker = attacker->position() - transform().position();
    const Vector3 forward = transform().rotation() * Vector3::forward();
    // blockAngle is the cosine of the angle between the player's facing and the attacker: 1 is
    // straight ahead, 0 is to the side. A blockCoverage of 0.5 therefore covers 60 degrees to
    // either side. An attacker at the player's own position has no direction and counts as
    // straight ahead.
    blockAngle = toAttacker.sqrMagnitude() > math::kEpsilon
                     ? Vector3::dot(toAttacker.normalized(), forward)
                     : 1.0f;
    if (blockAngle > weapon->blockCoverage) {
      blocked = true;
      blockState = true;
      // blockDefenseAmt is the share turned away: 0.75 reduces 40 damage to 10. The reduced value
      // is used from here on, for health, pain sound and view jolt.
      damage *= 1 - weapon->blockDefenseAmt;
      showBlock(weapon->blockSound);
    }
  }

  timeLastDamaged = now;
  if (!invulnerable) hitPoints -= damage;
  if (!blocked) flashPain(0.75f);

  // The gate limits pain sounds to one per 0.5 to 0.75 s. The timer is only set when a clip was
  // chosen, so a silent hit does not hold back the next sound.
  if (now > gotHitTimer) {
    engine::AudioClipPtr clip;
    if (walker && walker->holdingBreath)
      clip = painDrown;
    else if (!blocked && painBig && painLittle)
      clip = (damage > 30 || hitPoints < 40) ? painBig : painLittle;
    if (clip) {
      playFx(clip);
      ++painSoundsPlayed;
      gotHitTimer = now + random().range(0.5f, 0.75f);
    }
  }
  joltView(damage, blocked, zoomed && !weaponBlocks);
  // Clearing zoomed drops the guard. zoomHeld_ stays set, so holding the button does not raise it
  // again; zoomStep has to see the hold end and a new press begin.
  if (weaponBlocks) {
    if (weapon->hitCancelsBlock)
      zoomed = false;
    else
      blockState = false;
  }
  // The threshold is 1, not 0, so a remainder such as 0.6 counts as dead.
  if (hitPoints < 1) gameObject().sendMessage("Die");
}

// Healing is capped at maximumHitPoints: 190 plus 25 gives 200. The dead are not revived. A
// negative amount is ordinary damage and goes through applyDamage, except for hunger and thirst,
// where it comes straight off hitPoints without pain sound or view jolt.
void FPSPlayer::healPlayer(float healAmt, bool isHungryThirsty) {
  if (!std::isfinite(healAmt) || dead_ || hitPoints < 1) return;
  if (hitPoints + healAmt > maximumHitPoints)
    hitPoints = maximumHitPoints;
  else if (healAmt >= 0 || isHungryThirsty)
    hitPoints += healAmt;
  else
    applyDamage(-healAmt);
}

// dead_ is set before anything else so that a second call made during the work below returns at
// once. Clearing bulletTimeActive lets bulletTimeStep ease the clock back to normal speed.
void FPSPlayer::die() {
  if (dead_) return;
  dead_ = true;
  bulletTimeActive = false;
  playFx(walker && walker->drowning ? dieDrown : dieSound);
  if (FPSRigidBodyWalker* w = walker.get()) {
    w->inputX = w->inputY = 0;
    w->cancelSprint = true;
  }
  stopRoutine("LevelLoadFade");
  if (BodyEvents* events = bodyEvents(runtime())) events->playerDied();
}

// Called when a shot lands. Resetting hitMarkerState lets hitMarkerStep show the marker and play
// its sound again even if the previous marker is still up.
void FPSPlayer::updateHitTime() {
  hitTime = time().time();
  hitMarkerState = false;
}

// Slow motion for a set time; bulletTimeStep does the actual slowing. The duration is game time,
// so 5 s at a scale of 0.35 last about 14 s for the player. It is checked every 0.1 s, and the
// loop also ends if the button or die() clears the flag. A call while slow motion is on is
// ignored, so durations don't add up.
engine::TimedRoutine FPSPlayer::activateBulletTime(float duration) {
  if (bulletTimeActive) co_return;
  bulletTimeActive = true;
  const float started = time().time();
  while (bulletTimeActive) {
    co_await engine::waitSeconds(0.1f);
    if (time().time() - started > duration) bulletTimeActive = false;
  }
}

// Signed points: food passes a negative value. The total is held between 0 and the maximum, and a
// value that is not finite counts as 0.
void FPSPlayer::updateHunger(float points) {
  hungerPoints = math::clamp(hungerPoints + math::finiteOr(points, 0), 0.0f, maxHungerPoints);
}

void FPSPlayer::updateThirst(float points) {
  thirstPoints = math::clamp(thirstPoints + math::finiteOr(points, 0), 0.0f, maxThirstPoints);
}

// The restarting flag lets the fade start just once and makes bulletTimeStep leave the clock alone
// meanwhile.
void FPSPlayer::restartMap() {
  if (restarting) return;
  restarting = true;
  stopRoutine("LevelLoadFade");
  if (FPSRigidBodyWalker* w = walker.get()) w->inputX = w->inputY = 0;
  if (InputControl* in = input.get()) in->fireHold = false;
  startRoutine("RestartMap", fadeAndReload());
}

engine::TimedRoutine FPSPlayer::fadeAndReload() {
  // The screen goes dark over the fade, in real time so a paused game restarts too.
  engine::Image* veil = nullptr;
  if (engine::GameObject* flash = painFade.get()) {
    flash->setActive(true);
    veil = flash->getComponent<engine::Image>();
  }
  painFlashAlpha = 0;  // the pain fade must not take the veil away
  for (float t = 0; t < kRestartFade; t += time().unscaledDeltaTime()) {
    if (veil) veil->color = engine::Color{0, 0, 0, math::clamp01(t / kRestartFade)};
    co_await engine::waitFrame();
  }
  const std::string scene = runtime().activeScene().name();
  // The clock is set back to normal before loading, so a restart from pause or slow motion doesn't
  // carry its time scale along.
  runtime().time().setTimeScale(1);
  runtime().system<engine::SceneManager>().loadScene(scene);
}

// Holds the trigger down while the aim ray rests on layer 13, unless the setting asks for manual
// fire, in which case fireHold is left untouched. In third person nothing is aimed at, so fireHold
// is cleared each frame.
void FPSPlayer::autoFire() {
  if (GameConfiguration::getStringGameKeyValue("isManualShoot") == "YES") return;
  InputControl* in = input.get();
  engine::GameObject* cam = cameraObj.get();
  if (!in) return;
  bool onEnemy = false;
  if (cam && !(mouseLook && mouseLook->thirdPerson)) {
    const Vector3 from = cam->transform().position();
    Vector3 dir = cam->transform().rotation() * Vector3::forward();
    // The shot follows the weapon's look direction when it has one; a near-zero vector can't be
    // normalized, so the camera's forward is used then.
    if (const WeaponInHandState weapon = weaponInHandState(runtime());
        weapon.present && weapon.weaponLookDirection.sqrMagnitude() > math::kEpsilon)
      dir = weapon.weaponLookDirection.normalized();
    if (auto hit = engine::Physics(runtime()).raycast(from, dir, 1000, layerMask))
      onEnemy = hit->gameObject && hit->gameObject->layer() == 13;
  }
  in->fireHold = onEnemy;
}

void FPSPlayer::bulletTimeStep() {
  if (!allowBulletTime) return;
  engine::Time& clock = runtime().time();
  if (InputControl* in = input.get(); in && in->bulletTimePress) {
    in->bulletTimePress = false;
    bulletTimeActive = !bulletTimeActive;
    if (FPSRigidBodyWalker* w = walker.get())
      w->moveSpeedMult = bulletTimeActive ? std::max(1.0f, sloMoMoveSpeed) : 1.0f;
  }
  const float scale = clock.timeScale();
  for (auto* src : {otherfx_.get(), hitmarkfx_.get()})
    if (src) src->pitch = scale;
  // The pitch has been set by now, so sounds follow a pause, but a paused clock or a running
  // restart must not be nudged back towards normal speed.
  if (scale <= 0 || restarting) return;
  // The physics step shrinks with the time scale so that slow motion stays smooth: 0.02 s at a
  // scale of 0.35 becomes 0.007 s. It always starts from initialFixedTime, so the scaling doesn't
  // compound.
  clock.setFixedDeltaTime(initialFixedTime * scale);
  const float dt = clock.deltaTime();
  if (bulletTimeActive) {
    if (!bulletTimeFxState_) {
      bulletTimeFxState_ = true;
      playFx(enterBulletTimeFx);
    }
    // The scale glides instead of jumping. With a frame of 0.02 s the first step goes from 1 to
    // 0.94. The frame time is itself scaled, so the glide slows down as time does.
    clock.setTimeScale(math::moveTowards(scale, bulletTimeSpeed, 3 * dt));
  } else {
    if (bulletTimeFxState_) {
      bulletTimeFxState_ = false;
      playFx(exitBulletTimeFx);
      // Slow motion can also end by its timer or by death, without the button code above, so the
      // speed is reset here too.
      if (FPSRigidBodyWalker* w = walker.get()) w->moveSpeedMult = 1;
    }
    // Within 0.05 of normal speed the scale snaps to exactly 1.
    if (1 - std::fabs(scale) > 0.05f)
      clock.setTimeScale(math::moveTowards(scale, 1, 3 * dt));
    else
      clock.setTimeScale(1);
  }
}

// One meter, used for both hunger and thirst. Despite their names, nextPoint and nextPenalty hold
// the time of the last event; the interval is added when comparing. With the defaults a meter
// fills from 0 in 700 s, and then 5 health are lost every 3 s, so 100 health last for 20
// penalties.
void FPSPlayer::meterStep(bool enabled, float& points, float maxPoints, float interval,
                          float dmgInterval, float dmgAmt, float& nextPoint, float& nextPenalty,
                          bool callDieDirectly) {
  if (!enabled || dead_) return;
  const float now = time().time();
  if (now >= nextPoint + interval) {
    nextPoint = now;
    points = std::min(points + 1, maxPoints);
  }
  if (points >= maxPoints && hitPoints > 0 && now >= nextPenalty + dmgInterval) {
    nextPenalty = now;
    healPlayer(dmgAmt, true);
    flashPain(0.75f);
    if (hitPoints < 1) {
      if (callDieDirectly)
        die();
      else
        gameObject().sendMessage("Die");
    }
    // Counts as damage, so natural regeneration has to wait its full delay again.
    timeLastDamaged = now;
  }
}

void FPSPlayer::zoomStep() {
  const InputControl* in = input.get();
  const WeaponInHandState weapon = weaponInHandState(runtime());
  if (weapon.hasSights) {
    // zoomDelay decides what letting go of the button does: at 0 it ends the zoom, at 999 the zoom
    // in practice stays until the next press, and at 0.4 a quick tap toggles while a longer hold
    // ends on release.
    zoomDelay = weapon.zoomMode == ZoomType::hold     ? 0.0f
                : weapon.zoomMode == ZoomType::toggle ? 999.0f
                                                      : 0.4f;
  }
  // A press counts only with a weapon that aims, out of a reload, with the gun up.
  const bool counts =
      (!weapon.present || weapon.canZoom) && !weapon.reloading && !(walker && walker->hideWeapon);
  const bool held = in && in->zoomHold && counts;
  const float now = time().time();
  const float scale = time().timeScale();
  if (held) {
    if (!zoomHeld_) {
      zoomHeld_ = true;
      zoomStart = now;
      zoomed = !zoomed;
    }
  } else {
    blockState = false;
    if (zoomHeld_) {
      zoomHeld_ = false;
      zoomEnd = now;
      // The press is timed in game time, so the delay is scaled to match: 0.4 s at a scale of 0.35
      // is 0.14 game seconds, still 0.4 s for the player's finger. A reload in mid-hold arrives
      // here like a release.
      if (zoomEnd - zoomStart > zoomDelay * scale) zoomed = false;
    }
  }
  if (!zoomed) zoomStopTime = now;
}

void FPSPlayer::crosshairStep() {
  const WeaponInHandState held = weaponInHandState(runtime());
  const WeaponInHandState* weapon = held.present ? &held : nullptr;
  const float now = time().time();
  const bool thirdPersonView = mouseLook && mouseLook->thirdPerson;
  // Bare hands, a melee weapon that doesn't block and third-person view are exempt from the hiding
  // below.
  const bool keepsCrosshair =
      !weapon || (weapon->isMelee && !weapon->zoomIsBlock) || thirdPersonView;
  const bool zoomHides = zoomed && !(weapon && weapon->showZoomedCrosshair) &&
                         !(mouseLook && mouseLook->dzAiming && weapon && !weapon->zoomIsBlock);
  if (!keepsCrosshair && (held.reloading || zoomHides))
    crosshairVisibleState = false;
  else if (now - zoomStopTime > 0.2f && !held.reloading)
    crosshairVisibleState = true;
}

void FPSPlayer::hitMarkerStep() {
  const bool recent = time().time() - hitTime < 0.3f;
  // A swing lands where the player can see it: no marker for melee.
  const bool melee = weaponInHandState(runtime()).isMelee;
  if (recent && !hitMarkerState) {
    // Set for melee too, so switching to a gun within the 0.3 s does not bring up a late marker.
    hitMarkerState = true;
    if (!melee) {
      if (engine::GameObject* marker = hitMarkerImage.get()) marker->setActive(true);
      if (hitMarker)
        if (engine::AudioSource* src = hitmarkfx_.get()) src->playOneShot(hitMarker);
    }
  }
  if (!recent)
    if (engine::GameObject* marker = hitMarkerImage.get(); marker && marker->activeSelf())
      marker->setActive(false);
}

void FPSPlayer::showCrosshair() {
  engine::GameObject* reticle = crosshairImage.get();
  if (!reticle) return;
  const bool shown = crosshairEnabled && crosshairVisibleState && !dead_;
  if (reticle->activeSelf() != shown) reticle->setActive(shown);
  if (auto* image = reticle->getComponent<engine::Image>())
    image->sprite = crosshairTextureState ? aimSprite : pickupSprite;
}

// Finds where the weapon points on screen, from 0 to 1 on each axis. The centre is returned
// without a camera or a look direction, and when the aimed point is behind the camera or not
// finite.
engine::Vector2 FPSPlayer::crosshairViewportPoint() const {
  const engine::GameObject* cam = cameraObj.get();
  const WeaponInHandState weapon = weaponInHandState(runtime());
  const auto* camera = cam ? cam->getComponent<engine::Camera>() : nullptr;
  if (!camera || !weapon.present || weapon.weaponLookDirection.sqrMagnitude() <= math::kEpsilon)
    return {0.5f, 0.5f};
  const Vector3 from = cam->transform().position();
  const Vector3 dir = weapon.weaponLookDirection.normalized();
  auto hit =
      engine::Physics(runtime()).raycast(from, dir, 100, rayMask, engine::QueryTriggers::Ignore);
  // With nothing hit within 100, a point 200 out along the aim stands in, so the reticle still
  // follows the weapon.
  const Vector3 aimed = hit ? hit->point : from + dir * 200;
  const Vector3 v = camera->worldToViewportPoint(aimed);
  if (v.z <= 0 || !std::isfinite(v.x) || !std::isfinite(v.y)) return {0.5f, 0.5f};
  return {v.x, v.y};
}

// After every frame update, so the reticle sits where this frame's weapon aims.
void FPSPlayer::lateUpdate() {
  camCrosshairPos = crosshairViewportPoint();
  for (engine::GameObject* o : {crosshairImage.get(), hitMarkerImage.get()})
    if (o)
      if (auto* rect = o->getComponent<engine::RectTransform>())
        rect->anchorMin = rect->anchorMax = camCrosshairPos;
}

namespace {
// A living character, seen through its own object or a body part, that has
// its back to the player.
bool backstabbable(const engine::GameObject* target) {
  if (!target || target->layer() != kLayerCharacters) return false;
  const CharacterBrain* brain = target->getComponentInParent<CharacterBrain>();
  // A hit on a body part carries its own link to the character, which takes precedence over the
  // search through the parents.
  if (const auto* part = target->getComponent<LocationDamage>(); part && part->AIComponent)
    brain = part->AIComponent.get();
  const CharacterDamage* health = brain ? brain->CharacterDamageComponent.get() : nullptr;
  return brain && brain->playerIsBehind && health && health->hitPoints > 0;
}
}  // namespace

// A friendly, enabled character that takes orders from the use press.
CharacterBrain* FPSPlayer::followerUnder(engine::GameObject* target) const {
  if (!target || target->layer() != kLayerCharacters) return nullptr;
  CharacterBrain* brain = target->getComponentInParent<CharacterBrain>();
  if (const auto* part = target->getComponent<LocationDamage>(); part && part->AIComponent)
    brain = part->AIComponent.get();
  if (!brain || !brain->enabled() || brain->factionNum != 1 || !brain->followsOnUse())
    return nullptr;
  return brain;
}

bool FPSPlayer::orderFollower(CharacterBrain& brain, bool pressed) {
  // A result of 0 means that nobody took the message. The order then doesn't count, and the caller
  // leaves usePress set.
  if (!pressed || brain.gameObject().sendMessage("CommandNPC") == 0) return false;
  commandedTime = time().time();
  return true;
}

// Followers go to the ground point under the crosshair; other layers are not
// somewhere a character can be sent.
void FPSPlayer::sendFollowersToGround(engine::Vector3 from, engine::Vector3 dir) {
  engine::GameObject* manager = NPCMgrObj.get();
  // The half second after a direct order keeps that order from being replaced at once by a ground
  // order.
  if (!manager || time().time() <= commandedTime + 0.5f) return;
  auto hit =
      engine::Physics(runtime()).raycast(from, dir, 500, rayMask, engine::QueryTriggers::Ignore);
  if (!hit || !hit->gameObject || hit->gameObject->layer() != 0) return;
  engine::GameObject* point = moveOrderPoint_.get();
  // One marker object is reused for all orders and made again only if it is gone.
  if (!point) {
    point = &gameObject().scene().createObject("Move Order Point");
    moveOrderPoint_ = point;
  }
  point->transform().setPosition(hit->point);
  manager->sendMessage("MoveFolowingNpcs", engine::Ref<engine::GameObject>(point));
}

void FPSPlayer::useStep() {
  InputControl* in = input.get();
  engine::GameObject* cam = cameraObj.get();
  if (!in || !cam) return;
  const FPSRigidBodyWalker* w = walker.get();
  const WeaponInHandState held = weaponInHandState(runtime());
  const float now = time().time();
  const bool busy =
      held.reloading || held.switching ||
      (w && (w->holdingObject || (w->canRun && w->inputY > 0) || now - w->sprintStopTime < 0.4f));
  // pickUpBtnState_ still holds the previous frame's state here, which turns the held button into
  // single press and release events. It is updated before the busy return, so a press made while
  // busy is used up and doesn't fire later.
  const bool pressed = in->useHold && pickUpBtnState_;
  const bool released = !in->useHold && !pickUpBtnState_;
  pickUpBtnState_ = !in->useHold;
  if (busy) {
    canBackstab = false;
    return;
  }
  const Vector3 from = cam->transform().position();
  const Vector3 dir = cam->transform().rotation() * Vector3::forward();
  const float reach = reachDistance + (w ? w->playerHeightMod : 0.0f);
  auto hit =
      engine::Physics(runtime()).raycast(from, dir, reach, rayMask, engine::QueryTriggers::Ignore);
  engine::GameObject* target = hit ? hit->gameObject.get() : nullptr;
  canBackstab = held.isMelee && backstabbable(target);
  if (CharacterBrain* follower = followerUnder(target)) {
    crosshairTextureState = false;
    if (orderFollower(*follower, pressed)) in->usePress = false;
    return;
  }
  if (!target && pressed) {
    const Vector3 aim = held.present && held.weaponLookDirection.sqrMagnitude() > math::kEpsilon
                            ? held.weaponLookDirection.normalized()
                            : dir;
    sendFollowersToGround(from, aim);
  }
  const bool usable = target && target->compareTag("Usable");
  crosshairTextureState = !usable;
  if (!usable) return;
  if (pressed) {
    usePressTime_ = now;
    useTarget_ = target;
  } else if (released && now - usePressTime_ < 0.4f && useTarget_.get() == target) {
    target->sendMessageUpwards("PickUpItem", engine::Ref<engine::GameObject>(&gameObject()));
    target->sendMessageUpwards("ActivateObject");
    if (FPSRigidBodyWalker* mw = walker.get()) mw->cancelSprint = true;
    in->usePress = false;
    useTarget_ = nullptr;
    ++usesMade;
  }
}

void FPSPlayer::update() {
  autoFire();
  bulletTimeStep();
  const float now = time().time();
  // The last step is cut to what is missing: at 99.9 health a 0.02 s frame would give 0.5, but
  // only 0.1 is added, so regeneration stops at maxRegenHealth.
  if (regenerateHealth && !dead_ && hitPoints < maxRegenHealth &&
      now > timeLastDamaged + healthRegenDelay)
    healPlayer(std::min(healthRegenRate * time().deltaTime(), maxRegenHealth - hitPoints));
  meterStep(usePlayerHunger, hungerPoints, maxHungerPoints, hungerInterval, starveInterval,
            starveDmgAmt, nextHungerPoint_, nextHungerPenalty_, false);
  meterStep(usePlayerThirst, thirstPoints, maxThirstPoints, thirstInterval, thirstDmgInterval,
            thirstDmgAmt, nextThirstPoint_, nextThirstPenalty_, true);
  zoomStep();
  hitMarkerStep();
  crosshairStep();
  if (!dead_) useStep();
  showCrosshair();
  // The pain flash fades to nothing over its length / 1.15.
  if (painFlashAlpha > 0) {
    const float fade = std::max(painFadeLength / 1.15f, 1e-3f);
    // The loss per frame is a share of the starting alpha, so strong and weak flashes take equally
    // long: a length of 0.75 s fades in about 0.65 s.
    painFlashAlpha = std::max(0.0f, painFlashAlpha - painFlashStart_ * time().deltaTime() / fade);
    if (engine::GameObject* flash = painFade.get()) {
      if (auto* image = flash->getComponent<engine::Image>()) image->color.a = painFlashAlpha;
      if (painFlashAlpha <= 0) flash->setActive(false);
    }
  }
}

}  // namespace kestrel
