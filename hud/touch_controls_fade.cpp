/*
 * Moves one shared visibility towards 1 or 0 each frame, by the input device used last, and
 * multiplies it into the alpha of the registered canvas groups.
 */
#include "hud/touch_controls_fade.h"

#include <algorithm>

#include "engine/input/input_system.h"

namespace kestrel {

bool TouchControlsFade::showsTouchControls(engine::InputDevice device) {
  // Before anything spoke the game is a touch game.
  return device == engine::InputDevice::Touch || device == engine::InputDevice::None;
}

void TouchControlsFade::add(engine::CanvasGroup& group, float opacity, bool fades) {
  entries_.push_back({engine::Ref<engine::CanvasGroup>(&group), opacity, fades});
  // Applied at once, so a group added while the controls are faded out does not flash up for a
  // frame.
  applyAlphas();
}

void TouchControlsFade::beginFrame() {
  const engine::InputDevice device = runtime().system<engine::InputSystem>().state().lastDevice();
  // Unscaled time keeps the fade moving at time scale 0. A frame of 0.1 s takes 0.25 off on the
  // way out.
  const float dt = runtime().time().unscaledDeltaTime();
  if (showsTouchControls(device)) {
    visibility_ = std::min(1.0f, visibility_ + dt / kFadeInSeconds);
  } else {
    visibility_ = std::max(0.0f, visibility_ - dt / kFadeOutSeconds);
  }
  std::erase_if(entries_, [](const Entry& e) { return !e.group; });
  applyAlphas();
}

void TouchControlsFade::applyAlphas() {
  for (const Entry& e : entries_) {
    // An opacity of 0.6 at half visibility gives 0.3.
    if (e.group) e.group->alpha = e.opacity * (e.fades ? visibility_ : 1.0f);
  }
}

}  // namespace kestrel
