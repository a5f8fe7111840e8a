#pragma once
// Live input from the window: multi-touch fingers, the mouse as a finger (so
// the touch controls work on a desktop), the keyboard, mouse buttons and a
// game controller mapped to the named pad axes. Fed with the window's SDL
// events; polled once per frame by the InputSystem.

#include <map>
#include <memory>

#include "engine/input/input_state.h"

namespace engine {

class SdlInputSource final : public InputSource {
 public:
  SdlInputSource();
  ~SdlInputSource() override;

  // One SDL event (passed as void* so callers never see SDL's types).
  void handleEvent(const void* sdlEvent);
  // The window's size in SDL's (logical) units and in drawn pixels; they
  // differ on high-DPI screens, and the game works in drawn pixels.
  void setScreenSize(Vector2 logical, Vector2 pixels) {
    logical_ = logical;
    screen_ = pixels;
  }
  void poll(const InputClock& clock, InputFrame& out) override;

  // Finger id the mouse's left button reports as.
  static constexpr int kMouseFinger = 1000;

 private:
  struct Finger {
    Vector2 position;
    bool down = true;
    bool cancelled = false;
  };
  Vector2 toScreen(float x, float y) const;

  Vector2 logical_{1280, 720};
  Vector2 screen_{1280, 720};
  std::map<int, Finger> fingers_;
  Vector2 mouse_;
  Vector2 mouseMotion_;
  float wheel_ = 0;
  InputDevice device_ = InputDevice::None;
  struct Pad;
  std::unique_ptr<Pad> pad_;
};

}  // namespace engine
