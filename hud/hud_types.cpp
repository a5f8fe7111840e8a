#include "hud/hud_types.h"

#include "engine/core/reflection.h"

namespace kestrel {

void registerHudTypes() {}

}  // namespace kestrel
