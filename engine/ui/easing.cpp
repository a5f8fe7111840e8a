/*
 * Turns elapsed time into eased values and curve names into enumerators. advance adds up the
 * seconds, progress makes them a fraction of the duration, ease bends that fraction, and
 * tweenValue blends with the result. kNames is indexed by the enumerator's value, so it must keep
 * the order of Ease.
 */
#include "engine/ui/easing.h"

#include <array>
#include <cmath>

namespace engine {
namespace {

// Overshoot of the back curves: about 10% past the target at its peak.
constexpr float kBack = 1.70158f;
// InOutBack halves the height of each half curve, so it needs a larger constant, about 2.59, for
// the same 10%: u * u * ((c + 1) * u - c) bottoms out near -0.2, which the division by 2 makes
// -0.1.
constexpr float kBackInOut = kBack * 1.525f;

constexpr std::array<std::string_view, static_cast<std::size_t>(Ease::Count)> kNames = {
    "linear",       "easeInQuad",     "easeOutQuad",   "easeInOutQuad", "easeInCubic",
    "easeOutCubic", "easeInOutCubic", "easeInSine",    "easeOutSine",   "easeInOutSine",
    "easeInBack",   "easeOutBack",    "easeInOutBack",
};

constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

float ease(Ease curve, float t) {
  if (!(t > 0)) return 0;  // NaN too
  if (t >= 1) return 1;
  const float pi = math::kPi;
  switch (curve) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: {
      // u falls from 1 at t = 0.5 to 0 at t = 1, so the halves meet at 0.5. At t = 0.75, u is 0.5
      // and the result 0.875.
      const float u = -2 * t + 2;
      return t < 0.5f ? 2 * t * t : 1 - u * u / 2;
    }
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float u = 1 - t;
      return 1 - u * u * u;
    }
    case Ease::InOutCubic: {
      const float u = -2 * t + 2;
      return t < 0.5f ? 4 * t * t * t : 1 - u * u * u / 2;
    }
    case Ease::InSine:
      return 1 - std::cos(t * pi / 2);
    case Ease::OutSine:
      return std::sin(t * pi / 2);
    case Ease::InOutSine:
      return -(std::cos(pi * t) - 1) / 2;
    case Ease::InBack:
      return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
      const float u = t - 1;
      return 1 + (kBack + 1) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
      const float c = kBackInOut;
      if (t < 0.5f) {
        const float u = 2 * t;
        return u * u * ((c + 1) * u - c) / 2;
      }
      const float u = 2 * t - 2;
      return (u * u * ((c + 1) * u + c) + 2) / 2;
    }
    // With no default label, a compiler that checks enum switches can point out a curve without a
    // case.
    case Ease::Count:
      break;
  }
  return t;
}

std::string_view easeName(Ease curve) {
  const auto i = static_cast<std::size_t>(curve);
  return i < kNames.size() ? kNames[i] : std::string_view{};
}

std::optional<Ease> easeFromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const std::string_view n = kNames[i];
    if (n.size() != name.size()) continue;
    bool same = true;
    for (std::size_t j = 0; j < n.size() && same; ++j) same = lower(n[j]) == lower(name[j]);
    if (same) return static_cast<Ease>(i);
  }
  return std::nullopt;
}

void TweenTiming::advance(float seconds) {
  if (seconds > 0 && std::isfinite(seconds)) elapsed += seconds;
}

float TweenTiming::progress() const {
  // Asked before dividing: a duration of 0 with nothing elapsed is already done, so it gives 1 and
  // not 0 / 0.
  if (done()) return 1;
  return math::clamp01(elapsed / duration);
}

float tweenValue(float from, float to, const TweenTiming& timing) {
  if (timing.done()) return to;
  // Unclamped so that the back curves can pass the ends: from 0 to 100, OutBack at half time gives
  // about 108.8.
  return math::lerpUnclamped(from, to, timing.eased());
}

Vector2 tweenValue(Vector2 from, Vector2 to, const TweenTiming& timing) {
  return {tweenValue(from.x, to.x, timing), tweenValue(from.y, to.y, timing)};
}

Vector3 tweenValue(Vector3 from, Vector3 to, const TweenTiming& timing) {
  return {tweenValue(from.x, to.x, timing), tweenValue(from.y, to.y, timing),
          tweenValue(from.z, to.z, timing)};
}

}  // namespace engine
