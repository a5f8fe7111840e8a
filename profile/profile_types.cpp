/*
 * Enters GameConfiguration in the engine's global type registry through its ensure call.
 */
#include "profile/profile_types.h"

#include "engine/core/reflection.h"
#include "profile/game_configuration.h"

namespace kestrel {

void registerProfileTypes() { engine::TypeRegistry::global().ensure<GameConfiguration>(); }

}  // namespace kestrel
