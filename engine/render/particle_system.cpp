/*
 * Connects a component's tunable fields to the ParticleSimulation it owns. Before each play, burst
 * or step, syncDef copies the fields into a fresh definition, which the simulation clamps for
 * itself, so the public fields keep the values they were given. The transform is read as the
 * emitter pose on each burst, step and draw. Enabling registers the component with RenderSystem
 * and disabling takes it out again.
 */
#include "engine/render/particle_system.h"

#include "engine/core/runtime.h"
#include "engine/render/render_system.h"

namespace engine {

ParticleSystemDef ParticleSystem::def() const {
  // gravity is not copied, so it keeps the default of ParticleSystemDef; gravityModifier scales
  // it.
  ParticleSystemDef d;
  d.maxParticles = maxParticles;
  d.duration = duration;
  d.looping = looping;
  d.emissionRate = emissionRate;
  d.startLifetime = startLifetime;
  d.startSpeed = startSpeed;
  d.startSize = startSize;
  d.startColor = startColor;
  d.endTint = endTint;
  d.endSizeScale = endSizeScale;
  d.gravityModifier = gravityModifier;
  d.coneAngle = coneAngle;
  d.shapeRadius = shapeRadius;
  d.space = simulationSpace;
  return d;
}

EmitterPose ParticleSystem::pose() const {
  return {transform().position(), transform().rotation()};
}

// Tuning changed by code or a scene applies from the next call on.
void ParticleSystem::syncDef() { sim_.setDef(def()); }

void ParticleSystem::awake() {
  sim_.setSeed(random().nextU32());
  syncDef();
  // A new simulation is already playing, so only the opposite case needs a call.
  if (!playOnAwake) sim_.stop();
}

void ParticleSystem::onEnable() { runtime().system<RenderSystem>().add(*this); }
void ParticleSystem::onDisable() { runtime().system<RenderSystem>().remove(*this); }

void ParticleSystem::play() {
  syncDef();
  sim_.play();
}

void ParticleSystem::stop() { sim_.stop(); }
void ParticleSystem::clear() { sim_.clear(); }

void ParticleSystem::emit(int count) {
  // Counts the call even when count is 0 or no particle fits.
  ++bursts_;
  syncDef();
  sim_.emit(count, pose());
}

void ParticleSystem::simulate(float dt) {
  syncDef();
  sim_.simulate(dt, pose());
}

void ParticleSystem::appendBillboards(std::vector<Billboard>& out) const {
  // Takes the pose at this moment, so Local particles follow a transform moved since the last
  // step; the tuning is that of the last syncDef.
  sim_.appendBillboards(pose(), out);
}

void ParticleSystem::reflect(TypeBuilder& t) {
  t.field("maxParticles", &ParticleSystem::maxParticles)
      .field("duration", &ParticleSystem::duration)
      .field("looping", &ParticleSystem::looping)
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("emissionRate", &ParticleSystem::emissionRate)
      .field("startLifetime", &ParticleSystem::startLifetime)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("startSize", &ParticleSystem::startSize)
      .field("startColor", &ParticleSystem::startColor)
      .field("endTint", &ParticleSystem::endTint)
      .field("endSizeScale", &ParticleSystem::endSizeScale)
      .field("gravityModifier", &ParticleSystem::gravityModifier)
      .field("coneAngle", &ParticleSystem::coneAngle)
      .field("shapeRadius", &ParticleSystem::shapeRadius)
      .field("simulationSpace", &ParticleSystem::simulationSpace)
      .operation("Play", &ParticleSystem::play)
      .operation("Stop", &ParticleSystem::stop)
      .operation("Clear", &ParticleSystem::clear)
      .operation("Emit", &ParticleSystem::emit);
}

bool FieldCodec<SimulationSpace>::read(SimulationSpace& out, const Value& v, const FieldContext&,
                                       std::string& error) {
  // The names stand in enum order, because the index becomes the value: "World" is 1.
  return readEnumName(out, v, std::array{"Local", "World"}, error);
}

}  // namespace engine
