#include "player/effects/effect_types.h"

#include "engine/core/reflection.h"

namespace kestrel {

void registerEffectTypes() {}

}  // namespace kestrel
