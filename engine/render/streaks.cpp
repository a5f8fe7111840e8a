/*
 * Moves short-lived streaks along rays and turns the live ones into ribbons. launch fills a slot
 * of a pool sized in awake, and nothing about its movement is stored afterwards: streakSpan works
 * out position and fade from the streak's age whenever asked. update only frees slots whose fade
 * has run out, so the readers check the fade as well as the live flag.
 */
#include "engine/render/streaks.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/render/render_system.h"

namespace engine {

namespace {

constexpr int kMostStreaks = 256;  // a scene value beyond this is a typo, not a wish

}  // namespace

StreakSpan streakSpan(float distance, float length, float life, float age) {
  StreakSpan s;
  // Written as negations so that NaN is refused too; the empty span has fade 0 and counts as gone.
  if (!(distance > 0) || !(life > 0) || !(age >= 0) || age >= life) return s;
  const float segment = std::clamp(length, 0.0f, distance);
  const float progress = age / life;
  // A 3 m segment on a 30 m ray, halfway through its life, has its tail at 27 * 0.5 = 13.5, its
  // head at 16.5 and fade 0.75.
  s.tail = (distance - segment) * progress;
  s.head = s.tail + segment;
  // Bright for most of the way, gone as it lands.
  s.fade = 1.0f - progress * progress;
  return s;
}

void StreakRenderer::reflect(TypeBuilder& t) {
  t.field("capacity", &StreakRenderer::capacity)
      .field("speed", &StreakRenderer::speed)
      .field("length", &StreakRenderer::length)
      .field("minLife", &StreakRenderer::minLife)
      .field("maxLife", &StreakRenderer::maxLife)
      .field("widthPerMetre", &StreakRenderer::widthPerMetre)
      .field("headColor", &StreakRenderer::headColor)
      .field("tailColor", &StreakRenderer::tailColor);
}

void StreakRenderer::awake() {
  // A later change of capacity has no effect until this runs again. Zero or less leaves no slots,
  // and launch then returns false.
  pool_.assign(static_cast<size_t>(std::clamp(capacity, 0, kMostStreaks)), Streak{});
}

void StreakRenderer::onEnable() { runtime().system<RenderSystem>().add(*this); }
void StreakRenderer::onDisable() { runtime().system<RenderSystem>().remove(*this); }

bool StreakRenderer::launch(Vector3 from, Vector3 to) {
  const Vector3 ray = to - from;
  const float distance = ray.magnitude();
  if (pool_.empty() || !(distance > math::kEpsilon) || !std::isfinite(distance)) return false;
  auto slot = std::find_if(pool_.begin(), pool_.end(), [](const Streak& s) { return !s.live; });
  // Launch times may be equal within a frame, so the sequence number decides which is oldest.
  if (slot == pool_.end())
    slot = std::min_element(pool_.begin(), pool_.end(), [](const Streak& a, const Streak& b) {
      return a.sequence < b.sequence;
    });
  // Keeps life above zero and hi no lower than lo, as std::clamp requires. With the defaults, 30 m
  // takes 0.1 s, 3 m is raised to 0.04 and 150 m is cut to 0.25.
  const float lo = std::max(0.001f, minLife), hi = std::max(lo, maxLife);
  slot->from = from;
  slot->direction = ray / distance;
  slot->distance = distance;
  slot->life = speed > 0 ? std::clamp(distance / speed, lo, hi) : hi;
  slot->launchedAt = time().time();
  slot->live = true;
  slot->sequence = launches_++;
  return true;
}

StreakSpan StreakRenderer::spanOf(const Streak& s) const {
  return streakSpan(s.distance, length, s.life, time().time() - s.launchedAt);
}

void StreakRenderer::update() {
  for (Streak& s : pool_)
    if (s.live && spanOf(s).fade <= 0) s.live = false;
}

int StreakRenderer::activeCount() const {
  return static_cast<int>(std::count_if(
      pool_.begin(), pool_.end(), [&](const Streak& s) { return s.live && spanOf(s).fade > 0; }));
}

bool StreakRenderer::liveSegment(int index, Vector3& tail, Vector3& head, float& fade) const {
  for (const Streak& s : pool_) {
    if (!s.live) continue;
    const StreakSpan span = spanOf(s);
    // The fade is tested first, so a spent streak does not use up a count of index.
    if (span.fade <= 0 || index-- > 0) continue;
    tail = s.from + s.direction * span.tail;
    head = s.from + s.direction * span.head;
    fade = span.fade;
    return true;
  }
  return false;
}

void StreakRenderer::appendStrips(std::vector<LineStrip>& out, Vector3 eye) const {
  Vector3 tail, head;
  float fade = 0;
  for (int i = 0; liveSegment(i, tail, head, fade); ++i) {
    LineStrip strip;
    strip.points = {tail, head};
    strip.startWidth = widthPerMetre * Vector3::distance(eye, tail);
    strip.endWidth = widthPerMetre * Vector3::distance(eye, head);
    strip.startColor = tailColor;
    strip.endColor = headColor;
    strip.startColor.a *= fade;
    strip.endColor.a *= fade;
    strip.additive = true;
    out.push_back(std::move(strip));
  }
}

}  // namespace engine
