#pragma once
// How the pad shakes for the player's own gun and for a blast near the player.
// The shakes go out through controls::requestRumble, so the player's switch
// turns them off with the rest.

#include "engine/input/input_state.h"

namespace kestrel {

// Metres within which a blast shakes the pad; the shake grows toward the blast.
inline constexpr float kBlastRumbleRange = 15.0f;

// A light, short pulse; a weapon that kicks harder pulses harder.
engine::Rumble shotRumble(float kickUp);
// A strong shake for a blast `distance` metres away; all zero beyond kBlastRumbleRange.
engine::Rumble blastRumble(float distance);

}  // namespace kestrel
