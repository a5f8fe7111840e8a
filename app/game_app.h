#pragma once
#include "app/options.h"

namespace kestrel {

// Plays until the frames run out, the window closes or the game quits.
// 0 on a normal end, 2 on bad data or flags, 1 when the screenshot could not
// be written (one line on stderr each).
int runGame(const AppOptions& options);

}  // namespace kestrel
