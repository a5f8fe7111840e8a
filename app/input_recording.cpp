/*
 * Builds the text of a replay script and puts it on disk. recordingText sets a comment header made
 * from the options before the frames the recorder holds; writeRecording knows nothing of that
 * format and only swaps finished text into place. runMissionCommand joins the two after the play
 * has ended, when the frame count is known.
 */
#include "app/input_recording.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/options.h"
#include "engine/input/scripted_input.h"

namespace kestrel {

namespace {
// A name on a comment line stays on that line: nothing in it can become an instruction.
std::string oneLine(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    // Without the cast, a signed char would make every UTF-8 byte from 0x80 up negative, so below
    // 0x20, and turn it into '?'.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return out;
}
}  // namespace

std::string recordingText(const AppOptions& options, int64_t framesPlayed,
                          const engine::InputScriptRecorder& recorder) {
  std::string header = "# replay: kestrel --headless --seed " + std::to_string(options.seed);
  if (!options.scene.empty()) header += " --scene '" + oneLine(options.scene) + "'";
  // A mission's replay runs until the mission ends, as its play did.
  if (options.mission != 0)
    header += " --mission " + std::to_string(options.mission);
  else
    header += " --frames " + std::to_string(framesPlayed);
  header += " --input FILE\n";
  header +=
      "# frames are replayed one for one; the same state needs the same frame times, as "
      "headless and screenshot runs have\n";
  return header + recorder.text();
}

std::string writeRecording(const std::string& path, const std::string& text) {
  const std::filesystem::path target(path);
  std::filesystem::path part = target;
  // The part file shares the target's folder, so the rename stays within one file system.
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot write " + part.string();
    out << text;
    // A full disk may show only once the buffer is written out, so the stream is tested again
    // after this and before the rename.
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      std::filesystem::remove(part, ignored);
      return "cannot write " + part.string() + " (is the disk full?)";
    }
  }
  std::error_code ec;
  std::filesystem::rename(part, target, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    return "cannot replace " + path + ": " + ec.message();
  }
  return {};
}

}  // namespace kestrel
