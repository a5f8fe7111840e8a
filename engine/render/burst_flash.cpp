/*
 * Turns a change in the watched particle system's burst count into a timestamp, and derives both
 * the light and the camera shake from that timestamp's age. update compares counts and fire stores
 * the time, while light and shakeAt only read, so they can be asked for any moment in any order. A
 * new burst overwrites the time: effects restart and do not add up.
 */
#include "engine/render/burst_flash.h"

#include <cmath>

#include "engine/core/runtime.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"

namespace engine {

void BurstFlash::reflect(TypeBuilder& t) {
  t.field("trigger", &BurstFlash::trigger)
      .field("color", &BurstFlash::color)
      .field("intensity", &BurstFlash::intensity)
      .field("range", &BurstFlash::range)
      .field("duration", &BurstFlash::duration)
      .field("shakeAmplitude", &BurstFlash::shakeAmplitude)
      .field("shakeRange", &BurstFlash::shakeRange)
      .field("shakeDuration", &BurstFlash::shakeDuration)
      .operation("Fire", &BurstFlash::fire);
}

void BurstFlash::onEnable() {
  runtime().system<RenderSystem>().add(*this);
  // Bursts from before this one was listening are not ours to show.
  if (const ParticleSystem* p = trigger.get(); p && seenBursts_ < 0) seenBursts_ = p->burstCount();
}
void BurstFlash::onDisable() { runtime().system<RenderSystem>().remove(*this); }

void BurstFlash::fire() { firedAt_ = time().time(); }

void BurstFlash::update() {
  const ParticleSystem* p = trigger.get();
  if (!p) return;
  // A negative count means no baseline yet, so the first look only records one. Several bursts
  // between two updates give one flash.
  if (seenBursts_ >= 0 && p->burstCount() != seenBursts_) fire();
  seenBursts_ = p->burstCount();
}

bool BurstFlash::light(float now, PointLight& out) const {
  const float age = now - firedAt_;
  if (age < 0.0f || duration <= 0.0f || age >= duration) return false;
  const float fade = 1.0f - age / duration;
  // Squared fade: halfway through, the default intensity 6 has dropped to 1.5.
  out = {transform().position(), color, intensity * fade * fade, range};
  return true;
}

float BurstFlash::shakeAt(float now, Vector3 eye) const {
  const float age = now - firedAt_;
  if (age < 0.0f || shakeDuration <= 0.0f || age >= shakeDuration || shakeRange <= 0.0f)
    return 0.0f;
  const float distance = (eye - transform().position()).magnitude();
  // At 12.5 m of 25, near is 0.5 and the jolt starts at a quarter of shakeAmplitude.
  const float near = std::clamp(1.0f - distance / shakeRange, 0.0f, 1.0f);
  return shakeAmplitude * near * near * (1.0f - age / shakeDuration);
}

Vector3 shakeOffset(float metres, float now) {
  if (metres <= 0.0f) return Vector3::zero();
  // Incommensurate frequencies: a rattle, not a wobble.
  return Vector3{std::sin(now * 71.0f), std::sin(now * 57.0f + 1.3f),
                 std::sin(now * 63.0f + 2.1f) * 0.5f} *
         metres;
}

}  // namespace engine
