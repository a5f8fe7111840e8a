// A frame with 200 alerted terrorists (their routines, navigation, shots and
// bullets) against a frame of the same 200 navigation agents walking alone.
//   ratio of interest: BM_AlertedTerroristsFrame / BM_TheirNavigationAloneFrame
//   goal: the terrorists' frame at most 4 ms of one core

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/game_types.h"
#include "bench/shuttle_walkers.h"
#include "enemies/terrorist/terrorist_controller.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_file.h"

namespace {

// Both benchmarks build the same yard from the same random seed and start their agents on the same
// grid, so their frame times differ by what the terrorists do beyond walking. yard() has to run
// first, because it builds the navigation mesh before anything that walks is placed. The terrorist
// run then spawns and wires its characters, lets them settle, alerts them and only then starts
// timing. The baseline hands its starting points to ShuttleWalkers and times from the first step.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kAgents = 200;
constexpr const char* kRosters[] = {"Chiefs",   "Soldiers",   "Rangers",        "Commandors",
                                    "Tactical", "RoofTarget", "TacticalExpert", "rocketLauncher"};

// Twenty to a rank, 4 m apart both ways: slot 0 is (-40, 0, 10), slot 25 is (-20, 0, 14) and slot
// 199 is (36, 0, 46).
engine::Vector3 slot(int i) { return {-40.0f + 4.0f * (i % 20), 0, 10.0f + 4.0f * (i / 20)}; }

// Flat ground and the player's stand-in 30 m in front of the ranks.
engine::GameObject& yard(engine::Runtime& rt) {
  engine::Scene& scene = rt.activeScene();
  engine::GameObject& ground = scene.createObject("Ground");
  // With a height of 1 m, a centre at -0.5 puts the top face at y = 0, the height slot() uses. The
  // box spans -60 to 60 in x and -30 to 90 in z, enough for the grid and the player.
  ground.transform().setPosition({0, -0.5f, 30});
  ground.addComponent<engine::BoxCollider>().setSize({120, 1, 120});
  engine::GameObject& player = scene.createObject("Player");
  player.setTag("Player");
  player.setLayer(11);
  player.transform().setPosition({0, 1, -20});
  player.addComponent<engine::CapsuleCollider>();
  engine::GameObject& aim = scene.createObject("AimPoint");
  aim.setTag("target");
  aim.transform().setParent(&player.transform(), false);
  rt.system<engine::NavSystem>().rebuild();
  return player;
}

engine::GameObject& point(engine::Runtime& rt, engine::Vector3 at) {
  engine::GameObject& p = rt.activeScene().createObject("Point");
  p.transform().setPosition(at);
  return p;
}

void BM_AlertedTerroristsFrame(benchmark::State& state) {
  kestrel::registerGameTypes();
  engine::Runtime rt({.seed = 7});
  yard(rt);
  std::vector<kestrel::TerroristController*> all;
  for (int i = 0; i < kAgents; ++i) {
    const engine::Vector3 at = slot(i);
    auto built = engine::instantiateTemplate(rt.activeScene(),
                                             engine::dataPath("templates/enemies/terrorist.json"),
                                             at, engine::Quaternion::euler(0, 180, 0));
    if (!built.ok) {
      // SkipWithError only marks the run as failed and does not leave the function; the return
      // keeps built.root from being used after a failed load.
      state.SkipWithError(built.error.c_str());
      return;
    }
    auto* t = built.root->getComponent<kestrel::TerroristController>();
    // Eight names over 200 agents make 25 of each.
    t->MyName = kRosters[i % std::size(kRosters)];
    // Points are private to each terrorist and relative to its slot; these two lie 3 m and 6 m
    // nearer the player.
    t->AlertPoints = {&point(rt, at + engine::Vector3{1.5f, 0, -3}),
                      &point(rt, at + engine::Vector3{-1.5f, 0, -6})};
    t->CoverPoints = {&point(rt, at + engine::Vector3{0, 0, 2})};
    t->MoveWhileFire = {&point(rt, at + engine::Vector3{1, 0, -1}),
                        &point(rt, at + engine::Vector3{-1, 0, -2})};
    t->PingPong = true;
    if (state.range(0) == 0) t->bullet.clear();  // the shots' cadence without their bullets
    all.push_back(t);
  }
  for (int i = 0; i < 70; ++i) rt.step(kFrame);  // past the set-up
  for (auto* t : all) t->getAlert();
  // 300 steps are 5 s of game time, kept out of the measurement.
  for (int i = 0; i < 300; ++i) rt.step(kFrame);  // into the routines' steady cycle
  for (auto _ : state) rt.step(kFrame);
  int shooting = 0;
  // A snapshot after the last timed frame, not an average over the run.
  for (auto* t : all) shooting += t->Anim->getBool("IsShoot") ? 1 : 0;
  state.counters["shooting"] = shooting;
}
// 1: with their bullets in flight; 0: without them.
BENCHMARK(BM_AlertedTerroristsFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_TheirNavigationAloneFrame(benchmark::State& state) {
  kestrel::registerGameTypes();
  engine::Runtime rt({.seed = 7});
  yard(rt);
  std::vector<engine::Vector3> starts;
  for (int i = 0; i < kAgents; ++i) starts.push_back(slot(i));
  kestrel::bench::ShuttleWalkers walkers(rt, starts, 10, 12);
  for (auto _ : state) {
    rt.step(kFrame);
    walkers.turnArrived();
  }
}
BENCHMARK(BM_TheirNavigationAloneFrame)->Unit(benchmark::kMillisecond);

}  // namespace
