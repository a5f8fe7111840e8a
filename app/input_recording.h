#pragma once
// `--record FILE`: the play's input, frame by frame, as an input script that `--input`
// plays back. Its first lines say the command line that replays it (the seed above all).

#include <cstdint>
#include <string>

namespace engine {
class InputScriptRecorder;
}

namespace kestrel {

struct AppOptions;

// The file's text: a comment with the replay's command line, then the recorded frames.
std::string recordingText(const AppOptions& options, int64_t framesPlayed,
                          const engine::InputScriptRecorder& recorder);

// Writes `text` to `path` whole or not at all (a file beside it, then renamed over it).
// Returns what went wrong, empty on success.
std::string writeRecording(const std::string& path, const std::string& text);

}  // namespace kestrel
