#include "enemies/terrorist/flash_reach.h"

#include "enemies/scripted/enemy_base.h"
#include "enemies/terrorist/terrorist_controller.h"
#include "engine/core/runtime.h"

namespace kestrel {

int blindTerroristsInSight(engine::Runtime& runtime, engine::Vector3 position, float radius) {
  int blinded = 0;
  for (TerroristController* t : runtime.findObjectsOfType<TerroristController>()) {
    if (t->dead || !t->seesFlash(position, radius)) continue;
    t->MakeEnemyFlash();
    ++blinded;
  }
  // Scripted enemies go by their distance from the bang alone.
  flashScriptedEnemies(runtime, position, radius);
  return blinded;
}

}  // namespace kestrel
