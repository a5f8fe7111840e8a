// The player's tracers: which shots carry one, the streak each sends from
// the muzzle to where the shot ended, and the pool they come from.

#include <gtest/gtest.h>

#include "combat/weapon_effects.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "engine/render/streaks.h"
#include "player/weapons/fire_step.h"
#include "tests/player/weapons/weapon_rig.h"

namespace kestrel {
namespace {

using engine::Vector3;
using testing::WeaponRig;

TEST(TracerRule, TheFirstShotOfABurstThenEveryNth) {
  struct Case {
    int every;
    const char* expected;  // shots 0..8 of a burst: x carries a tracer
  };
  const Case cases[] = {
      {1, "xxxxxxxxx"}, {2, "x.x.x.x.x"}, {3, "x..x..x.."}, {0, "........."}, {-2, "........."},
  };
  for (const Case& c : cases) {
    std::string got;
    for (int shot = 0; shot < 9; ++shot) got += shotCarriesTracer(c.every, shot) ? 'x' : '.';
    EXPECT_EQ(got, c.expected) << "every " << c.every;
  }
  EXPECT_FALSE(shotCarriesTracer(3, -1));
}

// A rifle before a wall 12 m ahead, the scene's streaks and its particle tracers.
struct TracerRig {
  TracerRig() {
    rig.addHands();
    rifle = &rig.addGun("Rifle", 600, 0);
    rifle->useTracers = true;
    engine::GameObject& flash = rig.rt.activeScene().createObject("Muzzle", &rifle->transform());
    flash.transform().setLocalPosition(muzzleAt);
    rifle->muzzleFlash = &flash;
    engine::GameObject& wall = rig.rt.activeScene().createObject("Wall");
    wall.transform().setPosition({0, 1.7f, 12.5f});
    wall.addComponent<engine::BoxCollider>().setSize({20, 20, 1});
    engine::GameObject& fx = rig.rt.activeScene().createObject("World Effects");
    effects = &fx.addComponent<WeaponEffects>();
    engine::GameObject& particles = rig.rt.activeScene().createObject("Tracers", &fx.transform());
    auto& points = particles.addComponent<engine::ParticleSystem>();
    points.looping = false;
    points.stop();  // only the shots' own bursts
    effects->playerTracerParticles = &points;
    engine::GameObject& drawn =
        rig.rt.activeScene().createObject("Player Tracers", &fx.transform());
    streaks = &drawn.addComponent<engine::StreakRenderer>();
    effects->playerTracerStreaks = streaks;
  }
  void ready() {
    rig.begin(1);
    rig.settle();
    rig.run(1.0f);
  }
  // Holds the trigger until `shots` more shots have gone.
  void fire(int shots) {
    const int target = rifle->shotsFired() + shots;
    rig.host().fireHold = true;
    for (int i = 0; i < 100000 && rifle->shotsFired() < target; ++i) rig.step();
    rig.host().fireHold = false;
  }

  WeaponRig rig;
  WeaponBehavior* rifle = nullptr;
  WeaponEffects* effects = nullptr;
  engine::StreakRenderer* streaks = nullptr;
  const Vector3 muzzleAt{0.12f, -0.12f, 0.6f};
};

TEST(PlayerTracer, AShotSendsAStreakFromTheMuzzleThatReachesTheWallAndIsGone) {
  TracerRig t;
  t.ready();
  t.fire(1);
  ASSERT_EQ(t.streaks->launches(), 1);
  EXPECT_EQ(t.effects->playerTracerParticles->particleCount(), 0) << "drawn once, as a streak";
  Vector3 tail, head;
  float fade = 0;
  ASSERT_TRUE(t.streaks->liveSegment(0, tail, head, fade));
  const Vector3 muzzle = t.rifle->muzzleFlash->transform().position();
  // Launched in this very frame: it leaves the muzzle itself.
  const Vector3 along = (head - tail).normalized();
  EXPECT_LT(Vector3::distance(tail, muzzle), 1e-3f);
  // Toward the hit on the wall's face, straight ahead of the camera.
  const Vector3 hit = muzzle + along * ((12.0f - muzzle.z) / along.z);
  EXPECT_NEAR(hit.x, 0, 0.3f);
  EXPECT_NEAR(hit.y, 1.7f, 0.3f);
  float lastHead = head.z;
  bool moved = false;
  for (int i = 0; i < 30 && t.streaks->liveSegment(0, tail, head, fade); ++i) {
    moved = moved || head.z > lastHead;
    lastHead = head.z;
    EXPECT_LE(head.z, 12.0f + 1e-3f) << "never past the wall";
    t.rig.step();
  }
  EXPECT_TRUE(moved);
  EXPECT_GT(lastHead, 8.0f) << "most of the way to the wall in its last frame";
  EXPECT_EQ(t.streaks->activeCount(), 0) << "gone within its life";
}

TEST(PlayerTracer, AnAutomaticBurstShowsEveryNthAndThePoolNeverGrows) {
  TracerRig t;
  t.rifle->tracerEvery = 3;
  t.ready();
  const void* storage = t.streaks->storage();
  const int size = t.streaks->poolSize();
  t.fire(9);
  EXPECT_EQ(t.streaks->launches(), 3) << "shots 1, 4 and 7 of the burst";
  t.rig.run(0.5f);  // a pause starts a new burst, whose first shot shows
  t.fire(1);
  EXPECT_EQ(t.streaks->launches(), 4);

  t.rifle->tracerEvery = 1;
  t.fire(500);
  EXPECT_EQ(t.streaks->launches(), 504);
  EXPECT_EQ(t.streaks->storage(), storage) << "no allocation per shot";
  EXPECT_EQ(t.streaks->poolSize(), size);
  EXPECT_LE(t.streaks->activeCount(), size);
}

TEST(PlayerTracer, WithoutStreaksTheParticleTracersShow) {
  TracerRig t;
  t.effects->playerTracerStreaks = nullptr;  // a scene from before the streaks
  t.ready();
  t.fire(1);
  EXPECT_GT(t.effects->playerTracerParticles->particleCount(), 0);
  EXPECT_EQ(t.streaks->launches(), 0);
}

}  // namespace
}  // namespace kestrel
