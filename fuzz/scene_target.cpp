// Scene files: any text through the JSON reader and the scene builder, with
// the game's data folder for the templates it names.

#include <memory>
#include <string_view>

#include "engine/anim/animation_system.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_file.h"
#include "engine/ui/ui_system.h"
#include "fuzz/fuzz_support.h"

namespace {
engine::Runtime& runtime() {
  static const std::unique_ptr<engine::Runtime> rt = [] {
    engine::registerPhysicsTypes();
    engine::registerRenderTypes();
    engine::registerAudioTypes();
    engine::registerUiTypes();
    engine::registerAnimTypes();
    engine::registerNavTypes();
    return std::make_unique<engine::Runtime>();
  }();
  return *rt;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Runtime& rt = runtime();
  engine::LogCapture quiet;
  auto scene = rt.makeScene("fuzz", 1);
  engine::buildSceneFromText(*scene, std::string_view(reinterpret_cast<const char*>(data), size),
                             "fuzz.json");
  return 0;
}
