/*
 * Runs ParticleSimulation directly, with no scene, window or renderer. A test fills a
 * ParticleSystemDef, builds a simulation from it, adds particles through emit() or lets simulate()
 * add them by rate, and then checks counts, particle state or billboards. The emitter's pose is
 * passed in on each call, so a test moves the emitter simply by passing another one.
 */
#include "engine/render/particles.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// With no emission and a life of 100 s, nothing is added or lost unless the test asks for it.
ParticleSystemDef longLived() {
  ParticleSystemDef d;
  d.startLifetime = 100.0f;
  d.emissionRate = 0.0f;
  return d;
}

void step(ParticleSimulation& sim, int frames, float dt, const EmitterPose& pose = {}) {
  for (int i = 0; i < frames; ++i) sim.simulate(dt, pose);
}

TEST(Particles, EmitStopsAtTheMaximumCount) {
  ParticleSystemDef d = longLived();
  d.maxParticles = 5;
  ParticleSimulation sim(d);
  // emit() returns how many it really added: 3, then the 2 that still fit under 5, then none. A
  // negative count adds nothing.
  EXPECT_EQ(sim.emit(3, {}), 3);
  EXPECT_EQ(sim.emit(8, {}), 2);
  EXPECT_EQ(sim.emit(1, {}), 0);
  EXPECT_EQ(sim.emit(-4, {}), 0);
  EXPECT_EQ(sim.particleCount(), 5);
  // Lowering the maximum drops the oldest ones.
  d.maxParticles = 2;
  // The new maximum holds at once, with no simulate() in between.
  sim.setDef(d);
  EXPECT_EQ(sim.particleCount(), 2);
}

TEST(Particles, RateOverTimeEmitsRateTimesSeconds) {
  struct Case {
    const char* name;
    float rate;
    bool looping;
    float duration;
    int frames;
    float dt;
    int expected;
  };
  // The counts must match exactly although steps like 0.1f are not exact in binary. At 1 per
  // second a 0.1 s frame earns a tenth of a particle, so 30 frames give 3 only if the remainder is
  // kept, and dropping it would give 0.
  const Case cases[] = {
      {"10 per second for 1 s", 10, true, 5, 50, 0.02f, 10},
      {"3 per second in 0.1 s steps", 3, true, 5, 10, 0.1f, 3},
      {"rate 7 at 60 frames per second", 7, true, 5, 120, 1.0f / 60.0f, 14},
      {"fractions carry over frames", 1, true, 5, 30, 0.1f, 3},
      {"looping keeps emitting past the duration", 10, true, 0.5f, 50, 0.02f, 10},
      {"one cycle stops at its duration", 10, false, 0.5f, 50, 0.02f, 5},
      {"no rate", 0, true, 5, 50, 0.02f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParticleSystemDef d = longLived();
    d.emissionRate = c.rate;
    d.looping = c.looping;
    d.duration = c.duration;
    ParticleSimulation sim(d);
    step(sim, c.frames, c.dt);
    EXPECT_EQ(sim.particleCount(), c.expected);
    // This equality holds because the one row that does not loop runs for 1 s with a duration of
    // 0.5 s, and so has ended. A row that does not loop and stops short of its duration would need
    // its own expected value.
    EXPECT_EQ(sim.isPlaying(), c.looping);
  }
}

TEST(Particles, LifetimeEndsParticlesAndAliveFollows) {
  ParticleSystemDef d;
  d.emissionRate = 0.0f;
  d.startLifetime = 0.1f;
  ParticleSimulation sim(d);
  // Alive means playing or still holding particles, so playing is ended first to see the
  // particles' part alone.
  sim.stop();
  EXPECT_FALSE(sim.isAlive());
  sim.emit(3, {});
  EXPECT_TRUE(sim.isAlive());  // stopped, but particles remain
  sim.simulate(0.05f, {});
  EXPECT_EQ(sim.particleCount(), 3);
  // The total is 0.11 s against a life of 0.1 s, which avoids landing exactly on the limit.
  sim.simulate(0.06f, {});
  EXPECT_EQ(sim.particleCount(), 0);
  EXPECT_FALSE(sim.isAlive());
  sim.play();
  EXPECT_TRUE(sim.isAlive());
  sim.emit(2, {});
  // Passing true removes the live particles as well.
  sim.stop(true);
  EXPECT_EQ(sim.particleCount(), 0);
}

TEST(Particles, StartSpeedAlongEmitterForwardUnderGravity) {
  ParticleSystemDef d = longLived();
  // A cone of zero degrees leaves only the forward direction, which makes the velocity
  // predictable.
  d.coneAngle = 0.0f;
  d.startSpeed = 2.0f;
  d.gravityModifier = 1.0f;
  d.space = SimulationSpace::World;
  ParticleSimulation sim(d);
  const EmitterPose pose{{1, 0, 0}, Quaternion::euler(0, 90, 0)};  // forward is +x
  sim.emit(1, pose);
  EXPECT_NEAR(sim.particles()[0].velocity.x, 2.0f, 1e-5f);
  step(sim, 10, 0.1f, pose);
  const Particle& p = sim.particles()[0];
  // Velocity first, then position, each step: y = -g * dt^2 * (1 + 2 + ... + 10).
  EXPECT_NEAR(p.velocity.y, -9.81f, 1e-4f);
  // Start at 1 plus 2 m/s for one second. Gravity does not touch x.
  EXPECT_NEAR(p.position.x, 3.0f, 1e-4f);
  // 0.01 * 55 * 9.81 is a fall of about 5.4 m. Moving before updating the velocity would sum 0 to
  // 9 and give 45 instead of 55.
  EXPECT_NEAR(p.position.y, -9.81f * 0.01f * 55.0f, 1e-3f);
  EXPECT_NEAR(p.position.z, 0.0f, 1e-4f);
}

TEST(Particles, LocalSpaceFollowsTheEmitterWorldSpaceStays) {
  for (SimulationSpace space : {SimulationSpace::Local, SimulationSpace::World}) {
    ParticleSystemDef d = longLived();
    d.startSpeed = 0.0f;
    d.space = space;
    ParticleSimulation sim(d);
    sim.emit(1, {{0, 0, 0}, {}});
    const EmitterPose moved{{5, 0, 0}, Quaternion::euler(0, 90, 0)};
    // The particle was born at the origin and has no speed, so only the emitter's move can shift
    // it: to x = 5 in local space, not at all in world space.
    sim.simulate(0.1f, moved);
    std::vector<Billboard> out;
    sim.appendBillboards(moved, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].position.x, space == SimulationSpace::Local ? 5.0f : 0.0f, 1e-5f);
  }
}

TEST(Particles, ReadAndWriteLiveParticles) {
  ParticleSystemDef d = longLived();
  d.startSpeed = 0.0f;
  d.maxParticles = 4;
  ParticleSimulation sim(d);
  sim.emit(2, {});
  sim.simulate(0.5f, {});
  sim.emit(1, {});  // the newest sits last
  std::vector<Particle> buffer(8);
  const int n = sim.getParticles(buffer);
  ASSERT_EQ(n, 3);
  EXPECT_FLOAT_EQ(buffer[0].remainingLifetime, 99.5f);
  EXPECT_FLOAT_EQ(buffer[2].remainingLifetime, 100.0f);
  buffer[2].velocity = {0, 0, 4};
  buffer[0].remainingLifetime = 0.0f;  // removed on the next step
  // Only the first three entries are written back. The rest of the buffer holds default particles
  // that were never live.
  sim.setParticles(std::span<const Particle>(buffer.data(), 3));
  sim.simulate(0.5f, {});
  ASSERT_EQ(sim.particleCount(), 2);
  // The survivors keep their order, so the newest moves from index 2 to index 1. It travels 4 m/s
  // * 0.5 s = 2 m.
  EXPECT_NEAR(sim.particles()[1].position.z, 2.0f, 1e-5f);
  // A buffer smaller than the live set reads only what fits; writing more
  // than the maximum keeps the maximum.
  std::vector<Particle> one(1);
  EXPECT_EQ(sim.getParticles(one), 1);
  sim.setParticles(std::vector<Particle>(10));
  EXPECT_EQ(sim.particleCount(), 4);
}

TEST(Particles, SeededDirectionsStayInsideTheCone) {
  ParticleSystemDef d = longLived();
  d.coneAngle = 20.0f;
  d.startSpeed = 1.0f;
  d.maxParticles = 200;
  // a and b share a seed and must match particle by particle, while c has another.
  ParticleSimulation a(d, 7), b(d, 7), c(d, 8);
  a.emit(200, {});
  b.emit(200, {});
  c.emit(200, {});
  bool differs = false;
  for (int i = 0; i < 200; ++i) {
    const Vector3 v = a.particles()[i].velocity;
    EXPECT_LE(Vector3::angle(v, Vector3::forward()), 20.0f + 1e-3f);
    EXPECT_EQ(v, b.particles()[i].velocity);
    // One difference in 200 is enough, as two seeds may agree on a single direction by chance.
    differs = differs || !(v == c.particles()[i].velocity);
  }
  EXPECT_TRUE(differs);
}

TEST(Particles, ColourAndSizeOverLife) {
  ParticleSystemDef d;
  d.emissionRate = 0.0f;
  d.startLifetime = 2.0f;
  d.startSize = 0.4f;
  d.startColor = {1, 0.5f, 0, 1};
  d.endTint = Color::white().withAlpha(0.0f);
  d.endSizeScale = 3.0f;
  ParticleSimulation sim(d);
  sim.emit(1, {});
  // Half of the 2 s life. The size scale is midway from 1 to 3, so 0.4 * 2 = 0.8, and alpha is
  // midway from 1 to 0. The end tint is white, so green keeps its 0.5.
  sim.simulate(1.0f, {});
  std::vector<Billboard> out;
  sim.appendBillboards({}, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0].size, 0.8f, 1e-5f);
  EXPECT_NEAR(out[0].color.a, 0.5f, 1e-5f);
  EXPECT_NEAR(out[0].color.g, 0.5f, 1e-5f);
}

}  // namespace
}  // namespace engine
