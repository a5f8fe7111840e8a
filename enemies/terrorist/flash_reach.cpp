#include "enemies/terrorist/flash_reach.h"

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
  return blinded;
}

}  // namespace kestrel
