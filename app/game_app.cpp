#include "app/game_app.h"

#include "app/demo_camera.h"
#include "app/display_control.h"
#include "app/game_window.h"
#include "app/input_recording.h"
#include "app/output_checks.h"
#include "app/state_trace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include "app/game_types.h"
#include "app/mission_command.h"
#include "engine/core/data_path.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/nav/nav_system.h"
#include "engine/render/render_quality.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "profile/game_configuration.h"
#include "profile/globals.h"
#include "profile/profile.h"

namespace kestrel {

namespace {
constexpr float kHeadlessFrameTime = 1.0f / 60.0f;  // s

int fail(const std::string& message, int code = 2) {
  std::fprintf(stderr, "kestrel: %s\n", engine::escapeForTerminal(message).c_str());
  return code;
}

bool sameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

// Nothing the run writes may go over the profile, the script it plays or another of its
// outputs, under any name.
std::string outputClash(const std::string& path, const AppOptions& options) {
  if (const std::string problem = outputFileProblem(path); !problem.empty()) return problem;
  if (sameFile(path, options.input)) return "it is the --input file";
  const std::string profile =
      engine::resolveProfilePath(options.profile, engine::ProfileEnvironment::fromProcess())
          .string();
  if (sameFile(path, profile)) return "it is the profile file";
  const std::pair<const std::string*, const char*> outputs[] = {
      {&options.record, "--record"},
      {&options.screenshot, "--screenshot"},
      {&options.traceState, "--trace-state"}};
  for (const auto& [other, flag] : outputs)
    if (other != &path && sameFile(path, *other)) return std::string("it is the ") + flag + " file";
  return {};
}

std::string sceneList(const engine::SceneManager& scenes) {
  std::string out;
  for (int i = 0; i < scenes.sceneCount(); ++i) out += (i ? ", " : "") + scenes.nameAt(i);
  return out;
}

}  // namespace

// Everything that can refuse the run comes before the profile is opened, so
// a run that never starts leaves no profile behind.
int runGame(const AppOptions& options) {
  if (!options.screenshot.empty())
    if (const std::string problem = outputFileProblem(options.screenshot); !problem.empty())
      return fail("--screenshot " + options.screenshot + ": " + problem);
  if (!options.profile.empty())
    if (const std::string problem = profileFileProblem(options.profile); !problem.empty())
      return fail("--profile " + options.profile + ": " + problem);
  if (!options.record.empty())
    if (const std::string problem = outputClash(options.record, options); !problem.empty())
      return fail("--record " + options.record + ": " + problem);
  if (!options.traceState.empty())
    if (const std::string problem = outputClash(options.traceState, options); !problem.empty())
      return fail("--trace-state " + options.traceState + ": " + problem);

  registerGameTypes();
  registerAppTypes();
  engine::RuntimeConfig config;
  config.seed = options.seed;
  config.headless = options.headless;
  engine::Runtime runtime(config);

  // Headless, screenshot and mission runs have frames of a fixed length, so the same
  // inputs give the same game (and the same picture); play runs on the clock.
  const bool fixedFrames = options.headless || !options.screenshot.empty() || options.mission != 0;
  const bool windowed = !options.headless || !options.screenshot.empty();
  if (windowed) {
    const GameWindowRun run{.liveInput = options.input.empty(), .fixedFrames = fixedFrames};
    if (std::string err = openGameWindow(runtime, run); !err.empty()) return fail(err);
  }
  if (!options.traceState.empty())
    if (std::string err = runtime.system<StateTrace>().open(options.traceState); !err.empty())
      return fail("--trace-state " + options.traceState + ": " + err);
  // A mission's replay is played by the mission command, with the bot looking on.
  if (!options.input.empty() && options.mission == 0) {
    if (std::string err = runtime.system<engine::InputSystem>().playScript(options.input);
        !err.empty())
      return fail(err);
  }

  engine::SceneManager& scenes = runtime.system<engine::SceneManager>();
  if (!scenes.loadBuildList(engine::dataPath("build.json")))
    return fail("the build list could not be read");
  int start = 0;
  if (!options.scene.empty()) {
    start = scenes.indexOf(options.scene);
    if (start < 0)
      return fail("no scene named '" + options.scene + "' (scenes: " + sceneList(scenes) + ")");
  }
  const std::filesystem::path profilePath =
      engine::resolveProfilePath(options.profile, engine::ProfileEnvironment::fromProcess());
  Profile::use(engine::SettingsStore::openFile(profilePath));
  // Levels load their baked navigation meshes from beside the profile.
  runtime.system<engine::NavSystem>().setCacheFolder(profilePath.parent_path() / "navmesh-cache");
  // First-launch defaults, whichever scene is asked for (the boot scene is not
  // the only way in).
  GameConfiguration::checkForDefaultValues();
  // The mission number the menu would set for the stored mission, so that a scene opened
  // directly (--scene Gameplay) plays by its mission's rules too.
  Globals::currentLevelNumber =
      std::max(0, GameConfiguration::getIntegerGameKeyValue(GameConfiguration::gameSelectedLevel)) +
      1;
  runtime.system<engine::RenderSystem>().setFeatures(engine::renderFeaturesFrom(Profile::store()));
  if (options.mission != 0) return runMissionCommand(runtime, options);
  if (std::string err = scenes.loadSceneNow(start); !err.empty()) return fail(err);

  const int64_t frames =
      options.frames.value_or(options.headless ? AppOptions::kDefaultHeadlessFrames : -1);
  engine::InputScriptRecorder recorder;
  auto& input = runtime.system<engine::InputSystem>();
  if (!options.record.empty()) input.setRecorder(&recorder);
  // A live window is paced and follows the display settings; fixed frames run flat out.
  std::optional<DisplayControl> display;
  if (engine::Window* window = runtime.system<engine::RenderSystem>().window();
      window && !fixedFrames)
    display.emplace(*window);
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  // Set by the renderer; stays "not taken" when the run ends before the last frame.
  std::string screenshotError = "the run ended before the last frame was drawn";
  int64_t played = 0;
  for (; (frames < 0 || played < frames) && !runtime.quitRequested(); ++played) {
    float dt = kHeadlessFrameTime;
    const Clock::time_point frameStart = Clock::now();
    if (!fixedFrames) {
      dt = std::chrono::duration<float>(frameStart - last).count();
      last = frameStart;
    }
    if (!options.screenshot.empty() && frames >= 0 && played == frames - 1) {
      runtime.system<engine::RenderSystem>().requestScreenshot(
          options.screenshot,
          [&screenshotError](const std::string& err) { screenshotError = err.empty() ? "" : err; });
    }
    runtime.step(dt);
    if (display) {
      const double busy = std::chrono::duration<double>(Clock::now() - frameStart).count();
      const double rest = display->afterFrame(Profile::store(), busy);
      if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
    }
  }
  input.setRecorder(nullptr);
  runtime.quit();
  if (!options.record.empty())
    if (const std::string err =
            writeRecording(options.record, recordingText(options, played, recorder));
        !err.empty())
      return fail("--record " + options.record + ": " + err, 1);
  if (!options.screenshot.empty() && !screenshotError.empty())
    return fail("screenshot not saved: " + screenshotError, 1);
  if (options.headless)
    std::printf("kestrel: %lld frames in scene '%s'\n",
                static_cast<long long>(runtime.time().frameCount()),
                engine::escapeForTerminal(runtime.activeScene().name()).c_str());
  return 0;
}

}  // namespace kestrel
