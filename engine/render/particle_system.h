#pragma once
// The particle system component: the CPU simulation at the object's
// transform, stepped once a frame with scaled time by the render system.

#include <span>

#include "engine/core/component.h"
#include "engine/render/particles.h"

namespace engine {

class ParticleSystem : public Component {
  KESTREL_COMPONENT(ParticleSystem)

 public:
  // Tuning, as in ParticleSystemDef; read at every step.
  int maxParticles = 1000;
  float duration = 5.0f;  // s
  bool looping = true;
  bool playOnAwake = true;
  float emissionRate = 10.0f;  // particles per second
  float startLifetime = 5.0f;  // s
  float startSpeed = 5.0f;     // m/s
  float startSize = 1.0f;      // m
  Color startColor = Color::white();
  Color endTint = Color::white();
  float endSizeScale = 1.0f;
  float gravityModifier = 0.0f;
  float coneAngle = 25.0f;   // degrees
  float shapeRadius = 0.0f;  // m
  SimulationSpace simulationSpace = SimulationSpace::Local;

  void play();
  void stop();
  void clear();
  void emit(int count);
  bool isPlaying() const { return sim_.isPlaying(); }
  // Emitting, or particles still alive.
  bool isAlive() const { return sim_.isAlive(); }
  int particleCount() const { return sim_.particleCount(); }
  // Calls of emit() so far: what a blast's flash listens for.
  int burstCount() const { return bursts_; }
  int getParticles(std::span<Particle> out) const { return sim_.getParticles(out); }
  void setParticles(std::span<const Particle> in) { sim_.setParticles(in); }

  ParticleSystemDef def() const;
  EmitterPose pose() const;
  void simulate(float dt);
  void appendBillboards(std::vector<Billboard>& out) const;

  static void reflect(TypeBuilder& t);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void syncDef();
  ParticleSimulation sim_;
  int bursts_ = 0;
};

template <>
struct FieldCodec<SimulationSpace> {
  static bool read(SimulationSpace& out, const Value& v, const FieldContext&, std::string& error);
};

}  // namespace engine
