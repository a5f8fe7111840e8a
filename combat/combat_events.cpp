/*
 * Fetches the combat listener published on the runtime, null when there is none.
 */
#include "combat/combat_events.h"

#include "engine/core/runtime.h"

namespace kestrel {

CombatEvents* combatEvents(engine::Runtime& runtime) { return runtime.published<CombatEvents>(); }

}  // namespace kestrel
