/*
 * Finds the mission's published events; callers must handle null.
 */
#include "player/body/body_events.h"

#include "engine/core/runtime.h"

namespace kestrel {

BodyEvents* bodyEvents(engine::Runtime& runtime) { return runtime.published<BodyEvents>(); }

}  // namespace kestrel
