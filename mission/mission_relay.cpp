/*
 * Publishes itself as the runtime's receiver of combat and body events when it wakes and withdraws
 * from both when destroyed. Mission events look up the controller or level as they arrive, so no
 * reference is held here, and an event that finds no receiver is dropped.
 */
#include "mission/mission_relay.h"

#include "enemies/terrorist/flash_reach.h"
#include "engine/core/runtime.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "player/body/fps_player.h"

namespace kestrel {

void MissionRelay::awake() {
  runtime().publish<CombatEvents>(*this, *this);
  runtime().publish<BodyEvents>(*this, *this);
}

void MissionRelay::onDestroy() {
  runtime().withdraw<CombatEvents>(*this);
  runtime().withdraw<BodyEvents>(*this);
}

void MissionRelay::headShot() {
  if (GameController* gc = GameController::current(runtime())) gc->addHeadShot();
}

void MissionRelay::characterKilled(engine::GameObject& character) {
  // The controller's own level comes first; the published one is the fallback that lets kills
  // count in a scene without a controller.
  LevelController* level = nullptr;
  if (GameController* gc = GameController::current(runtime())) level = gc->level.get();
  if (!level) level = LevelController::current(runtime());
  if (level) level->enemyKilled(&character);
}

bool MissionRelay::playerHurt(engine::GameObject& body, float damage) {
  FPSPlayer* vitals = body.getComponentInParent<FPSPlayer>();
  // False tells the caller that neither the body nor its parents carry vitals, so no damage was
  // dealt.
  if (!vitals) return false;
  vitals->applyDamage(damage, nullptr, false);
  return true;
}

void MissionRelay::bulletTime(engine::GameObject* player, float seconds) {
  FPSPlayer* vitals = player ? player->getComponentInChildren<FPSPlayer>() : nullptr;
  if (!vitals) vitals = runtime().findObjectOfType<FPSPlayer>();
  // The routine is started on the vitals, not on this relay, and only while they are active and
  // enabled.
  if (vitals && vitals->isActiveAndEnabled())
    vitals->startRoutine("ActivateBulletTime", vitals->activateBulletTime(seconds));
}

void MissionRelay::flashBang(engine::Vector3 position, float radius) {
  blindTerroristsInSight(runtime(), position, radius);
}

void MissionRelay::playerDied() {
  if (GameController* gc = GameController::current(runtime())) gc->setGameOver();
}

void MissionRelay::playerArrived() {
  if (LevelController* level = LevelController::current(runtime())) level->alertEnemies();
}

}  // namespace kestrel
