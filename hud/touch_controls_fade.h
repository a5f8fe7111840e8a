#pragma once
// The on-screen controls step aside while the player uses mouse and keys or a
// pad, and come back with the first touch.
//
// It runs after the input and before the UI routes the frame's touches, so
// the touch that brings the controls back also presses the one it lands on.
#include <vector>

#include "engine/core/runtime.h"
#include "engine/input/input_state.h"
#include "engine/ui/canvas.h"

namespace kestrel {

class TouchControlsFade : public engine::System {
 public:
  static constexpr float kFadeOutSeconds = 0.4f;
  // Quick, so a control is there as soon as the finger looks for it.
  static constexpr float kFadeInSeconds = 0.15f;

  explicit TouchControlsFade(engine::Runtime& runtime) : System(runtime) {}
  // After the input (-1000), before the UI routes the touches (-900).
  int order() const override { return -950; }
  void beginFrame() override;

  // `group` shows at `opacity` while touch is in use; a group that does not
  // fade keeps its opacity whatever the device.
  void add(engine::CanvasGroup& group, float opacity, bool fades);

  // Whether the device that spoke last leaves the controls on the screen.
  static bool showsTouchControls(engine::InputDevice device);
  // 1 shown, 0 gone.
  float visibility() const { return visibility_; }

 private:
  struct Entry {
    engine::Ref<engine::CanvasGroup> group;
    float opacity = 1;
    bool fades = true;
  };
  void applyAlphas();

  float visibility_ = 1;
  std::vector<Entry> entries_;
};

}  // namespace kestrel
