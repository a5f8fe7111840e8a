#pragma once
// The second family of scripted enemies: once it notices the player it
// sidesteps between two positions, firing in the pauses, or runs on to the
// next of its points; or it stands and fires. The moves are components of
// their own beside it.

#include <vector>

#include "enemies/scripted/enemy_base.h"

namespace kestrel {

class EnemyMovementController;
class EnemyRunningController;

class EnemyController : public ScriptedEnemy {
  KESTREL_COMPONENT(EnemyController)

 public:
  int bulletDamage = 5;
  float fireDurationMin = 1, fireDurationMax = 1.5f;  // s of firing between sidesteps
  float moveDurationMin = 1.5f, moveDurationMax = 2;  // s of a sidestep
  engine::Ref<EnemyMovementController> enemyMovement;
  bool cantMove = false;
  engine::Ref<EnemyRunningController> enemyRunning;
  bool isRunning = false;

  void sawPlayerInRange(engine::GameObject* player) override;
  void hitByFlash(engine::Vector3 flashPos) override;
  void startFiringAfterLocking();
  void stopAndFire();
  void startMovingAgain();
  void flashEnemy();
  void removeFlash();
  void stopRunningAndAim();
  // One shot along the facing; true when it met the player.
  bool fireAtPlayer();

  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;
  void update() override;

  void die() override;

 private:
  bool enabledOnce_ = false;
};

class EnemyMovementController : public engine::Component {
  KESTREL_COMPONENT(EnemyMovementController)

 public:
  engine::Vector3 maxMoveTo;
  engine::Vector3 initialPos;
  float movementSpeed = 1;  // m/s
  float startWait = 0;      // s
  bool canMove = false;
  bool isMoveRight = true;
  engine::Vector3 targetPos;

  void startMoving();
  void stopMoving();
  engine::TimedRoutine startChangingPos();

  static void reflect(engine::TypeBuilder& t);

 protected:
  void start() override;
  void update() override;

 private:
  engine::Animator* animator() const;
};

class EnemyRunningController : public engine::Component {
  KESTREL_COMPONENT(EnemyRunningController)

 public:
  std::vector<engine::Vector3> moveToPoints;
  int currentPointIndex = 0;
  float firstRunDelay = 0;  // s

  void moveToNextPoint();
  engine::TimedRoutine runTowardsPoint();

  static void reflect(engine::TypeBuilder& t);
};

}  // namespace kestrel
