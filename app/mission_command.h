#pragma once
// `--mission N`: the bot plays mission N (`--autoplay`), or a recording of a play replays it
// (`--input FILE`), to its end; either prints the result line and the final state hash, and
// can record the play (`--record`) and picture its last frame (`--screenshot`).

namespace engine {
class Runtime;
}

namespace kestrel {

struct AppOptions;

// 0 won, 1 lost (or the recording or picture could not be written), 2 when the mission could
// not be played; the reason on stderr.
int runMissionCommand(engine::Runtime& runtime, const AppOptions& options);

}  // namespace kestrel
