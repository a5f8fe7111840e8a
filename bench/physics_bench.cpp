// Physics: closest-hit rays through the engine against the same rays through
// Bullet's stock callback in the same world, so the ratio is our own overhead
// (filtering by layer and trigger, finding the collider, building the hit).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/bullet_baseline.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/physics_world.h"

#include "engine/core/random.h"

namespace {

using namespace engine;

// 500 static boxes of 1-4 m, turned at random, over 100 x 100 m, on four layers.
const PhysicsWorld& boxWorld() {
  static const std::unique_ptr<PhysicsWorld> world = [] {
    auto w = std::make_unique<PhysicsWorld>();
    Random rng(3);  // the same level and queries on every run
    for (int i = 0; i < 500; ++i) {
      ColliderDef d;
      d.shape =
          ShapeDef::box({rng.range(1.0f, 4.0f), rng.range(1.0f, 4.0f), rng.range(1.0f, 4.0f)});
      d.position = {rng.range(-50.0f, 50.0f), rng.range(0.0f, 3.0f), rng.range(-50.0f, 50.0f)};
      d.rotation = Quaternion::euler(0, rng.range(0.0f, 180.0f), 0);
      d.layer = i % 4;
      w->createCollider({}, d);
    }
    return w;
  }();
  return *world;
}

struct Ray {
  Vector3 from, to;
};

// Rays of 30-100 m at body height across the level; most hit something.
const std::vector<Ray>& rays() {
  static const std::vector<Ray> list = [] {
    std::vector<Ray> out;
    Random rng(5);  // the same level and queries on every run
    for (int i = 0; i < 1024; ++i) {
      const Vector3 from{rng.range(-50.0f, 50.0f), rng.range(0.5f, 2.5f), rng.range(-50.0f, 50.0f)};
      const Vector3 dir =
          Vector3{rng.range(-1.0f, 1.0f), rng.range(-0.1f, 0.1f), rng.range(-1.0f, 1.0f)}
              .normalized();
      out.push_back({from, from + dir * rng.range(30.0f, 100.0f)});
    }
    return out;
  }();
  return list;
}

int engineRay(const PhysicsWorld& w, const Ray& r) {
  const auto hit = w.linecast(r.from, r.to, kAllLayers, QueryTriggers::Collide);
  return hit ? 1 : 0;
}

// Through Bullet along exactly the segment the engine casts for the same
// linecast: from the end points as given, the two rays differ by a rounding
// step, and a ray grazing a box's edge then hits in one and misses in the other.
int rawRay(const PhysicsWorld& w, const Ray& r) {
  const auto segment = physics_baseline::linecastSegment(r.from, r.to);
  return physics_baseline::rawClosestRay(w, segment.from, segment.to) >= 0 ? 1 : 0;
}

void BM_PhysicsRaycast(benchmark::State& state) {
  const PhysicsWorld& w = boxWorld();
  const auto& list = rays();
  std::size_t i = 0;
  int hits = 0;
  for (auto _ : state) {
    hits += engineRay(w, list[i]);
    i = (i + 1) % list.size();
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PhysicsRaycast);

void BM_PhysicsRaycastRawBullet(benchmark::State& state) {
  const PhysicsWorld& w = boxWorld();
  const auto& list = rays();
  std::size_t i = 0;
  int hits = 0;
  for (auto _ : state) {
    hits += rawRay(w, list[i]);
    i = (i + 1) % list.size();
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PhysicsRaycastRawBullet);

// Both kinds in alternating batches of the whole ray list, so that machine
// noise falls on both alike, taking turns to go first so that neither always
// runs on the other's warm caches. The result is engine time over Bullet
// time: the figure to quote, since the two benchmarks above run at different
// moments.
template <class EngineRay>
double timeRatio(benchmark::State& state, const PhysicsWorld& w, EngineRay&& engine) {
  using Clock = std::chrono::steady_clock;
  const auto& list = rays();
  Clock::duration engineTime{}, rawTime{};
  int hits = 0;
  bool engineFirst = true;
  auto timeEngine = [&] {
    const auto t0 = Clock::now();
    for (const Ray& r : list) hits += engine(r);
    engineTime += Clock::now() - t0;
  };
  auto timeRaw = [&] {
    const auto t0 = Clock::now();
    for (const Ray& r : list) hits -= rawRay(w, r);
    rawTime += Clock::now() - t0;
  };
  for (auto _ : state) {
    if (engineFirst) {
      timeEngine();
      timeRaw();
    } else {
      timeRaw();
      timeEngine();
    }
    engineFirst = !engineFirst;
  }
  if (hits != 0) state.SkipWithError("the engine and Bullet disagree on what the rays hit");
  return static_cast<double>(engineTime.count()) / static_cast<double>(rawTime.count());
}

void BM_PhysicsRaycastRatio(benchmark::State& state) {
  const PhysicsWorld& w = boxWorld();
  state.counters["engine_over_raw"] =
      timeRatio(state, w, [&w](const Ray& r) { return engineRay(w, r); });
}
BENCHMARK(BM_PhysicsRaycastRatio)->Unit(benchmark::kMillisecond);

// The same boxes as scene objects with BoxColliders. A query through the
// components first pushes any transform changes, so it also pays a look at
// every collider's change stamp.
Runtime& boxScene() {
  static const std::unique_ptr<Runtime> rt = [] {
    auto r = std::make_unique<Runtime>();
    Random rng(3);  // the same level and queries on every run
    for (int i = 0; i < 500; ++i) {
      const Vector3 size{rng.range(1.0f, 4.0f), rng.range(1.0f, 4.0f), rng.range(1.0f, 4.0f)};
      GameObject& o = r->activeScene().createObject("Box");
      o.transform().setPosition(
          {rng.range(-50.0f, 50.0f), rng.range(0.0f, 3.0f), rng.range(-50.0f, 50.0f)});
      o.transform().setRotation(Quaternion::euler(0, rng.range(0.0f, 180.0f), 0));
      o.setLayer(i % 4);
      o.addComponent<BoxCollider>().setSize(size);
    }
    return r;
  }();
  return *rt;
}

void BM_PhysicsComponentRaycastRatio(benchmark::State& state) {
  Runtime& rt = boxScene();
  Physics physics(rt);
  state.counters["components_over_raw"] =
      timeRatio(state, rt.system<PhysicsSystem>().world(), [&physics](const Ray& r) {
        return physics.linecast(r.from, r.to, kAllLayers, QueryTriggers::Collide) ? 1 : 0;
      });
}
BENCHMARK(BM_PhysicsComponentRaycastRatio)->Unit(benchmark::kMillisecond);

}  // namespace
