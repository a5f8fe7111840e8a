#include "app/game_app.h"

#include <cstdio>

#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "mission/game_types.h"
#include "mission/profile.h"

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
}  // namespace

int runGame(const AppOptions& options) {
  registerGameTypes();
  engine::RuntimeConfig config;
  config.seed = options.seed;
  config.headless = options.headless;
  engine::Runtime runtime(config);

  Profile::use(engine::SettingsStore::openFile(
      engine::resolveProfilePath(options.profile, engine::ProfileEnvironment::fromProcess())));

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

  if (!options.headless) {
    std::fprintf(stderr, "kestrel: no window support in this build yet; running headless\n");
  }
  const int64_t frames = options.frames.value_or(AppOptions::kDefaultHeadlessFrames);
  for (int64_t i = 0; i < frames && !runtime.quitRequested(); ++i) runtime.step(kHeadlessFrameTime);
  runtime.quit();
  std::printf("kestrel: %lld frames in scene '%s'\n",
              static_cast<long long>(runtime.time().frameCount()),
              runtime.activeScene().name().c_str());
  return 0;
}

}  // namespace kestrel
