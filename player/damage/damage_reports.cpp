/*
 * Finds each report's receiver at the moment of the call and keeps no link to it, so controllers
 * and vitals may come and go between reports.
 */
#include "player/damage/damage_reports.h"

#include "engine/core/runtime.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "player/body/fps_player.h"

namespace kestrel {

void reportHeadShot() {
  if (GameController* gc = GameController::instance.get()) gc->AddHeadShot();
}

void reportKill(engine::GameObject& character) {
  LevelController* level = nullptr;
  if (GameController* gc = GameController::instance.get()) level = gc->level.get();
  // The game controller's own level comes first; the global instance serves when there is no
  // controller or it has no level.
  if (!level) level = LevelController::instance.get();
  if (level) level->EnemyKilled(&character);
}

void startBulletTime(engine::Runtime& runtime, engine::GameObject* player, float seconds) {
  FPSPlayer* vitals = player ? player->getComponentInChildren<FPSPlayer>() : nullptr;
  if (!vitals) vitals = runtime.findObjectOfType<FPSPlayer>();
  // Disabled vitals drop the request, and no other vitals are searched for in their place.
  if (vitals && vitals->isActiveAndEnabled())
    vitals->startRoutine("ActivateBulletTime", vitals->ActivateBulletTime(seconds));
}

bool hurtPlayer(engine::GameObject& body, float damage) {
  FPSPlayer* vitals = body.getComponentInParent<FPSPlayer>();
  if (!vitals) return false;
  vitals->ApplyDamage(damage, nullptr, false);
  return true;
}

}  // namespace kestrel
