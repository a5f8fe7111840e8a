#include "engine/input/sdl_input.h"

#include <SDL.h>

#include <cmath>

namespace engine {

namespace {
// Keyboard scancodes for each engine key, in Key order.
constexpr SDL_Scancode kScancodes[kKeyCount] = {
    SDL_SCANCODE_A,         SDL_SCANCODE_B,      SDL_SCANCODE_C,      SDL_SCANCODE_D,
    SDL_SCANCODE_E,         SDL_SCANCODE_F,      SDL_SCANCODE_G,      SDL_SCANCODE_H,
    SDL_SCANCODE_I,         SDL_SCANCODE_J,      SDL_SCANCODE_K,      SDL_SCANCODE_L,
    SDL_SCANCODE_M,         SDL_SCANCODE_N,      SDL_SCANCODE_O,      SDL_SCANCODE_P,
    SDL_SCANCODE_Q,         SDL_SCANCODE_R,      SDL_SCANCODE_S,      SDL_SCANCODE_T,
    SDL_SCANCODE_U,         SDL_SCANCODE_V,      SDL_SCANCODE_W,      SDL_SCANCODE_X,
    SDL_SCANCODE_Y,         SDL_SCANCODE_Z,      SDL_SCANCODE_0,      SDL_SCANCODE_1,
    SDL_SCANCODE_2,         SDL_SCANCODE_3,      SDL_SCANCODE_4,      SDL_SCANCODE_5,
    SDL_SCANCODE_6,         SDL_SCANCODE_7,      SDL_SCANCODE_8,      SDL_SCANCODE_9,
    SDL_SCANCODE_SPACE,     SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_TAB,
    SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_UP,     SDL_SCANCODE_DOWN,   SDL_SCANCODE_LEFT,
    SDL_SCANCODE_RIGHT,     SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL,
    SDL_SCANCODE_RCTRL,     SDL_SCANCODE_LALT,   SDL_SCANCODE_RALT,   SDL_SCANCODE_F1,
    SDL_SCANCODE_F2,        SDL_SCANCODE_F3,     SDL_SCANCODE_F4,     SDL_SCANCODE_F5,
    SDL_SCANCODE_F6,        SDL_SCANCODE_F7,     SDL_SCANCODE_F8,     SDL_SCANCODE_F9,
    SDL_SCANCODE_F10,       SDL_SCANCODE_F11,    SDL_SCANCODE_F12,
};

constexpr float kStickDeadZone = 0.15f;

float stick(SDL_GameController* pad, SDL_GameControllerAxis axis, bool invert) {
  const float v = SDL_GameControllerGetAxis(pad, axis) / 32767.0f;
  const float out = std::fabs(v) < kStickDeadZone ? 0.0f : math::clamp(v, -1.0f, 1.0f);
  return invert ? -out : out;
}

float trigger(SDL_GameController* pad, SDL_GameControllerAxis axis) {
  return math::clamp(SDL_GameControllerGetAxis(pad, axis) / 32767.0f, 0.0f, 1.0f);
}
}  // namespace

struct SdlInputSource::Pad {
  SDL_GameController* controller = nullptr;
  ~Pad() {
    if (controller) SDL_GameControllerClose(controller);
  }
};

SdlInputSource::SdlInputSource() : pad_(std::make_unique<Pad>()) {
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

SdlInputSource::~SdlInputSource() {
  pad_.reset();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

Vector2 SdlInputSource::toScreen(float x, float y) const {
  // SDL counts from the top-left; the UI and the game from the bottom-left.
  const float sx = math::safeDivide(screen_.x, logical_.x, 1),
              sy = math::safeDivide(screen_.y, logical_.y, 1);
  return {x * sx, screen_.y - y * sy};
}

void SdlInputSource::handleEvent(const void* sdlEvent) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
  switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
      if (fingers_.size() >= kMaxTouches &&
          !fingers_.contains(static_cast<int>(e.tfinger.fingerId)))
        break;  // more fingers than any screen tracks: a faulty device or driver
      fingers_[static_cast<int>(e.tfinger.fingerId)] = {
          toScreen(e.tfinger.x * logical_.x, e.tfinger.y * logical_.y)};
      break;
    case SDL_FINGERUP:
      if (auto it = fingers_.find(static_cast<int>(e.tfinger.fingerId)); it != fingers_.end())
        it->second.down = false;
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // already a finger
      mouse_ = toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      mouseMotion_ +=
          Vector2{static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel)};
      if (auto it = fingers_.find(kMouseFinger); it != fingers_.end() && it->second.down)
        it->second.position = mouse_;
      break;
    case SDL_MOUSEWHEEL:
      wheel_ += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
      device_ = InputDevice::Mouse;
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      mouse_ = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      if (!SDL_GetRelativeMouseMode()) fingers_[kMouseFinger] = {mouse_};
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) break;
      if (auto it = fingers_.find(kMouseFinger); it != fingers_.end()) it->second.down = false;
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (!pad_->controller) pad_->controller = SDL_GameControllerOpen(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (pad_->controller && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(
                                  pad_->controller)) == e.cdevice.which) {
        SDL_GameControllerClose(pad_->controller);
        pad_->controller = nullptr;
      }
      break;
    case SDL_WINDOWEVENT:
      // Focus lost: every finger lifts as cancelled, nothing stays held.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        for (auto& [id, f] : fingers_) f.cancelled = true;
      break;
    default:
      break;
  }
}

void SdlInputSource::poll(const InputClock&, InputFrame& out) {
  for (auto it = fingers_.begin(); it != fingers_.end();) {
    Finger& f = it->second;
    if (f.cancelled) {
      out.touches.push_back({it->first, TouchReport::Kind::Cancel, f.position});
      it = fingers_.erase(it);
    } else if (!f.down) {
      out.touches.push_back({it->first, TouchReport::Kind::Up, f.position});
      it = fingers_.erase(it);
    } else {
      out.touches.push_back({it->first, TouchReport::Kind::Down, f.position});
      ++it;
    }
  }
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  for (int k = 0; k < kKeyCount; ++k) out.keys[static_cast<size_t>(k)] = keys[kScancodes[k]] != 0;
  const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
  out.mouseButtons[static_cast<size_t>(MouseButton::Left)] = (buttons & SDL_BUTTON_LMASK) != 0;
  out.mouseButtons[static_cast<size_t>(MouseButton::Right)] = (buttons & SDL_BUTTON_RMASK) != 0;
  out.mouseButtons[static_cast<size_t>(MouseButton::Middle)] = (buttons & SDL_BUTTON_MMASK) != 0;
  out.mousePosition = mouse_;
  // Pointer motion this frame for desktop look: 20 px is a full axis.
  constexpr float kPixelsPerAxis = 20.0f;
  out.axes.push_back({"Mouse X", math::clamp(mouseMotion_.x / kPixelsPerAxis, -1.0f, 1.0f)});
  out.axes.push_back({"Mouse Y", math::clamp(mouseMotion_.y / kPixelsPerAxis, -1.0f, 1.0f)});
  out.mouseMotion = mouseMotion_;
  out.wheel = wheel_;
  out.device = device_;
  mouseMotion_ = {};
  wheel_ = 0;
  if (SDL_GameController* pad = pad_->controller) {
    for (int b = 0; b < kPadButtonCount; ++b)
      out.padButtons[static_cast<size_t>(b)] =
          SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b)) != 0;
    out.axes.push_back(
        {std::string(axes::kPadLeftX), stick(pad, SDL_CONTROLLER_AXIS_LEFTX, false)});
    out.axes.push_back({std::string(axes::kPadLeftY), stick(pad, SDL_CONTROLLER_AXIS_LEFTY, true)});
    out.axes.push_back(
        {std::string(axes::kPadRightX), stick(pad, SDL_CONTROLLER_AXIS_RIGHTX, false)});
    out.axes.push_back(
        {std::string(axes::kPadRightY), stick(pad, SDL_CONTROLLER_AXIS_RIGHTY, true)});
    out.axes.push_back(
        {std::string(axes::kPadLeftTrigger), trigger(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT)});
    out.axes.push_back(
        {std::string(axes::kPadRightTrigger), trigger(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)});
    out.axes.push_back({std::string(axes::kMoveX), stick(pad, SDL_CONTROLLER_AXIS_LEFTX, false)});
    out.axes.push_back({std::string(axes::kMoveY), stick(pad, SDL_CONTROLLER_AXIS_LEFTY, true)});
    out.axes.push_back({std::string(axes::kLookX), stick(pad, SDL_CONTROLLER_AXIS_RIGHTX, false)});
    out.axes.push_back({std::string(axes::kLookY), stick(pad, SDL_CONTROLLER_AXIS_RIGHTY, true)});
  }
}

}  // namespace engine
