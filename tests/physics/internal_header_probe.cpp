// Compiled with the include paths of game code: the engine's internal headers must refuse it.
#include "engine/nav/internal/recast_convert.h"
#include "engine/physics/internal/world_impl.h"
