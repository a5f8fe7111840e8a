#include "app/game_app.h"

#include "app/demo_camera.h"
#include "app/display_control.h"
#include "app/input_recording.h"
#include "app/output_checks.h"
#include "app/stderr_capture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/game_types.h"
#include "app/mission_command.h"
#include "engine/audio/audio_system.h"
#include "engine/core/data_path.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/input/sdl_input.h"
#include "engine/nav/nav_system.h"
#include "engine/platform/ads_overlay_view.h"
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

// The sound library writes its own complaints to the terminal while it looks
// for a device; once the game has fallen back to the dummy driver (and said
// so in one line) they are noise.
void openAudio(engine::Runtime& runtime) {
  StderrCapture libraryOutput;
  bool fellBack = false;
  std::vector<std::string> lines;
  {
    engine::LogCapture ours;
    runtime.system<engine::AudioSystem>();
    fellBack = ours.contains("using the dummy driver");
    lines = ours.lines();
  }
  const std::string noise = libraryOutput.release();
  if (!fellBack) std::fputs(noise.c_str(), stderr);
  for (const std::string& line : lines) engine::logLine(engine::LogLevel::Info, line);
}

// Two names for one file: the recording must never be written over the profile or the
// script it plays.
bool sameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

std::string recordProblem(const AppOptions& options) {
  if (options.record.empty()) return {};
  if (const std::string problem = outputFileProblem(options.record); !problem.empty())
    return problem;
  if (sameFile(options.record, options.input)) return "it is the --input file";
  const std::string profile =
      engine::resolveProfilePath(options.profile, engine::ProfileEnvironment::fromProcess())
          .string();
  if (sameFile(options.record, profile)) return "it is the profile file";
  if (sameFile(options.record, options.screenshot)) return "it is the --screenshot file";
  return {};
}

std::string sceneList(const engine::SceneManager& scenes) {
  std::string out;
  for (int i = 0; i < scenes.sceneCount(); ++i) out += (i ? ", " : "") + scenes.nameAt(i);
  return out;
}

// The window, the speakers and, unless a script plays the input, the live devices.
std::string openWindow(engine::Runtime& runtime, bool liveInput) {
  auto& render = runtime.system<engine::RenderSystem>();
  std::string error;
  if (!render.openWindow(engine::WindowSettings{}, error)) return error;
  // A windowed runtime's audio system opens the sound device (or the dummy one).
  openAudio(runtime);
  // Full-screen ads show over the game, with their countdown and close button.
  engine::AdsOverlayView::create(runtime);
  if (!liveInput) return {};
  auto& inputs = runtime.system<engine::InputSystem>();
  // The window's events feed whichever live source is in place: a bot or a script may
  // take the live source's place later, and the window must not feed the one it replaced.
  auto live = [&inputs] { return dynamic_cast<engine::SdlInputSource*>(inputs.source()); };
  auto sizes = [&render](engine::SdlInputSource& source) {
    const engine::WindowSize logical = render.window()->size(),
                             drawn = render.window()->drawableSize();
    source.setScreenSize({static_cast<float>(logical.width), static_cast<float>(logical.height)},
                         {static_cast<float>(drawn.width), static_cast<float>(drawn.height)});
  };
  auto input = std::make_unique<engine::SdlInputSource>();
  sizes(*input);
  render.window()->setEventListener([live, sizes](const void* event) {
    if (engine::SdlInputSource* source = live()) {
      sizes(*source);
      source->handleEvent(event);
    }
  });
  inputs.setSource(std::move(input));
  return {};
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
  if (const std::string problem = recordProblem(options); !problem.empty())
    return fail("--record " + options.record + ": " + problem);

  registerGameTypes();
  registerAppTypes();
  engine::RuntimeConfig config;
  config.seed = options.seed;
  config.headless = options.headless;
  engine::Runtime runtime(config);

  const bool windowed = !options.headless || !options.screenshot.empty();
  if (windowed) {
    if (std::string err = openWindow(runtime, options.input.empty()); !err.empty())
      return fail(err);
  }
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

  // Headless and screenshot runs have frames of a fixed length, so the same
  // inputs give the same game (and the same picture); play runs on the clock.
  const int64_t frames =
      options.frames.value_or(options.headless ? AppOptions::kDefaultHeadlessFrames : -1);
  const bool fixedFrames = options.headless || !options.screenshot.empty();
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
