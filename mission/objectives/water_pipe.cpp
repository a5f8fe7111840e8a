#include "mission/objectives/water_pipe.h"

#include "mission/game_controller.h"

namespace kestrel {

void WaterPipe::reflect(engine::TypeBuilder&) {}

bool WaterPipe::receiveHit(const DamageHit& hit, engine::GameObject&) {
  // Enemies' stray shots and blasts leave the pipes to the player.
  if (!hit.isPlayer || !isActiveAndEnabled()) return false;
  GameController* gc = GameController::current(runtime());
  return gc && gc->hitPipe();
}

}  // namespace kestrel
