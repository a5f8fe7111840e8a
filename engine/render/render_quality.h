#pragma once
// The player's graphics setting: a profile key that turns the sun's shadows
// and ambient occlusion off for machines too slow for them.

#include <string_view>

#include "engine/platform/settings_store.h"
#include "engine/render/frame.h"

namespace engine {

// Integer; 0 turns shadows and occlusion off, anything else (or no key) leaves them on.
inline constexpr std::string_view kRenderShadowsKey = "renderShadows";

RenderFeatures renderFeaturesFrom(const SettingsStore& settings);

}  // namespace engine
