#include "app/mission_command.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/input_recording.h"
#include "app/options.h"
#include "autoplay/autoplay_run.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/render/render_system.h"

namespace kestrel {

namespace {

int refuse(const std::string& what, int code) {
  std::fprintf(stderr, "kestrel: %s\n", engine::escapeForTerminal(what).c_str());
  return code;
}

}  // namespace

int runMissionCommand(engine::Runtime& runtime, const AppOptions& options) {
  float limit = 0;
  if (std::string error = missionTimeLimit(options.mission, limit); !error.empty())
    return refuse(error, 2);
  engine::InputScriptRecorder recorder;
  auto& input = runtime.system<engine::InputSystem>();
  if (!options.record.empty()) input.setRecorder(&recorder);
  std::unique_ptr<engine::InputSource> replay;
  if (!options.input.empty()) {
    engine::InputScriptParse parsed = engine::loadInputScript(options.input);
    if (!parsed.script) return refuse(parsed.error, 2);
    replay = std::make_unique<engine::ScriptedInputSource>(std::move(*parsed.script));
  }
  // --frames cuts the mission short (a picture of its middle, a part of a recording).
  long long framesLeft = options.frames.value_or(-1);
  const FrameWatch stopAtFrames = [&framesLeft] { return framesLeft >= 0 && --framesLeft <= 0; };
  const AutoplayResult result =
      playMission(runtime, options.mission, limit, std::move(replay), stopAtFrames);
  input.setRecorder(nullptr);
  if (!result.error.empty()) return refuse(result.error, 2);
  std::printf("%s\n", describeResult(options.mission, result).c_str());
  std::printf("state hash 0x%016llx after %lld frames\n",
              static_cast<unsigned long long>(result.stateHash), result.frames);

  // A run stopped where it was asked to is neither won nor lost.
  int code = result.won || result.watchEnded ? 0 : 1;
  if (!options.record.empty()) {
    if (std::string err =
            writeRecording(options.record, recordingText(options, result.frames, recorder));
        !err.empty())
      code = refuse("--record " + options.record + ": " + err, 1);
  }
  if (!options.screenshot.empty()) {
    // The picture is one frame past the end: the hash above is the game as the mission ended.
    std::string shotError = "no window to draw in";
    runtime.system<engine::RenderSystem>().requestScreenshot(
        options.screenshot, [&shotError](const std::string& err) { shotError = err; });
    runtime.step(1.0f / 60.0f);
    if (!shotError.empty()) code = refuse("screenshot not saved: " + shotError, 1);
  }
  return code;
}

}  // namespace kestrel
