#include "player/body/body_types.h"

#include "engine/core/reflection.h"

namespace kestrel {

void registerPlayerBodyTypes() {}

}  // namespace kestrel
