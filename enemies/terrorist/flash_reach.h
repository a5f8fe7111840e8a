#pragma once
// A flash-bang that went off blinds every living terrorist within its radius
// that has a clear line of sight to it. The mission's relay calls this when
// combat reports the bang.

#include "engine/core/math.h"

namespace engine {
class Runtime;
}

namespace kestrel {

// How many were blinded.
int blindTerroristsInSight(engine::Runtime& runtime, engine::Vector3 position, float radius);

}  // namespace kestrel
