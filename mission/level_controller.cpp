/*
 * Keeps one level's progress: it counts kills towards the win, moves the player from station to
 * station, releases a station's enemies and turns the bomb's state into the right plant button.
 * Kills come in through enemyKilled, which reports the win to gc. waitToCallNext picks the station
 * and waitToAlert, started by alertEnemies, releases its enemies; both work on currentPointIndex,
 * so the advance has to come before the alert. Bomb events change bomb_ first, and showPlantButton
 * then reads it.
 */
#include "mission/level_controller.h"

#include "engine/ui/minimap.h"

#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"
#include "mission/game_controller.h"
#include "player/body/input_control.h"
#include "profile/game_configuration.h"

namespace kestrel {

void LevelController::reflect(engine::TypeBuilder& t) {
  // The strings are the registered names and need not match the members: "isSaperatelyTriggered"
  // binds isSeparatelyTriggered, so respelling it changes the name that data must use. Progress
  // such as enemiesKilled and currentPointIndex is not registered.
  t.field("startRotationAngles", &LevelController::startRotationAngles)
      .field("allEnemiesActive", &LevelController::allEnemiesActive)
      .field("missionDetails", &LevelController::missionDetails)
      .field("activationTrigger", &LevelController::activationTrigger)
      .field("hintText", &LevelController::hintText)
      .field("plantedBomb", &LevelController::plantedBomb)
      .field("bombParticles", &LevelController::bombParticles)
      .field("isSaperatelyTriggered", &LevelController::isSeparatelyTriggered)
      .field("totalEnemiesCount", &LevelController::totalEnemiesCount)
      .field("levelEnemies", &LevelController::levelEnemies)
      .field("playerPoints", &LevelController::playerPoints)
      .field("playerIndexWise", &LevelController::playerIndexWise)
      .field("inputController", &LevelController::inputController)
      .field("playerStartingPosition", &LevelController::playerStartingPosition)
      .field("NoMap", &LevelController::NoMap)
      .field("GrenadesValue", &LevelController::GrenadesValue)
      .operation("EnemyKilled", &LevelController::enemyKilled)
      .operation("playerEnterInRange", &LevelController::playerEnterInRange)
      .operation("ChangePlayerPosition", &LevelController::changePlayerPosition)
      .operation("enablePlantBomb", &LevelController::enablePlantBomb)
      .operation("pickupBomb", &LevelController::pickupBomb)
      .operation("AlertEnemies", &LevelController::alertEnemies)
      .operation("WaitToCallNext", &LevelController::waitToCallNext);
}

LevelController* LevelController::current(engine::Runtime& runtime) {
  return runtime.published<LevelController>();
}

void LevelController::awake() {
  // Overwrites the stored grenade count with this level's allowance, so when several levels wake,
  // the last one leaves its value.
  GameConfiguration::setIntegerGameKeyValue("Grenades", GrenadesValue);
  runtime().publishFirst(*this);
}

bool LevelController::countsKills() const {
  if (!gameObject().activeInHierarchy()) return false;
  // A level with no controller counts its own kills, as there is no outcome to respect.
  if (!gc) return true;
  return gc->level.get() == this && !gc->missionOver();
}

void LevelController::enemyKilled(engine::GameObject* enemy) {
  if (!countsKills()) return;
  ++currentWaveEnemiesKilled;
  // The wave count starts over once it reaches the station's number: with currentPointPlayers at 3
  // it runs 1, 2, 0. The win below depends on enemiesKilled alone.
  if (currentWaveEnemiesKilled >= currentPointPlayers) currentWaveEnemiesKilled = 0;
  ++enemiesKilled;
  // The dead leave the map at once, whoever killed them.
  if (enemy)
    for (auto* icon : enemy->getComponentsInChildren<engine::MapIcon>(true)) icon->removeIcon();
  if (enemiesKilled >= totalEnemiesCount && gc) gc->setMissionCompleted();
  playDeathClip(enemy);
}

void LevelController::playDeathClip(engine::GameObject* enemy) {
  if (!gc || gc->deathClips.empty()) return;
  const engine::GameObject* body = gc->fpsPlayer.get();
  if (!body) return;
  const engine::Vector3 player = body->transform().position();
  // A kill reported without an enemy object counts as distance 0. The clip is shifted by a tenth
  // of the distance along world z, so a kill 30 units away plays 3 units from the player.
  const float distance =
      enemy ? engine::Vector3::distance(player, enemy->transform().position()) : 0.0f;
  const int pick = random().range(0, static_cast<int>(gc->deathClips.size()));
  // Farther kills sound farther away.
  runtime().system<engine::AudioSystem>().playClipAtPoint(
      gc->deathClips[static_cast<size_t>(pick)], {player.x, player.y, player.z + distance * 0.1f});
}

void LevelController::playerEnterInRange(engine::GameObject* /*player*/) {
  allEnemiesActive = true;
  if (activationTrigger) activationTrigger->setActive(false);
}

void LevelController::activateCertainEnemies(engine::GameObject*, int) {}

void LevelController::changePlayerPosition() {}

void LevelController::showPlantButton() {
  // Once planted the button stays away: a second plant would restart the countdown.
  if (!gc || bomb_.state() != BombState::Carried) return;
  if (bomb_.atSite())
    gc->enablePlantBomb();
  else
    gc->showBombBtn();
}

void LevelController::enablePlantBomb() {
  // The site is entered before the button is refreshed, because showPlantButton chooses between
  // the two buttons by atSite().
  bomb_.enterSite();
  showPlantButton();
}

void LevelController::leavePlantSite() {
  bomb_.leaveSite();
  showPlantButton();
}

void LevelController::pickupBomb() {
  if (bomb_.pickUp()) showPlantButton();
}

void LevelController::alertEnemies() {
  // Two releases at once on one station would each take the list's front and
  // drop enemies that never woke, leaving the level unwinnable.
  if (isRoutineRunning("waitToAlert")) return;
  startRoutine("waitToAlert", waitToAlert());
}

engine::TimedRoutine LevelController::waitToCallNext() {
  co_await engine::waitSeconds(2);
  // currentPointIndex starts at -1, so the first call moves to station 0. With three stations last
  // is 2, and a call made there changes nothing.
  const int last = static_cast<int>(playerPoints.size()) - 1;
  if (playerPoints.empty() || currentPointIndex >= last) co_return;
  ++currentPointIndex;
  const auto index = static_cast<size_t>(currentPointIndex);
  if (!inputController) inputController = runtime().findObjectOfType<InputControl>();
  if (inputController) inputController->moveToNextPos(playerPoints[index]);
  // A station beyond the end of playerIndexWise keeps the previous station's count.
  if (index < playerIndexWise.size()) currentPointPlayers = playerIndexWise[index];
}

engine::TimedRoutine LevelController::waitToAlert() {
  co_await engine::waitSeconds(1);
  if (levelEnemies.empty()) co_return;
  // No station reached yet, or one the counts do not cover: nobody to release.
  if (currentPointIndex < 0 || static_cast<size_t>(currentPointIndex) >= playerIndexWise.size())
    co_return;
  // Taken once before the loop's waits, so an advance to the next station during a release cannot
  // charge these enemies to the wrong count.
  const auto station = static_cast<size_t>(currentPointIndex);
  // The count is used up in place, so another alert at a drained station releases nobody. A
  // station of 3 wakes its enemies 1, 2.5 and 4 seconds after the alert.
  while (playerIndexWise[station] > 0 && !levelEnemies.empty()) {
    // A null entry wakes nobody but still uses up one of the station's count.
    if (engine::GameObject* enemy = levelEnemies.front().get()) enemy->setActive(true);
    co_await engine::waitSeconds(1);
    levelEnemies.erase(levelEnemies.begin());
    --playerIndexWise[station];
    co_await engine::waitSeconds(0.5f);
  }
}

}  // namespace kestrel
