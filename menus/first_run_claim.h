#pragma once
// Several rating prompts may open with one menu, each counting the first run
// on the shared "isPlayedOnce" flag. The first to find a fresh profile sets the
// flag and claims the first run for its scene, so the others stay quiet there
// instead of reading the flag it just set and prompting on the very first run.
#include "engine/core/component.h"

namespace kestrel {

// Sets "isPlayedOnce" on a fresh profile; true when this call (or another
// prompt of `caller`'s scene) counted the first run, so no prompt should show.
bool countFirstRun(engine::Component& caller);

}  // namespace kestrel
