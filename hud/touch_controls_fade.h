#pragma once
// The on-screen controls step aside while the player uses mouse and keys or a
// pad, and come back with the first touch.
//
// It runs after the input and before the UI routes the frame's touches, so
// the touch that brings the controls back also presses the one it lands on.
#include <vector>

#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/ui/canvas.h"

namespace engine {
class InputState;
}  // namespace engine

namespace kestrel {

enum class InputDevice { Touch, MouseAndKeys, Pad };

// The device that last spoke, from one frame of input at a time.
class LastDeviceWatch {
 public:
  InputDevice update(const engine::InputState& input);
  InputDevice device() const { return device_; }

 private:
  InputDevice device_ = InputDevice::Touch;
  engine::Vector2 mouse_;
  bool mouseSeen_ = false;
};

class TouchControlsFade : public engine::System {
 public:
  static constexpr float kFadeOutSeconds = 0.4f;
  // Quick, so a control is there as soon as the finger looks for it.
  static constexpr float kFadeInSeconds = 0.15f;

  explicit TouchControlsFade(engine::Runtime& runtime) : System(runtime) {}
  int order() const override { return -950; }
  void beginFrame() override;

  // `group` shows at `opacity` while touch is in use; a group that does not
  // fade keeps its opacity whatever the device.
  void add(engine::CanvasGroup& group, float opacity, bool fades);

  InputDevice device() const { return watch_.device(); }
  // 1 shown, 0 gone.
  float visibility() const { return visibility_; }

 private:
  struct Entry {
    engine::Ref<engine::CanvasGroup> group;
    float opacity = 1;
    bool fades = true;
  };
  void applyAlphas();

  LastDeviceWatch watch_;
  float visibility_ = 1;
  std::vector<Entry> entries_;
};

}  // namespace kestrel
