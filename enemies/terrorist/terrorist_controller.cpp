/*
 * Runs a terrorist from its idle pose through the alarm to its shots. A second after the first
 * enable, setup() starts the idle behaviour; getAlert() later stops it and starts the routine
 * picked by the roster name. Each frame update() counts down a flash, fires while the animator's
 * "IsShoot" is set, and lets actOnBehaviour() turn CurrentBehave into agent and animator calls.
 * CurrentBehave, "IsShoot" and the wait flags are the state these steps share. The codecs at the
 * end read the two enums from data, by name or by number.
 */
#include "enemies/terrorist/terrorist_controller.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "combat/character_damage.h"
#include "enemies/terrorist/enemy_bullet.h"
#include "enemies/terrorist/enemy_locator.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_file.h"

namespace kestrel {

using engine::Quaternion;
using engine::Vector3;
using Behave = TerroristController::Behave;

namespace {
constexpr float kArrived = 0.5f;  // m of path left that counts as there
}  // namespace

void TerroristController::reflect(engine::TypeBuilder& t) {
  using T = TerroristController;
  // These strings are keys in the data. "setup" and "AlerfSoundWithDelay" are also the names given
  // to callLater(), so a rename has to change both places.
  t.field("bulletInaccuracy", &T::bulletInaccuracy)
      .field("bulletInaccuracyWhileFlashed", &T::bulletInaccuracyWhileFlashed)
      .field("flashTime", &T::flashTime)
      .field("Health", &T::Health)
      .field("fireRate", &T::fireRate)
      .field("AlertTime", &T::AlertTime)
      .field("FireClipSize", &T::FireClipSize)
      .field("MyName", &T::MyName)
      .field("CurrentMat", &T::CurrentMat)
      .field("PingPong", &T::PingPong)
      .field("TypeOfEnemies", &T::TypeOfEnemies)
      .field("CurrentBehave", &T::CurrentBehave)
      .field("WalkingPoints", &T::WalkingPoints)
      .field("AlertPoints", &T::AlertPoints)
      .field("CoverPoints", &T::CoverPoints)
      .field("AttackDelay", &T::AttackDelay)
      .field("CoverDelay", &T::CoverDelay)
      .field("FireTime", &T::FireTime)
      .field("OnStartGoCover", &T::OnStartGoCover)
      .field("HideFireAfterCover", &T::HideFireAfterCover)
      .field("AttackCoverThenAttack", &T::AttackCoverThenAttack)
      .field("Hide_And_Fire", &T::Hide_And_Fire)
      .field("Up_Down", &T::Up_Down)
      .field("isFireWhileRunning", &T::isFireWhileRunning)
      .field("AttackToCover_Hide", &T::AttackToCover_Hide)
      .field("isCoverInOut", &T::isCoverInOut)
      .field("CoverInOut", &T::CoverInOut)
      .field("MoveWhileFire", &T::MoveWhileFire)
      .field("walkSpeed", &T::walkSpeed)
      .field("_walkSpeedAnim", &T::_walkSpeedAnim)
      .field("runSpeed", &T::runSpeed)
      .field("_runSpeedAnim", &T::_runSpeedAnim)
      .field("StandingAnim", &T::StandingAnim)
      .field("aimingX", &T::aimingX)
      .field("aimingY", &T::aimingY)
      .field("indexOfStandingAnim", &T::indexOfStandingAnim)
      .field("randomStanding", &T::randomStanding)
      .field("player", &T::player)
      .field("bullet", &T::bullet)
      .field("bulletSpawnPoint", &T::bulletSpawnPoint)
      .field("muzzleFlash", &T::muzzleFlash)
      .field("FireSound", &T::FireSound)
      .field("AlertSounds", &T::AlertSounds)
      .field("DeadSound", &T::DeadSound)
      .field("HitSound", &T::HitSound)
      .field("ReloadSound", &T::ReloadSound)
      .field("flashSound", &T::flashSound)
      .field("deadReplacement", &T::deadReplacement)
      .field("raymask", &T::raymask)
      .operation("setup", &T::setup)
      .operation("getAlert", &T::getAlert)
      .operation("AlerfSoundWithDelay", &T::AlerfSoundWithDelay)
      .operation("MakeEnemyFlash", &T::MakeEnemyFlash)
      .operation("standing", &T::standing)
      .operation("aiming", &T::aiming)
      .operation("walking", &T::walking)
      .operation("runing", &T::runing)
      .operation("RunningAnim", &T::RunningAnim)
      .operation("stoped", &T::stoped)
      .operation("defaultAnim", &T::defaultAnim)
      .operation("aimingToPlayer", &T::aimingToPlayer)
      .operation("StandingAimingToPlayer", &T::StandingAimingToPlayer)
      .operation("Standing_Roof_Aiming", &T::Standing_Roof_Aiming)
      .operation("Dead", &T::Dead)
      .operation("RagdollInstantiate", &T::RagdollInstantiate);
}

// ---------------------------------------------------------------- start-up

void TerroristController::awake() {
  // update() counts flashTime down, so the configured length is kept here to refill it after each
  // flash.
  initialFlashTime = flashTime;
  // Health at wake-up is the full mark that setup() compares against.
  totalhealth = Health;
  RemoveBodyComponent = getComponent<RemoveBody>();
  if (RemoveBody* remover = RemoveBodyComponent.get()) remover->setEnabled(false);
  HealthLocator = getComponent<EnemyLocator>();
  // Fetched before the second source is added, so this is the body's own one. Shots play on it,
  // while shouts, flash cries and reloads use the added source.
  audioController = getComponent<engine::AudioSource>();
  audioSouce = &gameObject().addComponent<engine::AudioSource>();
  audioSouce->playOnAwake = false;
  audioSouce->spatialBlend = 1;
  FireBurst = FireClipSize;
  Anim = gameObject().getComponentInChildren<engine::Animator>(true);
  setFloat("InputMagnitude", 0);
  navAgent = getComponent<engine::NavAgent>();
}

void TerroristController::onEnable() {
  // Only the first enable schedules setup(); switching the character off and on again does not
  // restart its idle behaviour.
  if (enabledOnce_) return;
  enabledOnce_ = true;
  if (!player) player = runtime().findWithTag("target");
  callLater("setup", 1);
}

void TerroristController::setup() {
  // It may have died during the second between enabling and this call.
  if (dead) return;
  // A bar already showing a hit taken before this keeps showing it.
  if (EnemyLocator* bar = HealthLocator.get(); bar && Health >= totalhealth) bar->updateBarValue(1);
  // Opens the gate that getAlert() checks and then closes, so repeated alarms do not restart the
  // routine.
  canAlertOther = true;
  // Select and CustomCover give no roster name, so MyName keeps the value it was given in the
  // data.
  if (const char* roster = rosterNameOf(TypeOfEnemies)) MyName = roster;
  switch (CurrentBehave) {
    case Behave::STANDING:
      standing();
      break;
    // Both begin with the same aim; actOnBehaviour() tells them apart from the next frames on.
    case Behave::AIMING_RANDOM:
    case Behave::StandingRoof:
      aiming();
      break;
    case Behave::WALKING:
      startRoutine("_roaming", _roaming());
      break;
    case Behave::RUNING:
      runing("Alert");
      break;
    case Behave::AIMING_WALKING:
      aiming();
      walking();
      break;
    case Behave::AIMING_WALKING_PLAYER:
      aimingToPlayer();
      walking();
      break;
    case Behave::AIMING_RUNING:
      aiming();
      runing("Alert");
      break;
    case Behave::AIMING_RUNING_PLAYER:
      aimingToPlayer();
      runing("Alert");
      break;
    // The other behaviours start nothing here; Crouching, for one, is carried by actOnBehaviour()
    // each frame.
    default:
      break;
  }
}

// The result must match a string in routineFor() exactly: Chief gives "Chiefs", which leads to
// "_reload_and_shoot".
const char* TerroristController::rosterNameOf(Enemies kind) {
  switch (kind) {
    case Enemies::Chief:
      return "Chiefs";
    case Enemies::Commandor:
      return "Commandors";
    case Enemies::Soldier:
      return "Soldiers";
    case Enemies::Ranger:
      return "Rangers";
    case Enemies::Roof:
      return "RoofTarget";
    case Enemies::rocketLauncher:
      return "rocketLauncher";
    case Enemies::Tactical:
      return "Tactical";
    case Enemies::TacticalExpert:
      return "TacticalExpert";
    case Enemies::Select:
    case Enemies::CustomCover:
      return nullptr;
  }
  return nullptr;
}

// An unknown name gives an empty string, for which startAlertRoutine() starts nothing.
std::string TerroristController::routineFor(const std::string& n) {
  if (n == "Chiefs") return "_reload_and_shoot";
  if (n == "Soldiers") return "_roaming_standing_shooting";
  if (n == "Rangers" || n == "RoofTarget") return "_standing_shooting";
  if (n == "rocketLauncher") return "RocketLauncherBehaviour";
  if (n == "Commandors") return "AggressiveBehaviour";
  if (n == "Tactical") return "TacticalEnemyBehaviour";
  if (n == "TacticalExpert") return "TacticalExpertStatic";
  return {};
}

// ---------------------------------------------------------------- alarm, flash

void TerroristController::getAlert() {
  if (dead || !canAlertOther) return;
  cancelCalls("AlerfSoundWithDelay");
  // The random wait of up to three seconds spreads out the shouts of characters alarmed together;
  // the routine itself starts at once.
  callLater("AlerfSoundWithDelay", random().range(0.0f, 3.0f));
  // Must come before startAlertRoutine(), or it would stop the new routine as well as the idle
  // one.
  stopAllRoutines();
  canAlertOther = false;
  startAlertRoutine();
}

void TerroristController::startAlertRoutine() {
  // The name picks the routine and is also the key it is started under.
  const std::string name = routineFor(MyName);
  if (name == "_reload_and_shoot")
    startRoutine(name, _reload_and_shoot());
  else if (name == "_roaming_standing_shooting")
    startRoutine(name, _roaming_standing_shooting());
  else if (name == "_standing_shooting")
    startRoutine(name, _standing_shooting());
  else if (name == "RocketLauncherBehaviour")
    startRoutine(name, RocketLauncherBehaviour());
  else if (name == "AggressiveBehaviour")
    startRoutine(name, AggressiveBehaviour());
  else if (name == "TacticalEnemyBehaviour")
    startRoutine(name, TacticalEnemyBehaviour());
  else if (name == "TacticalExpertStatic")
    startRoutine(name, TacticalExpertStatic());
}

void TerroristController::AlerfSoundWithDelay() { playRandom(AlertSounds); }

void TerroristController::MakeEnemyFlash() {
  if (dead) return;
  playRandom(flashSound);
  // The animator bool and isFlashed go up together, and update() clears both when flashTime runs
  // out.
  setBool("isFlash", true);
  isFlashed = true;
}

bool TerroristController::seesFlash(Vector3 position, float radius) const {
  // Range and sight are both measured to a point 1.6 m above the origin, not to the feet.
  const Vector3 eye = transform().position() + Vector3{0, 1.6f, 0};
  if (Vector3::distance(eye, position) > radius) return false;
  engine::Physics physics(runtime());
  // Only the world blocks the view; bodies do not.
  auto blocked = physics.linecast(position, eye, engine::layerBit(0) | engine::layerBit(1),
                                  engine::QueryTriggers::Ignore);
  return !blocked;
}

// ---------------------------------------------------------------- every frame

void TerroristController::update() {
  if (dead || animDead()) return;
  const float dt = time().deltaTime();
  if (isFlashed) {
    flashTime -= dt;
    if (flashTime <= 0) {
      isFlashed = false;
      setBool("isFlash", false);
      // Refilled for the next flash, which would otherwise end on its first frame.
      flashTime = initialFlashTime;
    }
  }
  // The animator bool is the trigger: whatever sets "IsShoot" starts the shots. fireRate is the
  // seconds between them, not shots per second. With 0.1 and frames of 0.04 s, the timer reads
  // 0.04, 0.08, 0.12 and fires on the third frame, then starts again from zero.
  if (getBool("IsShoot")) {
    bulletTime += dt;
    if (bulletTime > fireRate) fireOneShot();
  }
  actOnBehaviour();
}

// Runs every frame, so the calls for a reached goal repeat until CurrentBehave changes.
void TerroristController::actOnBehaviour() {
  switch (CurrentBehave) {
    case Behave::AIMING_RANDOM:
      standing();
      break;
    case Behave::AIMING_PLAYER:
      // Holds fire on the way and aims at the player only once it has arrived.
      if (!arrived()) {
        setBool("IsShoot", false);
      } else {
        stopAgent();
        stoped();
        aimingToPlayer();
      }
      break;
    case Behave::Crouching:
      StandingAimingToPlayer();
      break;
    case Behave::WALKING:
      if (arrived()) {
        stopAgent();
        stoped();
        IsPlayerWalking = false;
      }
      break;
    case Behave::StandingRoof:
      Standing_Roof_Aiming();
      break;
    case Behave::AggressiveBeh:
      if (arrived()) {
        stopAgent();
        stoped();
      }
      // Outside the arrival test, so it aims at the player on the move as well.
      aimingToPlayer();
      break;
    case Behave::TacticalShoot:
      if (arrived()) {
        stopAgent();
        stoped();
        // Arrival clears both waits. On the way it aims only while WaitForAttackDelay is off.
        WaitForAttackDelay = false;
        MoveAndFireWaitNext = false;
        aimingToPlayer();
      } else if (!WaitForAttackDelay) {
        aimingToPlayer();
      }
      break;
    case Behave::TacticalMove:
      // Cleared each frame, so nothing that sets it between frames can make it fire for long
      // during this move.
      setBool("IsShoot", false);
      if (arrived()) {
        WaitForCoverDelay = false;
        stopAgent();
        stoped();
      }
      break;
    case Behave::TacticalMoveAndFire:
      if (arrived()) {
        stopAgent();
        stoped();
        WaitForAttackDelay = false;
        // Set here on arrival, where TacticalShoot clears it; the two behaviours leave opposite
        // values behind.
        MoveAndFireWaitNext = true;
      }
      aimingToPlayer();
      break;
    default:
      break;
  }
}

void TerroristController::fireOneShot() {
  bulletTime = 0;
  // Timer and clip count move on before the checks below, so a shot with no target or muzzle still
  // uses up a round.
  --FireBurst;
  engine::GameObject* target = player.get();
  engine::GameObject* muzzle = bulletSpawnPoint.get();
  if (!target || !muzzle || bullet.empty()) return;
  const Vector3 from = muzzle->transform().position();
  Vector3 aim = target->transform().position() - from;
  // With the target right at the muzzle there is no direction to look along, so the body's own
  // facing is used.
  Quaternion rotation = aim.sqrMagnitude() > engine::math::kEpsilon
                            ? Quaternion::lookRotation(aim.normalized())
                            : transform().rotation();
  const float pitch = random().range(-bulletInaccuracy, bulletInaccuracy);
  const float yaw = random().range(-bulletInaccuracy, bulletInaccuracy);
  // Multiplied on the right, the spread turns around the aim's own axes, whichever way the shot
  // points.
  rotation = rotation * Quaternion::euler(pitch, yaw, 0);
  Vector3 at = from;
  if (isFlashed) {
    // A flash shifts where the bullet starts, in whole steps on each axis, on top of the usual
    // spread. The upper end is left out, so 2 gives -2 to 1.
    const int n = bulletInaccuracyWhileFlashed;
    at += Vector3{static_cast<float>(random().range(-n, n)),
                  static_cast<float>(random().range(-n, n)),
                  static_cast<float>(random().range(-n, n))};
  }
  auto built =
      engine::instantiateTemplate(gameObject().scene(), engine::dataPath(bullet), at, rotation);
  if (!built.ok || !built.root) {
    engine::logError("TerroristController '{}': bullet '{}' not made: {}", name(), bullet,
                     built.error);
    // The empty path makes the check near the top return early from now on.
    bullet.clear();  // one report, not one a shot
    return;
  }
  // The bullet needs its shooter to pass through that body's own colliders.
  if (auto* shot = built.root->getComponent<EnemyBullet>()) shot->shooter = &gameObject();
  if (engine::GameObject* flash = muzzleFlash.get()) {
    // Off and then on, because activating an object that is already active would not restart it.
    flash->setActive(false);
    flash->setActive(true);
  }
  if (index < static_cast<int>(FireSound.size())) {
    if (audioController && FireSound[static_cast<size_t>(index)])
      audioController->playOneShot(FireSound[static_cast<size_t>(index)]);
    // Plays the clips in turn: with three, 0, 1, 2, then 0 again. The index moves on even when a
    // slot is empty.
    index = (index + 1) % static_cast<int>(FireSound.size());
  }
}

// ---------------------------------------------------------------- helpers

bool TerroristController::animDead() const { return getBool("IsDead"); }
// This and the next helpers do nothing without an animator, so callers need no check of their own.
void TerroristController::setBool(std::string_view n, bool v) {
  if (Anim) Anim->setBool(n, v);
}
void TerroristController::setFloat(std::string_view n, float v) {
  if (Anim) Anim->setFloat(n, v);
}
void TerroristController::trigger(std::string_view n) {
  if (Anim) Anim->setTrigger(n);
}
// Without an animator every bool reads false, so such a character neither fires from update() nor
// counts as dead by animation.
bool TerroristController::getBool(std::string_view n) const { return Anim && Anim->getBool(n); }
void TerroristController::stopAgent() {
  if (navAgent) navAgent->isStopped = true;
}
void TerroristController::resumeAgent() {
  if (navAgent) navAgent->isStopped = false;
}
// No agent counts as arrived, so a character that cannot walk still goes on to aim and shoot from
// where it stands.
bool TerroristController::arrived() const {
  return !navAgent || navAgent->remainingDistance() <= kArrived;
}

void TerroristController::playRandom(const Sounds& clips) {
  if (clips.empty() || !audioSouce) return;
  // The upper end of the whole-number range is left out, which keeps the pick inside the list.
  const auto pick = static_cast<size_t>(random().range(0, static_cast<int>(clips.size())));
  if (clips[pick]) audioSouce->playOneShot(clips[pick]);
}

void TerroristController::reloadSoundIfIdle() {
  // The check lets callers repeat this without stacking sounds; a shout still playing on the same
  // source holds it back too.
  if (audioSouce && !audioSouce->isPlaying()) playRandom(ReloadSound);
}

// An empty list gives 0, {3} gives 3, {-2} gives 0, and {5, 2} gives 5 because the range is
// reversed. {2, 5} gives 2, 3 or 4.
int TerroristController::wholeRange(const std::vector<int>& range) {
  if (range.empty()) return 0;
  if (range.size() < 2 || range[1] <= range[0]) return std::max(range[0], 0);
  return random().range(range[0], range[1]);
}

float TerroristController::healthFraction(float health, float total) {
  // A total of zero gives an empty bar instead of a division by zero. The result is not clamped
  // here; updateBarValue() does that.
  return total > 0 ? health / total : 0.0f;
}

// Stops routines and pending calls only; the agent and the animator bools stay as they were.
void TerroristController::stopBehaviour() {
  stopAllRoutines();
  cancelCalls();
}

}  // namespace kestrel

namespace engine {

using kestrel::TerroristController;

namespace {
// Accepts an enum either as a number or as one of its names. On a bad number it fills in the error
// and leaves out unchanged.
template <class E, size_t N>
bool readNameOrNumber(E& out, const Value& v, const std::array<const char*, N>& names,
                      const FieldContext& ctx, std::string& error) {
  if (!v.isString()) {
    int32_t raw = 0;
    if (!FieldCodec<int32_t>::read(raw, v, ctx, error)) return false;
    // The list's length is the limit: with ten names, 9 passes and 10 fails with "expected 0..9,
    // got 10".
    if (raw < 0 || raw >= static_cast<int32_t>(N))
      return error = "expected 0.." + std::to_string(N - 1) + ", got " + std::to_string(raw), false;
    out = static_cast<E>(raw);
    return true;
  }
  return readEnumName(out, v, names, error);
}
}  // namespace

bool FieldCodec<TerroristController::Enemies>::read(TerroristController::Enemies& out,
                                                    const Value& v, const FieldContext& ctx,
                                                    std::string& error) {
  // A number is cast straight to the enum, so the names must stand in enumerator order and a new
  // enumerator needs its name at the same position.
  return readNameOrNumber(out, v,
                          std::array{"Select", "Chief", "Commandor", "Soldier", "Ranger", "Roof",
                                     "rocketLauncher", "Tactical", "CustomCover", "TacticalExpert"},
                          ctx, error);
}

bool FieldCodec<TerroristController::Behave>::read(TerroristController::Behave& out, const Value& v,
                                                   const FieldContext& ctx, std::string& error) {
  // Seventeen names, so numbers from 0 to 16 are accepted; the order matters here in the same way.
  return readNameOrNumber(
      out, v,
      std::array{"Select", "STANDING", "AIMING_RANDOM", "AIMING_PLAYER", "Crouching", "WALKING",
                 "RUNING", "AIMING_WALKING", "AIMING_WALKING_PLAYER", "AIMING_RUNING",
                 "AIMING_RUNING_PLAYER", "StandingRoof", "AggressiveBeh", "TacticalShoot",
                 "TacticalMove", "TacticalCover", "TacticalMoveAndFire"},
      ctx, error);
}

}  // namespace engine
