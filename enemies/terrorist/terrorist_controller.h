#pragma once
// One terrorist: its settings, its start-up, its shots at the player, its
// flash-bang blindness, and the small animation and navigation operations its
// behaviour routines are written in. The routines only set CurrentBehave and
// a few flags; the frame update reacts to them.

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/nav/nav_agent.h"
#include "engine/render/render_components.h"

namespace kestrel {

class EnemyLocator;
class RemoveBody;

class TerroristController : public engine::Component {
  KESTREL_COMPONENT(TerroristController)

 public:
  enum class Enemies : int32_t {
    Select,
    Chief,
    Commandor,
    Soldier,
    Ranger,
    Roof,
    rocketLauncher,
    Tactical,
    CustomCover,
    TacticalExpert,
  };
  enum class Behave : int32_t {
    Select,
    STANDING,
    AIMING_RANDOM,
    AIMING_PLAYER,
    Crouching,
    WALKING,
    RUNING,
    AIMING_WALKING,
    AIMING_WALKING_PLAYER,
    AIMING_RUNING,
    AIMING_RUNING_PLAYER,
    StandingRoof,
    AggressiveBeh,
    TacticalShoot,
    TacticalMove,
    TacticalCover,
    TacticalMoveAndFire,
  };
  using Points = std::vector<engine::Ref<engine::GameObject>>;
  using Sounds = std::vector<engine::AudioClipPtr>;

  engine::Ref<EnemyLocator> HealthLocator;
  float bulletInaccuracy = 0;            // degrees
  int bulletInaccuracyWhileFlashed = 0;  // m
  float flashTime = 5;                   // s
  float initialFlashTime = 5;            // s
  float Health = 100;
  float totalhealth = 100;
  float fireRate = 2;   // s
  float AlertTime = 0;  // s
  int FireClipSize = 15;
  std::string MyName;
  engine::Ref<engine::MeshRenderer> CurrentMat;
  bool PingPong = false;
  bool canCrouch = false;
  Enemies TypeOfEnemies = Enemies::Select;
  Behave CurrentBehave = Behave::Select;
  Points WalkingPoints, AlertPoints, CoverPoints;
  bool MoveAndFireWaitNext = false;
  int FireBurst = 15;
  std::vector<int> AttackDelay, CoverDelay, FireTime;  // whole-second ranges [a, b)
  bool OnStartGoCover = false;
  bool HideFireAfterCover = false;
  bool AttackCoverThenAttack = false;
  std::vector<int> Hide_And_Fire, Up_Down;
  bool isFireWhileRunning = false;
  bool AttackToCover_Hide = false;
  bool isCoverInOut = false;
  std::vector<int> CoverInOut;
  bool WaitForCoverDelay = false;
  bool WaitForAttackDelay = false;
  Points MoveWhileFire;
  int up_down_index = 0;
  int coverCount = 0;
  int Hide_FireCount = 0;
  int AttackingCount = 0;
  engine::Ref<engine::NavAgent> navAgent;
  engine::Ref<engine::Animator> Anim;
  float walkSpeed = 4;
  float _walkSpeedAnim = 0.2f;
  float runSpeed = 10;
  float _runSpeedAnim = 0.8f;
  std::vector<float> StandingAnim;
  float aimingX = 0, aimingY = 0;
  int indexOfStandingAnim = 0;
  bool randomStanding = false;
  engine::Ref<engine::GameObject> player;
  bool canAlertOther = false;
  std::string bullet;  // template, relative to data/
  engine::Ref<engine::GameObject> bulletSpawnPoint;
  engine::Ref<engine::GameObject> muzzleFlash;  // switched on for each shot
  Sounds FireSound, AlertSounds, DeadSound, HitSound, ReloadSound, flashSound;
  engine::Ref<engine::AudioSource> audioSouce;
  engine::Ref<engine::AudioSource> audioController;
  int index = 0;
  bool IsPlayerWalking = false;
  bool isFlashed = false;
  float bulletTime = 0;  // s
  float smoothDelta = 0;
  bool AlertDelayTime = true;
  bool DontGoToAtack = false;
  float valueAimX = 0, valueAimY = 0;
  int walkingIndex = 0, MoveWhileFireIndex = 0, runningIndex = 0, CurrentCoverPoint = 0;
  bool isGoToCover = false;
  bool dead = false;
  std::string deadReplacement;  // corpse template, relative to data/
  engine::Ref<engine::GameObject> deadRagdoll;
  engine::Ref<RemoveBody> RemoveBodyComponent;
  engine::Vector3 attackerPos2, attackDir2;
  engine::LayerMask raymask = 0;
  uint64_t lastBlastId = 0;  // the blast that hit last: one blast, one hit

  // ---- start-up and alarm ----
  void setup();
  void getAlert();
  void AlerfSoundWithDelay();
  void MakeEnemyFlash();
  // Within `radius` of `position` and nothing solid between: blinded.
  bool seesFlash(engine::Vector3 position, float radius) const;

  // ---- animation operations ----
  void standing();
  void aiming();
  void walking();
  void runing(const std::string& name);
  void RunningAnim();
  void stoped();
  // The walking blend, every stop flag off.
  void walkPose();
  void defaultAnim();
  void aimingToPlayer();
  void StandingAimingToPlayer();
  void Standing_Roof_Aiming() { StandingAimingToPlayer(); }

  // ---- navigation operations ----
  void SetNavMeshAgentWalkingPoint();
  void SetNavMoveWhileFire();
  void SetAgentCoverPoint();
  void SetAgentAlertPoint();

  // ---- behaviour routines ----
  engine::TimedRoutine _roaming();
  engine::TimedRoutine _reload_and_shoot();
  engine::TimedRoutine _roaming_standing_shooting();
  engine::TimedRoutine _standing_shooting();
  engine::TimedRoutine RocketLauncherBehaviour();
  engine::TimedRoutine AggressiveBehaviour();
  engine::TimedRoutine TacticalExpertStatic();
  engine::TimedRoutine MoveStaticAndFire();
  engine::TimedRoutine TacticalEnemyBehaviour();
  engine::TimedRoutine CoverThenAlertAndAttack();
  engine::TimedRoutine TacticalCoverInOut();

  // ---- damage and death ----
  void damageHit(float damage, engine::Vector3 attackDir, engine::Vector3 attackerPos,
                 engine::GameObject* attacker, bool isPlayer, bool isExplosion, bool isHeadShot);
  void Dead();
  void RagdollInstantiate();
  static void CopyTransformsRecurse(engine::Transform& src, engine::Transform& dst);

  // The routine `getAlert` starts for a roster name, or empty.
  static std::string routineFor(const std::string& rosterName);
  // The roster name a kind gives, or null when the kind keeps the current one.
  static const char* rosterNameOf(Enemies kind);
  // Health over full health, 0 when there is no full health to speak of.
  static float healthFraction(float health, float total);
  // Every routine of this character stopped and its pending calls cancelled.
  void stopBehaviour();
  // The point shots are aimed at.
  engine::GameObject* aimTarget() const { return player.get(); }
  // Fires one shot now (the frame update's cadence decides when).
  void fireOneShot();

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void onEnable() override;
  void update() override;

 private:
  bool animDead() const;
  void setBool(std::string_view n, bool v);
  void setFloat(std::string_view n, float v);
  void trigger(std::string_view n);
  bool getBool(std::string_view n) const;
  void stopAgent();
  void resumeAgent();
  bool arrived() const;
  void aimToZero();
  void turnTowards(engine::Vector3 direction);
  void playRandom(const Sounds& clips);
  void reloadSoundIfIdle();
  int wholeRange(const std::vector<int>& range);
  engine::TimedRoutine pollWhile(bool TerroristController::*flag);
  engine::TimedRoutine reloadIfEmpty(float seconds);
  // Until the attack delay lets it fire; at once for a character that fires on the run.
  engine::TimedRoutine awaitAttackDelay();
  // Out of a crouch into the aiming stance.
  engine::TimedRoutine standUp();
  // The end of a volley: reload where it stands, then duck.
  engine::TimedRoutine reloadAndDuck();
  engine::TimedRoutine hideOrRetreat(bool* hideMark);
  void actOnBehaviour();
  // The next point of a list under its cursor; false when there was nothing to do.
  bool sendToPoint(const Points& points, int& cursor, bool wrap, bool* reachedLast);
  // Sends the agent to the point at `cursor` (clamped to the list) and leaves the cursor.
  void headFor(const Points& points, int cursor);
  void resumeIfStranded();
  void startAlertRoutine();
  void pushCorpse(engine::GameObject& corpse);

  bool enabledOnce_ = false;
  bool explodedBy_ = false;  // the killing hit was a blast
};

}  // namespace kestrel

// Scene files name the kind and the activity (or give their number).
template <>
struct engine::FieldCodec<kestrel::TerroristController::Enemies> {
  static bool read(kestrel::TerroristController::Enemies& out, const Value& v,
                   const FieldContext& ctx, std::string& error);
};
template <>
struct engine::FieldCodec<kestrel::TerroristController::Behave> {
  static bool read(kestrel::TerroristController::Behave& out, const Value& v,
                   const FieldContext& ctx, std::string& error);
};

namespace kestrel {

// The grenade push on a character `distance` m from the blast: 1200/d, with d
// kept at 1 m or more and the result kept in a whole-number range.
int grenadePush(float distance);

}  // namespace kestrel
