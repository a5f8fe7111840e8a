#pragma once
#include "app/options.h"

namespace kestrel {

// Plays until the frames run out, the window closes or the game quits.
// 0 on a normal end, 2 on bad data or flags (one line on stderr).
int runGame(const AppOptions& options);

}  // namespace kestrel
