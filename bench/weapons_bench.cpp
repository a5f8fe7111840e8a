// Weapons: one headless frame with 100 characters in view while the assault
// rifle fires automatically, against the same frame with the trigger up, so
// the ratio is what firing (rays, hits on characters, impacts, kick, sound
// scheduling) adds to a frame. And one shot's work against the bare ray it
// casts, straight to the physics.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/game_types.h"
#include "combat/character_damage.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_file.h"
#include "player/weapons/player_weapons.h"
#include "player/weapons/weapon_behavior.h"

namespace {

using engine::Vector3;

constexpr float kFrame = 1.0f / 60.0f;

struct Range {
  std::unique_ptr<engine::Runtime> rt;
  kestrel::PlayerWeapons* weapons = nullptr;
  kestrel::WeaponBehavior* rifle = nullptr;
};

// A floor, 100 targets in a 10 x 10 block 12-30 m ahead, and the arsenal
// under a camera at eye height with the assault rifle (slot 5) in hand.
Range buildRange() {
  kestrel::registerGameTypes();
  Range r;
  r.rt = std::make_unique<engine::Runtime>();
  engine::Scene& scene = r.rt->activeScene();
  engine::GameObject& floor = scene.createObject("Floor");
  floor.transform().setPosition({0, -0.5f, 20});
  floor.addComponent<engine::BoxCollider>().setSize({60, 1, 60});
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) {
      auto t = engine::instantiateTemplate(
          scene, engine::dataPath("templates/targets/stiff_target.json"),
          Vector3{-4.5f + i * 1.0f, 0, 12.0f + j * 2.0f}, engine::Quaternion::euler(0, 180, 0));
      if (!t.ok) continue;
      if (auto* d = t.root->getComponent<kestrel::CharacterDamage>()) d->hitPoints = 1e12f;
    }
  engine::GameObject& cam = scene.createObject("Main Camera");
  cam.setTag("MainCamera");
  cam.transform().setPosition({0, 1.2f, 0});
  auto a = engine::instantiateTemplate(scene, engine::dataPath("templates/weapons/arsenal.json"),
                                       &cam.transform());
  if (!a.ok) return r;
  r.weapons = a.root->getComponent<kestrel::PlayerWeapons>();
  r.weapons->firstWeapon = 5;
  while (r.rt->time().timeSinceLevelLoad() < 3.0f) r.rt->step(kFrame);
  r.rifle = r.weapons->CurrentWeaponBehaviorComponent.get();
  if (r.rifle) {
    r.rifle->bulletsPerClip = 1 << 30;
    r.rifle->bulletsLeft = 1 << 30;
  }
  return r;
}

void frames(benchmark::State& state, bool firing) {
  Range r = buildRange();
  if (!r.rifle) {
    state.SkipWithError("the range did not build");
    return;
  }
  r.weapons->host.fireHold = firing;
  const int before = r.rifle->shotsFired();
  for (auto _ : state) r.rt->step(kFrame);
  state.counters["shots/frame"] =
      static_cast<double>(r.rifle->shotsFired() - before) / static_cast<double>(state.iterations());
}

void BM_WeaponsFrameTriggerUp(benchmark::State& state) { frames(state, false); }
void BM_WeaponsFrameAutomaticFire(benchmark::State& state) { frames(state, true); }
BENCHMARK(BM_WeaponsFrameTriggerUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeaponsFrameAutomaticFire)->Unit(benchmark::kMicrosecond);

// One shot of the rifle (spread, kick, ray, hit dispatch, impact) ...
void BM_WeaponsOneShot(benchmark::State& state) {
  Range r = buildRange();
  if (!r.rifle) {
    state.SkipWithError("the range did not build");
    return;
  }
  for (auto _ : state) {
    r.rifle->state.lastFireTime = 0;  // the schedule always lets it go
    r.rifle->state.nextFireTime = 0;
    r.rifle->fire();
  }
  state.counters["shots"] = r.rifle->shotsFired();
}
// ... against the bare ray it casts.
void BM_WeaponsBareRay(benchmark::State& state) {
  Range r = buildRange();
  engine::Physics physics(*r.rt);
  for (auto _ : state)
    benchmark::DoNotOptimize(physics.raycast({0, 1.2f, 0}, {0, 0, 1}, 100,
                                             (1u << 0) | (1u << 1) | (1u << 13) | (1u << 18)));
}
BENCHMARK(BM_WeaponsOneShot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeaponsBareRay)->Unit(benchmark::kMicrosecond);

}  // namespace
