/*
 * Emits, ages and moves particles held in one vector, oldest first, and turns them into
 * billboards. New particles go to the end and removal keeps the order, so trimming the front drops
 * the oldest. simulate removes the dead, moves the rest, then converts elapsed time into a whole
 * number of new particles through emit, which manual bursts also use. All randomness comes from
 * random01 and its one counter, which setSeed restarts.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

ParticleSystemDef clampDef(ParticleSystemDef d) {
  d.maxParticles = std::max(0, d.maxParticles);
  d.duration = std::max(0.0f, math::finiteOr(d.duration, 0.0f));
  d.emissionRate = std::max(0.0f, math::finiteOr(d.emissionRate, 0.0f));
  d.startLifetime = std::max(0.0f, math::finiteOr(d.startLifetime, 0.0f));
  // May stay negative, which sends particles backwards along the emission direction.
  d.startSpeed = math::finiteOr(d.startSpeed, 0.0f);
  d.startSize = std::max(0.0f, math::finiteOr(d.startSize, 0.0f));
  d.coneAngle = math::clamp(math::finiteOr(d.coneAngle, 0.0f), 0.0f, 180.0f);
  d.shapeRadius = std::max(0.0f, math::finiteOr(d.shapeRadius, 0.0f));
  return d;
}

}  // namespace

ParticleSimulation::ParticleSimulation(const ParticleSystemDef& def, uint64_t seed)
    : def_(clampDef(def)) {
  setSeed(seed);
}

void ParticleSimulation::setDef(const ParticleSystemDef& def) {
  def_ = clampDef(def);
  // Signed, so that fewer particles than the maximum give a negative number, not a huge one. 1000
  // live with a new maximum of 600 erases the first 400.
  const auto excess = static_cast<std::ptrdiff_t>(particles_.size()) - def_.maxParticles;
  if (excess > 0) particles_.erase(particles_.begin(), particles_.begin() + excess);
}

void ParticleSimulation::setSeed(uint64_t seed) { rng_ = seed; }

// splitmix64: tiny, good enough for effects, identical on every platform.
float ParticleSimulation::random01() {
  uint64_t z = (rng_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  // The top 24 bits fit a float exactly, so the result is at least 0 and never reaches 1.
  return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

Vector3 ParticleSimulation::randomDirection(float coneDegrees) {
  // Uniform over the spherical cap around +z.
  const float cosMax = std::cos(coneDegrees * math::kDegToRad);
  // Equal steps in cosine cover equal areas of a sphere; equal steps in angle would crowd the
  // axis. At 90 degrees a draw of 0.5 gives a cosine of 0.5, 60 degrees off the axis.
  const float cosTheta = 1.0f - random01() * (1.0f - cosMax);
  const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  const float phi = random01() * 2.0f * math::kPi;
  return {sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
}

void ParticleSimulation::play() {
  // Calling play while playing leaves the running cycle alone.
  if (!playing_) {
    time_ = 0.0f;
    emitDebt_ = 0.0f;
  }
  playing_ = true;
}

void ParticleSimulation::stop(bool clearParticles) {
  playing_ = false;
  emitDebt_ = 0.0f;
  if (clearParticles) clear();
}

void ParticleSimulation::clear() { particles_.clear(); }

int ParticleSimulation::emit(int count, const EmitterPose& emitter) {
  const int room = def_.maxParticles - particleCount();
  const int n = std::clamp(count, 0, std::max(0, room));
  const Quaternion rot = emitter.rotation.normalized();
  for (int i = 0; i < n; ++i) {
    const Vector3 dir = randomDirection(def_.coneAngle);
    Vector3 offset = Vector3::zero();
    if (def_.shapeRadius > 0.0f) {
      // The cube root spreads points evenly by volume: half the radius holds an eighth of the
      // sphere, and a draw of 0.125 gives 0.5.
      offset = randomDirection(180.0f) * (def_.shapeRadius * std::cbrt(random01()));
    }
    Particle p;
    // World particles take the pose once, here; Local ones get it when they are drawn.
    if (def_.space == SimulationSpace::World) {
      p.position = emitter.position + rot * offset;
      p.velocity = rot * dir * def_.startSpeed;
    } else {
      p.position = offset;
      p.velocity = dir * def_.startSpeed;
    }
    p.startSize = def_.startSize;
    p.startColor = def_.startColor;
    p.startLifetime = def_.startLifetime;
    p.remainingLifetime = def_.startLifetime;
    particles_.push_back(p);
  }
  return n;
}

void ParticleSimulation::simulate(float dt, const EmitterPose& emitter) {
  dt = std::max(0.0f, math::finiteOr(dt, 0.0f));
  Vector3 g = def_.gravity * def_.gravityModifier;
  // Local velocities are in the emitter's axes, so gravity is turned into them to keep pulling
  // down in the world when the emitter is tilted.
  if (def_.space == SimulationSpace::Local) g = emitter.rotation.normalized().inverse() * g;

  // Stable removal keeps "newest last", which emit-then-read code relies on.
  std::erase_if(particles_, [dt](Particle& p) {
    p.remainingLifetime -= dt;
    return p.remainingLifetime <= 0.0f;
  });
  for (Particle& p : particles_) {
    p.velocity += g * dt;
    p.position += p.velocity * dt;
  }

  if (!playing_) return;
  float emitTime = dt;
  if (!def_.looping && time_ + dt >= def_.duration) {
    // The last step of a one-shot counts only the time left: at 4.9 of 5 seconds, a step of 0.2
    // emits for 0.1. The emission below still runs for it.
    emitTime = std::max(0.0f, def_.duration - time_);
    playing_ = false;
  }
  time_ += dt;
  if (def_.looping && def_.duration > 0.0f) time_ = math::repeat(time_, def_.duration);
  emitDebt_ += def_.emissionRate * emitTime;
  // The tolerance keeps float round-off from losing a particle: 10 per second
  // at 0.02 s frames gives exactly 10 in one second.
  const int due = static_cast<int>(std::floor(emitDebt_ + 1e-4f));
  // The fraction carries over to later steps. Particles that find no room in emit are paid off
  // too, so a full system builds up no backlog.
  emitDebt_ -= static_cast<float>(due);
  emit(due, emitter);
}

int ParticleSimulation::getParticles(std::span<Particle> out) const {
  const size_t n = std::min(out.size(), particles_.size());
  std::copy_n(particles_.begin(), n, out.begin());
  return static_cast<int>(n);
}

void ParticleSimulation::setParticles(std::span<const Particle> in) {
  const size_t n = std::min(in.size(), static_cast<size_t>(def_.maxParticles));
  particles_.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
}

void ParticleSimulation::appendBillboards(const EmitterPose& emitter,
                                          std::vector<Billboard>& out) const {
  const Quaternion rot = emitter.rotation.normalized();
  const bool local = def_.space == SimulationSpace::Local;
  out.reserve(out.size() + particles_.size());
  for (const Particle& p : particles_) {
    // 0 at birth, 1 at the end of life. With 1.25 of 5 seconds left it is 0.75, so an endSizeScale
    // of 0 leaves a quarter of the size.
    const float age = 1.0f - math::safeDivide(p.remainingLifetime, p.startLifetime, 0.0f);
    const Color tint = Color::lerp(Color::white(), def_.endTint, age);
    Billboard b;
    b.position = local ? emitter.position + rot * p.position : p.position;
    b.size = p.startSize * math::lerp(1.0f, def_.endSizeScale, age);
    b.color = p.startColor * tint;
    out.push_back(b);
  }
}

}  // namespace engine
