#pragma once
// Easing curves and tween timing.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/math.h"

namespace engine {

enum class Ease : std::uint8_t {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,   // pulls back below 0 before it goes
  OutBack,  // overshoots past 1, then settles
  InOutBack,
  Count
};

// The curve at t (clamped to 0..1). Exactly 0 at 0 and exactly 1 at 1; the back curves
// leave 0..1 in between.
float ease(Ease curve, float t);

// Names as scene files write them: "linear", "easeInQuad", "easeOutQuad", "easeInOutQuad",
// "easeInCubic", ..., "easeInSine", ..., "easeInBack", "easeOutBack", "easeInOutBack".
std::string_view easeName(Ease curve);
// Case-insensitive.
std::optional<Ease> easeFromName(std::string_view name);

// Time through one tween. Seconds are whatever clock drives it (scaled time for UI).
struct TweenTiming {
  float duration = 0;  // seconds; 0 or less finishes at the first step
  float elapsed = 0;   // seconds
  Ease curve = Ease::Linear;

  // Negative or non-finite steps count as 0.
  void advance(float seconds);
  // Done within 10 microseconds of the end, so that frame times that add up to the
  // duration but for rounding do not cost a frame.
  bool done() const { return !(elapsed < duration - 1e-5f); }
  // elapsed / duration in 0..1.
  float progress() const;
  float eased() const { return ease(curve, progress()); }
};

// The value of a tween from `from` to `to`; exactly `to` once done.
float tweenValue(float from, float to, const TweenTiming& timing);
Vector2 tweenValue(Vector2 from, Vector2 to, const TweenTiming& timing);
Vector3 tweenValue(Vector3 from, Vector3 to, const TweenTiming& timing);

}  // namespace engine
