#include "mission/mission_types.h"

#include "engine/core/reflection.h"
#include "mission/game_configuration.h"

namespace kestrel {

void registerMissionTypes() { engine::TypeRegistry::global().ensure<GameConfiguration>(); }

}  // namespace kestrel
