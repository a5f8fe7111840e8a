#pragma once
// The kestrel program's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

struct AppOptions {
  bool headless = false;
  bool help = false;
  std::string scene;              // empty: the boot scene
  std::optional<int64_t> frames;  // headless default: kDefaultHeadlessFrames
  uint64_t seed = 1;
  std::string screenshot;  // PNG path, taken after the frames
  std::string profile;     // profile database path
  std::string input;       // scripted input file
  std::string record;      // input script written with the play's input
  std::string traceState;  // per-frame clocks and state, to find where two runs part
  bool autoplay = false;   // the bot plays `mission`
  int mission = 0;         // 1-based; 0 when not given

  static constexpr int64_t kDefaultHeadlessFrames = 600;
};

struct ParseResult {
  AppOptions options;
  std::string error;  // one line, empty when the command line is good
};

ParseResult parseOptions(const std::vector<std::string>& args);
std::string usageText();

}  // namespace kestrel
