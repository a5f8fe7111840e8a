#include "hud/touch_controls_fade.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/input/input_state.h"
#include "engine/input/input_system.h"
#include "engine/input/sdl_input.h"

namespace kestrel {

namespace {
// A pad's stick resting a little off centre is not the player speaking.
constexpr float kPadDeadZone = 0.3f;
constexpr std::string_view kPadAxes[] = {engine::axes::kMoveX, engine::axes::kMoveY,
                                         engine::axes::kLookX, engine::axes::kLookY};

bool anyMouseButton(const engine::InputState& input) {
  for (int b = 0; b < engine::kMouseButtonCount; ++b) {
    if (input.mouseButton(static_cast<engine::MouseButton>(b))) return true;
  }
  return false;
}
}  // namespace

InputDevice LastDeviceWatch::update(const engine::InputState& input) {
  const engine::Vector2 mouse = input.mousePosition();
  const bool mouseMoved = mouseSeen_ && (mouse.x != mouse_.x || mouse.y != mouse_.y);
  mouse_ = mouse;
  mouseSeen_ = true;

  // The live source reports the mouse's left button as a finger of its own.
  const auto touches = input.touches();
  const bool touched = std::any_of(touches.begin(), touches.end(), [](const engine::Touch& t) {
    return t.phase == engine::TouchPhase::Began &&
           t.fingerId != engine::SdlInputSource::kMouseFinger;
  });
  const bool pad = std::any_of(std::begin(kPadAxes), std::end(kPadAxes), [&](std::string_view a) {
    return std::fabs(input.axis(a)) > kPadDeadZone;
  });
  if (touched) {
    device_ = InputDevice::Touch;
  } else if (input.anyKey() || anyMouseButton(input) || mouseMoved) {
    device_ = InputDevice::MouseAndKeys;
  } else if (pad) {
    device_ = InputDevice::Pad;
  }
  return device_;
}

void TouchControlsFade::add(engine::CanvasGroup& group, float opacity, bool fades) {
  entries_.push_back({engine::Ref<engine::CanvasGroup>(&group), opacity, fades});
  applyAlphas();
}

void TouchControlsFade::beginFrame() {
  // Before the UI has written the on-screen stick's axes: what is read here
  // came from the devices alone.
  const InputDevice device = watch_.update(runtime().system<engine::InputSystem>().state());
  const float dt = runtime().time().unscaledDeltaTime();
  if (device == InputDevice::Touch) {
    visibility_ = std::min(1.0f, visibility_ + dt / kFadeInSeconds);
  } else {
    visibility_ = std::max(0.0f, visibility_ - dt / kFadeOutSeconds);
  }
  std::erase_if(entries_, [](const Entry& e) { return !e.group; });
  applyAlphas();
}

void TouchControlsFade::applyAlphas() {
  for (const Entry& e : entries_) {
    if (e.group) e.group->alpha = e.opacity * (e.fades ? visibility_ : 1.0f);
  }
}

}  // namespace kestrel
