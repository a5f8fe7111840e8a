/*
 * Puts the boot loader, the mission and level controllers, the event relay, mobile input and the
 * objective components into the global type registry. registerMissionTypes names each type by
 * hand, so a component added to this folder is left out until it gets its own line here.
 */
#include "mission/mission_types.h"

#include "engine/core/reflection.h"
#include "mission/boot_loader.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "mission/mission_relay.h"
#include "mission/mobile_input_controller.h"
#include "mission/objectives/blast_burst.h"
#include "mission/objectives/bomb_collision_controller.h"
#include "mission/objectives/hostage_level_controller.h"
#include "mission/objectives/player_trigger_controller.h"
#include "mission/objectives/water_pipe.h"

namespace kestrel {

void registerMissionTypes() {
  auto& types = engine::TypeRegistry::global();
  types.ensure<BootLoader>();
  types.ensure<GameController>();
  types.ensure<LevelController>();
  types.ensure<MissionRelay>();
  types.ensure<MobileInputController>();
  types.ensure<BlastBurst>();
  types.ensure<BombCollisionController>();
  types.ensure<HostageLevelController>();
  types.ensure<PlayerTriggerController>();
  types.ensure<WaterPipe>();
}

}  // namespace kestrel
