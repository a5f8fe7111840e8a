#pragma once
// Everything a component's header needs: the object model, reflection and
// the runtime's clocks.
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
