// The mission controller's part in the hostage and bomb objectives: each
// operation ends the mission at most once, through the one outcome claim.
#include "combat/hit_dispatch.h"
#include "engine/audio/audio_source.h"
#include "engine/core/runtime.h"
#include "hud/ui_controller.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "mission/mobile_input_controller.h"
#include "mission/objectives/hostage_level_controller.h"
#include "player/body/fps_player.h"

namespace kestrel {

namespace {

void setActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->setActive(active);
}

}  // namespace

void GameController::reflectObjectives(engine::TypeBuilder& t) {
  t.operation("hitPipe", &GameController::hitPipe)
      .operation("setHostageLevelCompleted", &GameController::setHostageLevelCompleted)
      .operation("hostagesBurnt", &GameController::hostagesBurnt)
      .operation("showHintMenu", &GameController::showHintMenu)
      .operation("takePlayerInput", &GameController::takePlayerInput)
      .operation("showBombBtn", &GameController::showBombBtn)
      .operation("enablePlantBomb", &GameController::enablePlantBomb)
      .operation("plantBombOnClick", &GameController::plantBombOnClick)
      .operation("ChangePlayerPosition", &GameController::changePlayerPosition)
      .operation("detotanteBomb", &GameController::detotanteBomb)
      .operation("clearBombLevel", &GameController::clearBombLevel);
}

// ---------------------------------------------------------------- hostage level

bool GameController::hitPipe() {
  // Burnt hostages stay burnt: water after the loss would also win.
  if (missionOver() || !level) return false;
  auto* hostages = level->getComponent<HostageLevelController>();
  if (!hostages || !hostages->breakThePipe()) return false;
  if (ui) setActive(ui->timerObj, false);
  return true;
}

void GameController::setHostageLevelCompleted() {
  if (!claimOutcome(Outcome::HostageComplete)) return;
  if (ui) setActive(ui->timerObj, false);
  freezeGame();
  if (ui) ui->showHostageLevelComplete();
}

void GameController::hostagesBurnt() { setGameOver(); }

void GameController::showHintMenu() {
  if (!missionOver() && ui) ui->showHintAndTimer();
}

void GameController::takePlayerInput() {
  if (input) {
    input->walkBtnUnPressed();
    input->runBtnUnPressed();
  }
  if (ui) setActive(ui->hudParent, false);
}

// ---------------------------------------------------------------- bomb level

void GameController::showBombBtn() {
  if (ui) ui->showBombBtn();
}

void GameController::enablePlantBomb() {
  if (!ui) return;
  // Picked up inside the site, the button was never shown.
  ui->showBombBtn();
  ui->enableBombBtn();
}

void GameController::plantBombOnClick() {
  if (missionOver() || !level || !level->bomb().plant()) return;
  playClick();
  if (ui) {
    setActive(ui->hpParent, false);
    ui->hideBombBtn();
  }
  setActive(level->plantedBomb, true);
  if (ui) ui->showBombTimer();
  callLater("ChangePlayerPosition", kAfterPlantDelay);
}

void GameController::changePlayerPosition() {
  if (level) level->changePlayerPosition();
}

void GameController::detotanteBomb() {
  if (ui) setActive(ui->timerObj, false);
  // A mission already decided (every enemy down, or the player dead) takes no blast.
  if (missionOver() || !level || !level->bomb().explode()) return;
  const engine::GameObject* bomb = level->plantedBomb.get();
  engine::GameObject* body = fpsPlayer.get();
  const float distance = bomb && body ? engine::Vector3::distance(body->transform().position(),
                                                                  bomb->transform().position())
                                      : kSafeBlastDistance;
  setActive(level->bombParticles, true);
  if (auto* sound = level->getComponent<engine::AudioSource>()) sound->play();
  if (distance >= kSafeBlastDistance) {
    // Claimed before the blast's kills, so they cannot end the mission a second way.
    claimOutcome(Outcome::BombCleared);
    if (body) applyBombBlast(runtime(), *body, kBlastEnemyDamage);
    callLater("clearBombLevel", kClearBombLevelDelay);
    return;
  }
  if (_fpsPlayer)
    _fpsPlayer->applyDamage(kBlastPlayerDamage);
  else
    setGameOver();
}

void GameController::clearBombLevel() {
  if (outcome() != Outcome::BombCleared) return;
  freezeGame();
  if (ui) ui->showBombLevelCleared();
}

}  // namespace kestrel
