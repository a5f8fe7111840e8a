#include "player/weapons/weapon_rumble.h"

#include <cmath>

#include "engine/core/math.h"

namespace kestrel {

using engine::math::clamp01;

engine::Rumble shotRumble(float kickUp) {
  const float kick = std::isfinite(kickUp) ? std::fabs(kickUp) : 0.0f;
  // The light motor carries a shot; only a heavy kick reaches the heavy one.
  return {clamp01(kick / 30.0f), clamp01(0.1f + kick / 12.0f), 0.07f};
}

engine::Rumble blastRumble(float distance) {
  if (!(distance >= 0) || distance > kBlastRumbleRange) return {};
  const float nearness = 1.0f - distance / kBlastRumbleRange;
  return {clamp01(0.45f + 0.55f * nearness), clamp01(0.3f + 0.5f * nearness),
          0.35f + 0.35f * nearness};
}

}  // namespace kestrel
