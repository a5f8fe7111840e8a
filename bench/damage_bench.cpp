// A blast over 200 bodies: the explosive's whole blast (sphere overlap, a
// line-of-sight ray per collider, the damage dispatch and the impulses)
// against the same overlap and rays alone through the engine, and against the
// rays straight through Bullet, in one world. The ratios are what the blast
// adds over its queries, and what the queries add over the library.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/game_types.h"
#include "combat/explosives.h"
#include "engine/core/runtime.h"
#include "engine/physics/bullet_baseline.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "profile/profile.h"

namespace {

using engine::Vector3;

constexpr int kBodies = 200;

struct BlastField {
  engine::Runtime rt;
  kestrel::ExplosiveObject* explosive = nullptr;
  std::vector<Vector3> targets;

  BlastField() {
    kestrel::Profile::reset();
    engine::registerPhysicsTypes();
    kestrel::registerGameTypes();
    engine::Scene& scene = rt.activeScene();
    engine::GameObject& barrel = scene.createObject("Barrel");
    barrel.addComponent<engine::BoxCollider>().setSize({0.6f, 0.9f, 0.6f});
    explosive = &barrel.addComponent<kestrel::ExplosiveObject>();
    explosive->objectPoolIndex = 1;  // keeps its collider between runs
    // Loose crates spread evenly over a shell 5 m out: every one in clear view.
    for (int i = 0; i < kBodies; ++i) {
      const float y = 1 - 2 * (static_cast<float>(i) + 0.5f) / kBodies;
      const float ring = std::sqrt(1 - y * y);
      const float angle = static_cast<float>(i) * 2.39996f;
      const Vector3 at = Vector3{ring * std::cos(angle), y, ring * std::sin(angle)} * 5;
      engine::GameObject& o = scene.createObject("Crate");
      o.transform().setPosition(at);
      o.addComponent<engine::Rigidbody>().setUseGravity(false);
      o.addComponent<engine::BoxCollider>().setSize({0.2f, 0.2f, 0.2f});
      o.addComponent<kestrel::BreakableObject>().hitPoints = 1e30f;
      targets.push_back(at);
    }
    rt.step(1.0f / 60);
  }
};

BlastField& field() {
  static const std::unique_ptr<BlastField> f = std::make_unique<BlastField>();
  return *f;
}

void BM_BlastOver200Bodies(benchmark::State& state) {
  BlastField& f = field();
  int damaged = 0;
  for (auto _ : state) benchmark::DoNotOptimize(damaged = f.explosive->blast());
  if (damaged != kBodies) state.SkipWithError("not every body was reached");
  state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_BlastOver200Bodies);

void BM_BlastQueriesThroughEngine(benchmark::State& state) {
  BlastField& f = field();
  engine::Physics physics(f.rt);
  const Vector3 centre = f.explosive->transform().position();
  for (auto _ : state) {
    int seen = 0;
    for (engine::Collider* c :
         physics.overlapSphere(centre, 7, engine::kAllLayers, engine::QueryTriggers::Ignore)) {
      const Vector3 to = c->transform().position() - centre;
      const float d = to.magnitude();
      if (d <= 0) continue;
      auto hits = physics.raycastAll(centre, to / d, 14, engine::Physics::kDefaultRaycastLayers,
                                     engine::QueryTriggers::Ignore);
      seen += static_cast<int>(hits.size());
    }
    benchmark::DoNotOptimize(seen);
  }
  state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_BlastQueriesThroughEngine);

void BM_BlastRaysThroughBullet(benchmark::State& state) {
  BlastField& f = field();
  const engine::PhysicsWorld& world = f.rt.system<engine::PhysicsSystem>().world();
  const Vector3 centre = f.explosive->transform().position();
  for (auto _ : state) {
    float sum = 0;
    for (const Vector3& t : f.targets)
      sum += engine::physics_baseline::rawClosestRay(world, centre, t + (t - centre) * 0.1f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_BlastRaysThroughBullet);

}  // namespace
