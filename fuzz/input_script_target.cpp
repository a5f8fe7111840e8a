// Input scripts: any text through the parser, and a script that parses is
// played for a few seconds into the input state the game reads.

#include <string_view>

#include "engine/core/log.h"
#include "engine/input/input_state.h"
#include "engine/input/scripted_input.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::LogCapture quiet;
  engine::InputScriptParse parsed = engine::parseInputScript(
      std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.input");
  if (!parsed.script) return 0;
  engine::ScriptedInputSource source(std::move(*parsed.script));
  engine::InputState state;
  engine::InputClock clock{0, 0.0, 1.0f / 60.0f};
  engine::InputFrame frame;
  for (int i = 0; i < 300 && !source.finished(); ++i) {
    frame.clear();
    source.poll(clock, frame);
    state.beginFrame(frame, clock.deltaTime);
    ++clock.frame;
    clock.time += clock.deltaTime;
  }
  return 0;
}
