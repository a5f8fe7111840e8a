// The player: one headless frame of a walking player on a level of boxes,
// against the same level's frame with no player and with a bare capsule body
// moved the same way, so the ratios show what the body, look and vitals add
// to a frame beyond the physics of a moving capsule. And one step of the movement rules
// against the five world probes it makes, issued straight to the physics.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/game_types.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_file.h"
#include "player/body/fps_rigid_body_walker.h"
#include "player/body/input_control.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace {

using engine::Vector3;

constexpr float kFrame = 1.0f / 60.0f;

// A 100 m floor with 100 crates in a grid, and a dynamic body moving about,
// so the world steps with something awake in it.
void buildLevel(engine::Runtime& rt) {
  auto box = [&](Vector3 centre, Vector3 size) {
    engine::GameObject& o = rt.activeScene().createObject("Box");
    o.transform().setPosition(centre);
    o.addComponent<engine::BoxCollider>().setSize(size);
  };
  box({0, -0.5f, 0}, {100, 1, 100});
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) box({-45.0f + 10 * i, 0.5f, -45.0f + 10 * j + 5}, {2, 1, 2});
  engine::GameObject& ball = rt.activeScene().createObject("Ball");
  ball.transform().setPosition({3, 2, 3});
  ball.addComponent<engine::Rigidbody>();
  ball.addComponent<engine::SphereCollider>();
}

struct PlayerLevel {
  explicit PlayerLevel(bool withPlayer) {
    kestrel::Profile::reset();
    kestrel::registerGameTypes();
    kestrel::GameConfiguration::setStringGameKeyValue("isManualShoot", "YES");
    buildLevel(rt);
    if (withPlayer) {
      auto built = engine::instantiateTemplate(
          rt.activeScene(), engine::dataPath("templates/player.json"), {0, 0, -3}, {});
      if (!built.ok) return;
      input = rt.findObjectOfType<kestrel::InputControl>();
    }
    for (int i = 0; i < 30; ++i) rt.step(kFrame);
  }
  // Walks in a slow circle: forward with a steady turn.
  void drive() {
    if (!input) return;
    input->moveY = 1;
    input->lookX = 0.5f;
  }
  engine::Runtime rt;
  kestrel::InputControl* input = nullptr;
};

void BM_PlayerFrame(benchmark::State& state) {
  PlayerLevel level(true);
  if (!level.input) {
    state.SkipWithError("player template did not load");
    return;
  }
  for (auto _ : state) {
    level.drive();
    level.rt.step(kFrame);
  }
}
BENCHMARK(BM_PlayerFrame);

void BM_LevelFrameWithoutPlayer(benchmark::State& state) {
  PlayerLevel level(false);
  for (auto _ : state) level.rt.step(kFrame);
}
BENCHMARK(BM_LevelFrameWithoutPlayer);

// The same level with a bare capsule body walked in the same circle by setting
// its velocity: the physics of a moving player without any of its logic.
void BM_LevelFrameWithBareCapsule(benchmark::State& state) {
  PlayerLevel level(false);
  engine::GameObject& o = level.rt.activeScene().createObject("Capsule");
  o.setLayer(11);
  o.transform().setPosition({0, 1, -3});
  auto& body = o.addComponent<engine::Rigidbody>();
  body.setFreezeRotation(true);
  auto& capsule = o.addComponent<engine::CapsuleCollider>();
  capsule.setRadius(0.4f);
  float angle = 0;
  for (auto _ : state) {
    angle += 0.5f * engine::math::kDegToRad;
    const Vector3 v = body.velocity();
    body.setVelocity({4 * std::sin(angle), v.y, 4 * std::cos(angle)});
    level.rt.step(kFrame);
  }
}
BENCHMARK(BM_LevelFrameWithBareCapsule);

// The movement rules for one physics step, with their probes through the engine.
void BM_WalkerRulesStep(benchmark::State& state) {
  PlayerLevel level(true);
  auto* walker = level.rt.findObjectOfType<kestrel::FPSRigidBodyWalker>();
  if (!walker) {
    state.SkipWithError("no walker");
    return;
  }
  kestrel::WalkerTuning tuning = *walker;
  kestrel::WalkerState start = *walker;
  kestrel::WalkerCommand cmd = walker->makeCommand();
  cmd.moveY = 1;
  const kestrel::WalkerTrace trace = walker->makeTrace();
  for (auto _ : state) {
    kestrel::WalkerState s = start;
    benchmark::DoNotOptimize(kestrel::walkerStep(tuning, s, cmd, trace));
  }
}
BENCHMARK(BM_WalkerRulesStep);

// The same probes the step makes (two capsule casts, three rays), made directly.
void BM_WalkerProbesOnly(benchmark::State& state) {
  PlayerLevel level(true);
  auto* walker = level.rt.findObjectOfType<kestrel::FPSRigidBodyWalker>();
  if (!walker) {
    state.SkipWithError("no walker");
    return;
  }
  engine::Physics physics(level.rt);
  const Vector3 c = walker->capsuleCentre();
  const engine::LayerMask mask = walker->clipMask;
  const auto ignore = engine::QueryTriggers::Ignore;
  for (auto _ : state) {
    benchmark::DoNotOptimize(physics.capsuleCast(c - Vector3{0, 0.1f, 0}, c + Vector3{0, 0.27f, 0},
                                                 0.16f, {0, 0, 1}, 0.45f, mask, ignore));
    benchmark::DoNotOptimize(
        physics.raycast(c - Vector3{0, 0.72f, 0}, {0, 0, 1}, 0.64f, mask, ignore));
    benchmark::DoNotOptimize(
        physics.capsuleCast(c, c + Vector3{0, 0.32f, 0}, 0.32f, {0, -1, 0}, 1.08f, mask, ignore));
    benchmark::DoNotOptimize(physics.raycast(c, {0, -1, 0}, 2.6f, mask, ignore));
    benchmark::DoNotOptimize(
        physics.raycast(c + Vector3{0, 0, 0.4f}, {0, -1, 0}, 2.6f, mask, ignore));
  }
}
BENCHMARK(BM_WalkerProbesOnly);

}  // namespace
