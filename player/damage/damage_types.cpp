#include "player/damage/damage_types.h"

#include "engine/core/reflection.h"

namespace kestrel {

void registerDamageTypes() {}

}  // namespace kestrel
