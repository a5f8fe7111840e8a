#pragma once
// The brain of a framework character: its senses (sight, hearing of the
// player's shots, the search for the nearest enemy), its factions, and the
// routines it lives by (patrol, stand watch, attack, shoot, turn). It finds
// the player by the tag "Player", registers with the scene's "NPC Manager"
// and dies through CharacterDamage like every character of the roster.

#include <vector>

#include "combat/character_brain.h"
#include "engine/core/layers.h"

namespace kestrel {

class NpcAttack;
class NpcRegistry;
class NpcSpawner;
class WaypointGroup;

class FrameworkAi : public CharacterBrain {
  KESTREL_COMPONENT_NAMED(FrameworkAi, "AI")

 public:
  engine::Ref<engine::GameObject> NPCMgrObj;
  engine::Ref<NpcAttack> NPCAttackComponent;
  engine::Ref<NpcSpawner> NPCSpawnerComponent;
  engine::Ref<NpcRegistry> NPCRegistryComponent;
  engine::Ref<engine::GameObject> objectWithAnims;
  bool collisionState = false;
  float randomSpawnChance = 1;
  float runSpeed = 6;   // m/s
  float walkSpeed = 1;  // m/s
  float speedAmt = 1;
  float lastRunTime = 0;                         // s
  float idleYaw = 0, movingYaw = 0, yawAmt = 0;  // degrees
  bool patrolOnce = false;
  bool walkOnPatrol = true;
  engine::Ref<engine::GameObject> curWayPoint;
  engine::Ref<WaypointGroup> waypointGroup;
  int firstWaypoint = 1;  // counted from 1
  bool standWatch = false;
  bool followPlayer = false;
  bool followOnUse = false;
  bool leadPlayer = false;
  bool orderedMove = false;
  bool animInit = false, animInitialized = false;
  float commandedTime = 0;  // s
  bool countBackwards = false;
  float pickNextDestDist = 2.5f;  // m
  engine::Vector3 startPosition;
  float spawnTime = 0;                                         // s
  float walkStepTime = 1, runStepTime = 1, stepInterval = -1;  // s
  float shootRange = 15;                                       // m
  float attackRange = 30;                                      // m
  float listenRange = 30;                                      // m
  float shotDuration = 0;                                      // s
  float attackRangeAmt = 30;
  float sneakRangeMod = 0.4f;
  float shootAngle = 3;          // degrees
  float delayShootTime = 0.35f;  // s
  bool targetVisible = false;
  engine::Vector3 targetPos;
  float attackTime = -16;  // s
  bool attackFinished = true;
  bool turning = false;
  bool cancelRotate = false;
  bool followed = false;
  float targetDistance = 0;
  engine::Vector3 targetDirection;
  bool sightBlocked = false;
  engine::Vector3 lastVisibleTargetPosition;
  float timeout = 0;  // s
  bool heardPlayer = false;
  bool heardTarget = false;
  engine::LayerMask searchMask = 0;
  engine::Vector3 upVec = engine::Vector3::up();

  // ---- voice and footsteps ----
  using Clips = std::vector<engine::AudioClipPtr>;
  float vocalVol = 0.7f;
  engine::AudioClipPtr stayFx1, stayFx2, followFx1, followFx2, moveToFx1, moveToFx2;
  engine::AudioClipPtr jokeFx, jokeFx2;
  int jokeActivate = 33;  // quick use presses in a row before a joke
  float jokePlaying = 0;  // s
  int jokeCount = 0;
  float talkedTime = 0;  // s
  Clips tauntSnds;
  bool cancelAttackTaunt = false;
  float lastTauntTime = 0;  // s
  float tauntDelay = 2;     // s
  float tauntChance = 0.5f;
  float tauntVol = 0.7f;
  Clips alertSnds;
  float alertVol = 0.7f;
  bool alertTaunt = false;
  engine::Ref<engine::AudioSource> footstepsFx;
  Clips footSteps;
  float footStepVol = 0.5f;

  // ---- senses ----
  void canSeeTarget();
  // The player's shot that this character hears now, if any.
  bool hearsPlayerShot() const;
  bool hostileToPlayer() const { return factionNum != 1 || playerAttacked; }

  // ---- behaviour and orders ----
  void spawnNpc();
  void commandNpc();
  void goToPosition(engine::Vector3 position, bool runToPos);
  void changeFaction(int factionChange);
  void travelToPoint(engine::Vector3 position);
  void setSpeed(float speed);
  void searchTarget();
  engine::GameObject* pickNextWaypoint(int current);
  void startTurn(engine::Vector3 position, float rotationSpeed, float turnTimer, bool attacking);
  // One step after the player: halt near him, walk when close, run when far.
  void followStep();

  engine::TimedRoutine patrol();
  engine::TimedRoutine standWatchRoutine();
  engine::TimedRoutine attackTarget();
  engine::TimedRoutine shoot();
  engine::TimedRoutine rotateTowards(engine::Vector3 position, float rotationSpeed, float turnTimer,
                                     bool attacking);
  engine::TimedRoutine updateModelYaw();
  engine::TimedRoutine playFootSteps();

  // The alert at the start of an attack, then a taunt now and then.
  void voiceAttack();
  // One of a reply pair on the voice source; false when the pair is empty.
  bool playReply(const engine::AudioClipPtr& first, const engine::AudioClipPtr& second,
                 float spatialBlend = 1);
  bool jokeIsPlaying() const;

  // ---- what the player is to this character ----
  engine::GameObject* player() const;
  float playerAimHeight() const;
  bool playerCrouched() const;
  // Read off the body: faster than a walk is a sprint.
  bool playerSprinting() const;
  bool targetIsPlayer() const;
  // The target is the player or a character whose brain runs.
  bool targetValid() const;
  engine::Vector3 eyePoint() const { return transform().position() + upVec * eyeHeight; }

  // CharacterBrain hooks.
  void unregisterCharacter() override;
  bool followsOnUse() const override { return followOnUse; }
  void disableAttack() override;
  void stopBehaviour() override;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;
  void start() override;

 private:
  void findRegistry();
  engine::GameObject* nearestManager() const;
  void moveToggle();
  void rangeInForce();
  void excludePlayerCollisions();
  bool attackWanted() const;
  // Hearing and hunting: true when the check ends here.
  bool listen(engine::GameObject& player);
  bool sightBlockedBy(const std::vector<engine::RaycastHit>& hits) const;
  void nearestTarget();
  bool moveOnPatrol(engine::Vector3 waypoint);  // false: hand over to StandWatch
  void moveOnWatch();
  void makeAudioSources();
  void countJoke();
  void giveOrder(float now);
  bool started_ = false;
};

// The faction rule of the target search: may a searcher of faction `mine`
// pick a character of faction `theirs`?
bool factionMayTarget(int mine, int theirs);

}  // namespace kestrel
