// One headless mission frame (player rig, active level, HUD, touch input)
// against a frame of the same runtime with an empty scene.
//   ratio of interest: BM_GameplayFrame / BM_EmptyFrame

#include <benchmark/benchmark.h>

#include "app/game_types.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void BM_EmptyFrame(benchmark::State& state) {
  kestrel::registerGameTypes();
  engine::Runtime rt;
  rt.system<engine::UISystem>();
  for (auto _ : state) rt.step(kFrame);
}
BENCHMARK(BM_EmptyFrame);

void BM_GameplayFrame(benchmark::State& state) {
  kestrel::registerGameTypes();
  kestrel::Profile::reset();
  kestrel::GameConfiguration::setIntegerGameKeyValue("SelectedLevel",
                                                     static_cast<int>(state.range(0)));
  engine::Runtime rt;
  rt.system<engine::UISystem>();
  auto& scenes = rt.system<engine::SceneManager>();
  scenes.setBuildList({"scenes/boot.json", "scenes/gameplay.json"});
  if (!scenes.loadSceneNow(1).empty()) {
    state.SkipWithError("the Gameplay scene did not load");
    return;
  }
  // Past the briefing's first second, into steady play.
  for (int i = 0; i < 120; ++i) rt.step(kFrame);
  for (auto _ : state) rt.step(kFrame);
}
// The yard, the building with its stairs and ladder, the rooftop.
BENCHMARK(BM_GameplayFrame)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
