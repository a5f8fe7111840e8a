#pragma once
// Particle simulation on the CPU, deterministic for a given seed. The renderer
// only sees the billboards it produces, so everything here runs headless.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/render/frame.h"

namespace engine {

enum class SimulationSpace : uint8_t {
  Local,  // particles move with the emitter
  World,  // particles stay where they were emitted
};

struct ParticleSystemDef {
  int maxParticles = 1000;     // emission beyond this is dropped
  float duration = 5.0f;       // seconds of one emission cycle
  bool looping = true;         // otherwise emission stops after `duration`
  float emissionRate = 10.0f;  // particles per second while playing
  float startLifetime = 5.0f;  // seconds
  float startSpeed = 5.0f;     // metres per second along the emission direction
  float startSize = 1.0f;      // metres
  Color startColor;
  // Colour and size multipliers reached at the end of a particle's life.
  Color endTint = Color::white();
  float endSizeScale = 1.0f;
  float gravityModifier = 0.0f;         // multiples of `gravity`
  Vector3 gravity{0.0f, -9.81f, 0.0f};  // metres per second squared, world
  float coneAngle = 25.0f;              // degrees around the emitter's forward; 0 is a straight jet
  float shapeRadius = 0.0f;             // metres; particles start inside this sphere
  SimulationSpace space = SimulationSpace::Local;
};

// A live particle as read and written by game code. Positions and velocities
// are in the system's simulation space (emitter-relative when Local).
struct Particle {
  Vector3 position;
  Vector3 velocity;        // metres per second
  float startSize = 1.0f;  // metres
  Color startColor;
  float startLifetime = 1.0f;      // seconds
  float remainingLifetime = 1.0f;  // seconds; 0 or less removes it on the next step
};

struct EmitterPose {
  Vector3 position;
  Quaternion rotation;
};

class ParticleSimulation {
 public:
  explicit ParticleSimulation(const ParticleSystemDef& def = {}, uint64_t seed = 1);

  const ParticleSystemDef& def() const { return def_; }
  // Lowering the maximum drops the oldest particles beyond it.
  void setDef(const ParticleSystemDef& def);
  void setSeed(uint64_t seed);

  void play();
  // Stops emission; live particles run out their lives unless `clear`.
  void stop(bool clear = false);
  void clear();
  bool isPlaying() const { return playing_; }
  // Emitting, or particles still alive.
  bool isAlive() const { return playing_ || !particles_.empty(); }

  // Emits up to `count` at once (also when stopped); returns how many fit.
  int emit(int count, const EmitterPose& emitter);
  // Ages and moves live particles, then emits at the rate for `dt` seconds.
  void simulate(float dt, const EmitterPose& emitter);

  int particleCount() const { return static_cast<int>(particles_.size()); }
  // Oldest first; the newest emitted are at the end.
  std::span<const Particle> particles() const { return particles_; }
  // Copies up to out.size() live particles, oldest first; returns the count.
  int getParticles(std::span<Particle> out) const;
  // Replaces the live particles (at most the maximum count).
  void setParticles(std::span<const Particle> in);

  // Camera-facing squares in world space, with size and colour over life.
  void appendBillboards(const EmitterPose& emitter, std::vector<Billboard>& out) const;
  float time() const { return time_; }

 private:
  Vector3 randomDirection(float coneDegrees);
  float random01();

  ParticleSystemDef def_;
  std::vector<Particle> particles_;
  uint64_t rng_ = 0;
  float time_ = 0.0f;
  float emitDebt_ = 0.0f;
  bool playing_ = true;
};

}  // namespace engine
