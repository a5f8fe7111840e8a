#include "mission/mission_types.h"

#include "engine/core/reflection.h"
#include "mission/boot_loader.h"
#include "mission/game_configuration.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "mission/moble_input_controller.h"

namespace kestrel {

void registerMissionTypes() {
  auto& types = engine::TypeRegistry::global();
  types.ensure<BootLoader>();
  types.ensure<GameConfiguration>();
  types.ensure<GameController>();
  types.ensure<LevelController>();
  types.ensure<MobleInputController>();
}

}  // namespace kestrel
