#include "mission/game_types.h"

#include "engine/core/reflection.h"
#include "mission/game_configuration.h"

namespace kestrel {

void registerGameTypes() {
  auto& r = engine::TypeRegistry::global();
  r.ensure<GameConfiguration>();
}

}  // namespace kestrel
