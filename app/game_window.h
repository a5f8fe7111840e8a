#pragma once
// The window of a run that has one, with its speakers and, unless a script or the bot
// plays, the live devices.

#include <string>

#include "engine/core/runtime.h"

namespace kestrel {

struct GameWindowRun {
  bool liveInput = true;  // the window's events feed the game's input
  // Frames of a fixed length (replays, screenshots, the bot): the sound is mixed on those
  // frames, so the audio clock the automatic weapons fire by follows the game and not the
  // wall clock a sound device's thread keeps.
  bool fixedFrames = false;
};

// Returns what went wrong, empty on success.
std::string openGameWindow(engine::Runtime& runtime, const GameWindowRun& run);

}  // namespace kestrel
