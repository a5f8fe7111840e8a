#include "app/game_app.h"

#include "app/demo_camera.h"

#include <chrono>
#include <cstdio>

#include "app/game_types.h"
#include "engine/audio/audio_system.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/input/sdl_input.h"
#include "engine/platform/ads_overlay_view.h"
#include "engine/render/render_quality.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {

namespace {
constexpr float kHeadlessFrameTime = 1.0f / 60.0f;  // s

int fail(const std::string& message) {
  std::fprintf(stderr, "kestrel: %s\n", message.c_str());
  return 2;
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
  runtime.system<engine::AudioSystem>();
  // Full-screen ads show over the game, with their countdown and close button.
  engine::AdsOverlayView::create(runtime);
  if (!liveInput) return {};
  auto input = std::make_unique<engine::SdlInputSource>();
  engine::SdlInputSource* live = input.get();
  auto sizes = [&render, live] {
    const engine::WindowSize logical = render.window()->size(),
                             drawn = render.window()->drawableSize();
    live->setScreenSize({static_cast<float>(logical.width), static_cast<float>(logical.height)},
                        {static_cast<float>(drawn.width), static_cast<float>(drawn.height)});
  };
  sizes();
  render.window()->setEventListener([live, sizes](const void* event) {
    sizes();
    live->handleEvent(event);
  });
  // The window outlives the source it feeds: the listener goes with the window.
  runtime.system<engine::InputSystem>().setSource(std::move(input));
  return {};
}
}  // namespace

int runGame(const AppOptions& options) {
  registerGameTypes();
  registerAppTypes();
  engine::RuntimeConfig config;
  config.seed = options.seed;
  config.headless = options.headless;
  engine::Runtime runtime(config);

  Profile::use(engine::SettingsStore::openFile(
      engine::resolveProfilePath(options.profile, engine::ProfileEnvironment::fromProcess())));
  // First-launch defaults, whichever scene is asked for (the boot scene is not
  // the only way in).
  GameConfiguration::checkForDefaultValues();

  const bool windowed = !options.headless || !options.screenshot.empty();
  if (windowed) {
    if (std::string err = openWindow(runtime, options.input.empty()); !err.empty())
      return fail(err);
  }
  runtime.system<engine::RenderSystem>().setFeatures(engine::renderFeaturesFrom(Profile::store()));
  if (!options.input.empty()) {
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
  if (std::string err = scenes.loadSceneNow(start); !err.empty()) return fail(err);

  // Headless and screenshot runs have frames of a fixed length, so the same
  // inputs give the same game (and the same picture); play runs on the clock.
  const int64_t frames =
      options.frames.value_or(options.headless ? AppOptions::kDefaultHeadlessFrames : -1);
  const bool fixedFrames = options.headless || !options.screenshot.empty();
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  for (int64_t i = 0; (frames < 0 || i < frames) && !runtime.quitRequested(); ++i) {
    float dt = kHeadlessFrameTime;
    if (!fixedFrames) {
      const Clock::time_point now = Clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
    }
    if (!options.screenshot.empty() && frames >= 0 && i == frames - 1) {
      runtime.system<engine::RenderSystem>().requestScreenshot(
          options.screenshot, [](const std::string& err) {
            if (!err.empty())
              std::fprintf(stderr, "kestrel: screenshot not saved: %s\n", err.c_str());
          });
    }
    runtime.step(dt);
  }
  runtime.quit();
  if (options.headless)
    std::printf("kestrel: %lld frames in scene '%s'\n",
                static_cast<long long>(runtime.time().frameCount()),
                runtime.activeScene().name().c_str());
  return 0;
}

}  // namespace kestrel
