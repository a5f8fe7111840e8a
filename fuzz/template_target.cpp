// Template files: the input is a template in a data folder of its own
// (templates/fuzz.json), so it may name itself as its base or its child.

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/anim/animation_system.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_file.h"
#include "engine/ui/ui_system.h"
#include "fuzz/fuzz_support.h"

namespace {
engine::Runtime& runtime() {
  static const std::unique_ptr<engine::Runtime> rt = [] {
    std::filesystem::create_directories(kestrel_fuzz::scratchFolder() / "templates");
    setenv("KESTREL_DATA_DIR", kestrel_fuzz::scratchFolder().c_str(), 1);
    engine::registerPhysicsTypes();
    engine::registerRenderTypes();
    engine::registerAudioTypes();
    engine::registerUiTypes();
    engine::registerAnimTypes();
    return std::make_unique<engine::Runtime>();
  }();
  return *rt;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Runtime& rt = runtime();
  kestrel_fuzz::writeFile(kestrel_fuzz::scratchFolder() / "templates" / "fuzz.json", data, size);
  engine::LogCapture quiet;
  auto scene = rt.makeScene("fuzz", 1);
  engine::instantiateTemplate(*scene, "templates/fuzz.json");
  return 0;
}
