/*
 * Turns the stored graphics setting into the feature flags a frame carries.
 */
#include "engine/render/render_quality.h"

namespace engine {

RenderFeatures renderFeaturesFrom(const SettingsStore& settings) {
  RenderFeatures f;
  if (settings.getInt(kRenderShadowsKey, 1) == 0) f.shadows = f.occlusion = false;
  return f;
}

}  // namespace engine
