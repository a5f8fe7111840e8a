#include "mission/mission_types.h"

#include "engine/core/reflection.h"
#include "mission/boot_loader.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "mission/mission_relay.h"
#include "mission/mobile_input_controller.h"

namespace kestrel {

void registerMissionTypes() {
  auto& types = engine::TypeRegistry::global();
  types.ensure<BootLoader>();
  types.ensure<GameController>();
  types.ensure<LevelController>();
  types.ensure<MissionRelay>();
  types.ensure<MobileInputController>();
}

}  // namespace kestrel
