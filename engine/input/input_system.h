#pragma once
// The runtime's input: polls its source first thing in every frame and keeps the frame's
// InputState for everyone to read. With no source the input is empty.

#include <memory>
#include <string>

#include "engine/core/runtime.h"
#include "engine/input/input_state.h"

namespace engine {

class InputScriptRecorder;

class InputSystem : public System {
 public:
  explicit InputSystem(Runtime& runtime) : System(runtime) {}
  // Before everything else in the frame, the UI included.
  int order() const override { return -1000; }
  void beginFrame() override;

  const InputState& state() const { return state_; }
  // For on-screen controls that write axes.
  InputState& state() { return state_; }

  // The source's frame numbers and times count from the first frame after this call.
  void setSource(std::unique_ptr<InputSource> source);
  InputSource* source() const { return source_.get(); }
  // Plays an input script in place of the current source. Returns the error text, empty on
  // success (the current source is kept when the script is refused).
  std::string playScript(const std::string& path);
  // Records every frame's input into `recorder` (null stops); not owned.
  void setRecorder(InputScriptRecorder* recorder) { recorder_ = recorder; }

  // Shakes the pad in use, where it can (hits, blasts). Values are kept within 0..1 and
  // 0..kMostRumbleSeconds; the last request is kept for whoever wants to know.
  void rumble(Rumble request);
  const Rumble& lastRumble() const { return lastRumble_; }
  int rumbleCount() const { return rumbleCount_; }
  static constexpr float kMostRumbleSeconds = 2.0f;

  // The game asks for the pointer in play and lets it go on pause, in menus and when the
  // window loses focus; the live window holds it only while it has the focus.
  void setPointerCaptured(bool captured);
  bool pointerCaptured() const { return pointerCaptured_; }

 private:
  InputState state_;
  std::unique_ptr<InputSource> source_;
  InputScriptRecorder* recorder_ = nullptr;
  InputFrame frame_;
  InputClock clock_;
  Rumble lastRumble_;
  int rumbleCount_ = 0;
  bool pointerCaptured_ = false;
};

}  // namespace engine
