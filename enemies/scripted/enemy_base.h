#pragma once
// A scripted enemy: once it notices the player it runs a fixed script of
// moving and firing instant rays along its facing; it reacts to grenades and
// flash-bangs by its distance from the blast. One behaviour component beside
// it (stationary, strafer, runner, hider) drives the script.

#include <vector>

#include "combat/damage_hit.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/physics/physics.h"

namespace kestrel {

class ScriptedBehaviour;

// HP lost to a grenade `d` m away: least at 10 m, more nearer and farther.
// A grenade at the enemy's own position (d = 0) takes everything.
int grenadeLoss(float d);
// Seconds of blindness from a flash-bang `d` m away on mission `level`.
float flashBlindness(float d, int level);

// One instant shot of a scripted enemy: a 100 m ray from `origin` along
// `direction`. Only a collider tagged "Player" is hurt; the sound at the
// target, the muzzle flash (the first child of `bulletPoint`) and "Fire"
// follow a hit on the player, or any hit with `showOnAnyHit`. True when the
// player was met.
struct ScriptedShot {
  engine::Vector3 origin, direction;
  engine::LayerMask mask = engine::kAllLayers;
  int damage = 0;
  engine::AudioClipPtr sound;
  engine::GameObject* target = nullptr;
  engine::GameObject* bulletPoint = nullptr;
  engine::Animator* animator = nullptr;
  bool showOnAnyHit = false;
};
bool fireScriptedShot(engine::Runtime& runtime, const ScriptedShot& shot);

// The player's flash-bang whiteout, on the mission's controller: an enemy
// blinded near the player means the player saw the bang too. False when the
// scene has no mission to show it.
bool showPlayerWhiteout(engine::Runtime& runtime);

// A flash-bang at `position`: every living scripted enemy within `radius`
// is flash-banged. How many were.
int flashScriptedEnemies(engine::Runtime& runtime, engine::Vector3 position, float radius);

// What both scripted families share: the fields of a shot and of blindness,
// the look for the player, weapon hits and blasts, and death's common steps.
class ScriptedEnemy : public engine::Component, public DamageReceiver {
 public:
  bool hasRagdoll = false;
  std::vector<engine::Ref<engine::Collider>> colliders;
  bool isAboveGround = false;
  float fireSpeed = 1;  // s between shots
  engine::LayerMask enemyShootLayerMask = engine::kAllLayers;
  engine::Ref<engine::GameObject> bulletPoint;
  engine::AudioClipPtr fireSound;
  int HP = 3;
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::GameObject> target;
  bool isDead = false;
  bool isFlashed = false;
  engine::Ref<engine::GameObject> centerPoint;
  float flashDuration = 0;   // s
  uint64_t lastBlastId = 0;  // one blast reaches an enemy once
  // The enemy notices a player this near with nothing between them.
  float noticeRange = 25;  // m

  virtual void sawPlayerInRange(engine::GameObject* player) = 0;
  virtual void hitByFlash(engine::Vector3 flashPos) = 0;
  void takeHit(int hitStrength, engine::GameObject* enemyObj, engine::Vector3 direction);
  void hitByGrenade(float damage, engine::Vector3 grenadePos);

  bool receiveHit(const DamageHit& hit, engine::GameObject& hitObject) override;

 protected:
  static void reflectShared(engine::TypeBuilder& t);
  // Death's first steps: its script stops, with every call and routine.
  virtual void die() = 0;
  void onEnable() override;
  void update() override;
  // The start of every shot: from the bullet point, or the centre above ground.
  ScriptedShot aimedShot(int damage) const;
  // Blindness by the distance to `flashPos`, kept in `flashDuration`.
  float blindnessFrom(engine::Vector3 flashPos);
  // A bullet's death: the "dieByBullet" fall, or the ragdoll pushed where hit.
  void fallByBullet(engine::GameObject* enemyObj, engine::Vector3 direction);
  // A grenade's death: one of the two falls, and the kill.
  void fallByGrenade();
  void reportKill();
  void disableColliders();
  // The moment the flash-bang blinds it: the player's whiteout, the blinded pose.
  void showBlinded();
  // Blindness over: aiming at the player again with its calls cleared. False for the dead.
  bool recoverSight();

 private:
  float nextLook_ = 0;  // s
};

class EnemyBase : public ScriptedEnemy {
  KESTREL_COMPONENT(EnemyBase)

 public:
  bool isStationary = false, isStraffer = false, isRunner = false, isHider = false;
  int fireStrength = 5;

  void sawPlayerInRange(engine::GameObject* player) override;
  void hitByFlash(engine::Vector3 flashPos) override;
  void flashEnemy();
  void removeFlash();
  // One shot along the facing; true when it met the player.
  bool fireAtPlayer();
  // The behaviour component that drives this enemy, by the kind flags.
  ScriptedBehaviour* behaviour() const;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void die() override;
};

// What every behaviour component shares: turning to the target each frame,
// and the "Fire" loop.
class ScriptedBehaviour : public engine::Component {
 public:
  bool canLookAtPlayer = false;
  engine::Ref<EnemyBase> enemyBase;

  // The enemy noticed the player.
  virtual void activate() = 0;
  // Death or a flash-bang: no more facing, calls or routines.
  virtual void halt();
  // After a flash-bang: face the target and fire in place.
  virtual void recover();
  void fire();

 protected:
  void onEnable() override;
  void update() override;
  void restartFire(float delay);
};

class EnemyStationary : public ScriptedBehaviour {
  KESTREL_COMPONENT(EnemyStationary)

 public:
  void activate() override;
  static void reflect(engine::TypeBuilder& t);
};

class EnemyStrafer : public ScriptedBehaviour {
  KESTREL_COMPONENT(EnemyStrafer)

 public:
  float strafeSpeed = 1;  // m/s
  float fireIntervalMin = 1, fireIntervalMax = 2;
  float strafIntervalMin = 1, strafIntervalMax = 2;
  engine::Vector3 maxMoveToPos;
  float startWait = 0;
  engine::Vector3 initialPos, targetPos;
  bool isMoveRight = true;
  bool canMove = false;

  void activate() override;
  void halt() override;
  void recover() override;
  void startStrafing();
  void stopStraffing();
  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;
  void update() override;

 private:
  void setWalkBools(bool moving);
};

class EnemyRunner : public ScriptedBehaviour {
  KESTREL_COMPONENT(EnemyRunner)

 public:
  std::vector<engine::Vector3> moveToPoints;
  float startDelay = 0;
  float stayTimeMin = 1, stayTimeMax = 2;
  bool stopAtLast = false;
  int currentPointIndex = 0;

  void activate() override;
  void halt() override;
  engine::TimedRoutine runAtPoint(float wait);
  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;
};

class EnemyHider : public ScriptedBehaviour {
  KESTREL_COMPONENT(EnemyHider)

 public:
  float hideTimeMin = 1, hideTimeMax = 2;
  float fireTimeMin = 1, fireTimeMax = 2;

  void activate() override;
  void hideBehind();
  void comeOutAndFire();
  static void reflect(engine::TypeBuilder& t);
};

}  // namespace kestrel
