/*
 * Formats load progress for display and, on each poll, releases a held load once its progress
 * reaches the hold; without a load, poll() reports 0.
 */
#include "menus/scene_loading.h"

#include <cmath>

#include <fmt/format.h>

namespace kestrel {

std::string formatLoadPercentage(float progress) {
  const float percent = progress * 100.0f;
  const double rounded = std::round(static_cast<double>(percent) * 100.0) / 100.0;
  return fmt::format("{}", rounded) + " %";
}

float HeldSceneLoad::poll() {
  if (!load) return 0;
  const float p = load->progress();
  if (p >= kActivationProgress) load->allowSceneActivation = true;
  return p;
}

}  // namespace kestrel
