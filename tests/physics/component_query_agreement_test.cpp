// The component layer's ray queries against the same rays through Bullet's
// stock callback on the same world (the physics benchmark's baseline): its
// ratio is only honest if both find the same hits.

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/physics/bullet_baseline.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"

namespace engine {
namespace {

TEST(ComponentQueries, RaysHitWhatBulletsOwnCallbackHits) {
  // The benchmark's level: 500 turned boxes on four layers, and 1024 rays.
  Runtime rt;
  Random rng(3);
  for (int i = 0; i < 500; ++i) {
    const Vector3 size{rng.range(1.0f, 4.0f), rng.range(1.0f, 4.0f), rng.range(1.0f, 4.0f)};
    GameObject& o = rt.activeScene().createObject("Box");
    o.transform().setPosition(
        {rng.range(-50.0f, 50.0f), rng.range(0.0f, 3.0f), rng.range(-50.0f, 50.0f)});
    o.transform().setRotation(Quaternion::euler(0, rng.range(0.0f, 180.0f), 0));
    o.setLayer(i % 4);
    o.addComponent<BoxCollider>().setSize(size);
  }
  Physics physics(rt);
  const PhysicsWorld& world = rt.system<PhysicsSystem>().world();
  Random rays(5);
  int hits = 0;
  for (int i = 0; i < 1024; ++i) {
    const Vector3 from{rays.range(-50.0f, 50.0f), rays.range(0.5f, 2.5f),
                       rays.range(-50.0f, 50.0f)};
    const Vector3 dir =
        Vector3{rays.range(-1.0f, 1.0f), rays.range(-0.1f, 0.1f), rays.range(-1.0f, 1.0f)}
            .normalized();
    const Vector3 to = from + dir * rays.range(30.0f, 100.0f);
    const auto engine = physics.linecast(from, to, kAllLayers, QueryTriggers::Collide);
    const auto segment = physics_baseline::linecastSegment(from, to);
    const float raw = physics_baseline::rawClosestRay(world, segment.from, segment.to);
    ASSERT_EQ(engine.has_value(), raw >= 0) << "ray " << i;
    if (!engine) continue;
    ++hits;
    EXPECT_NEAR(engine->distance, raw * Vector3::distance(segment.from, segment.to), 1e-3f)
        << "ray " << i;
  }
  EXPECT_GT(hits, 500) << "most rays hit a box";
}

}  // namespace
}  // namespace engine
