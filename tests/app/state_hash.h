#pragma once
// The game's own state hash (the one replays are checked against), for tests that compare
// two runs.

#include "autoplay/state_hash.h"

namespace kestrel::testing {

using kestrel::StateHash;
using kestrel::stateHashOf;

}  // namespace kestrel::testing
