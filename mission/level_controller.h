#pragma once
// One mission level: what it tells the rest of the game (texts, start point,
// enemy total, grenade allowance, map), its kill count and the
// point-to-point advance that releases enemies station by station.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "mission/objectives/bomb_objective.h"

namespace kestrel {

class GameController;
class InputControl;

class LevelController : public engine::Component {
  KESTREL_COMPONENT(LevelController)

 public:
  engine::Vector3 startRotationAngles;  // degrees, Euler
  bool allEnemiesActive = false;
  std::string missionDetails;
  int enemiesKilled = 0;
  engine::Ref<GameController> gc;
  engine::Ref<engine::GameObject> activationTrigger;
  std::string hintText;
  engine::Ref<engine::GameObject> plantedBomb;
  engine::Ref<engine::GameObject> bombParticles;
  bool isSeparatelyTriggered = false;
  int totalEnemiesCount = 0;
  std::vector<engine::Ref<engine::GameObject>> levelEnemies;  // release order
  // The first controller created; the mission controller replaces it with
  // the active level's, so kills never reach a level that is not played.
  // The level being played: the first level created, until the mission
  // controller names the one it plays. Null when there is none.
  static LevelController* current(engine::Runtime& runtime);
  std::vector<engine::Ref<engine::GameObject>> playerPoints;  // stations, in order
  std::vector<int> playerIndexWise;                           // enemies released per station
  int currentPointIndex = -1;
  int currentPointPlayers = 0;
  int currentWaveEnemiesKilled = 0;
  engine::Ref<InputControl> inputController;
  engine::Ref<engine::GameObject> playerStartingPosition;
  bool NoMap = false;
  int GrenadesValue = 0;

  // Counts one kill; the kill that reaches the total completes the mission.
  // Only the level the mission controller plays counts, and nothing counts
  // once the mission has ended.
  void enemyKilled(engine::GameObject* enemy);
  void playerEnterInRange(engine::GameObject* player);
  void activateCertainEnemies(engine::GameObject* player, int enemiesToActivate);
  void changePlayerPosition();
  // The bomb level's relays: the site entered or left by the player, the bomb picked up.
  void enablePlantBomb();
  void leavePlantSite();
  void pickupBomb();
  BombObjective& bomb() { return bomb_; }
  const BombObjective& bomb() const { return bomb_; }
  void alertEnemies();
  engine::TimedRoutine waitToCallNext();
  engine::TimedRoutine waitToAlert();

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;

 private:
  bool countsKills() const;
  void playDeathClip(engine::GameObject* enemy);
  // The plant button as the bomb's state and the player's place call for.
  void showPlantButton();

  BombObjective bomb_;
};

}  // namespace kestrel
