/*
 * Turns the stored display values into ones the game can use directly, with a usable frame rate
 * whatever the profile holds.
 */
#include "engine/platform/display_settings.h"

#include <fmt/format.h>

#include <algorithm>

namespace engine {

DisplaySettings displaySettingsFrom(const SettingsStore& settings) {
  DisplaySettings out;
  out.fullscreen = settings.getInt(kFullscreenKey, 0) != 0;
  // Checked before reading, because getInt gives its fallback for another type too and would hide
  // the mistake. An absent key has no type and passes through as 60.
  const std::optional<SettingType> type = settings.typeOf(kFrameRateCapKey);
  if (type && *type != SettingType::Int) {
    out.problem = fmt::format("settings: '{}' is not a whole number; using {} frames a second",
                              kFrameRateCapKey, kDefaultFrameRateCap);
    return out;
  }
  const std::int32_t cap = settings.getInt(kFrameRateCapKey, kDefaultFrameRateCap);
  out.frameRateCap = std::clamp(cap, kLowestFrameRateCap, kHighestFrameRateCap);
  if (out.frameRateCap != cap) {
    out.problem = fmt::format("settings: '{}' is {}, outside {}..{}; using {} frames a second",
                              kFrameRateCapKey, cap, kLowestFrameRateCap, kHighestFrameRateCap,
                              out.frameRateCap);
  }
  return out;
}

}  // namespace engine
