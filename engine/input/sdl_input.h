#pragma once
// Live input from the window: multi-touch fingers, the mouse (also as a finger, so the
// touch controls work on a desktop, while the pointer is not captured), the keyboard, the
// game controllers and a gyro. Fed with the window's SDL events; polled once per frame by
// the InputSystem.
//
// Events are played in the order they came. A press and its release in one batch would be
// one frame apart at most and the game would see neither, so the batch stops before the
// event that undoes a change made in this frame; the rest waits for the next frame.

#include <memory>

#include "engine/input/input_state.h"

namespace engine {

class SdlInputSource final : public InputSource {
 public:
  SdlInputSource();
  ~SdlInputSource() override;
  SdlInputSource(const SdlInputSource&) = delete;
  SdlInputSource& operator=(const SdlInputSource&) = delete;

  // One SDL event (passed as void* so callers never see SDL's types).
  void handleEvent(const void* sdlEvent);
  // The window's size in SDL's (logical) units and in drawn pixels; they
  // differ on high-DPI screens, and the game works in drawn pixels.
  void setScreenSize(Vector2 logical, Vector2 pixels);
  void poll(const InputClock& clock, InputFrame& out) override;

  // On the pad the player used first (of those still plugged in).
  void rumble(const Rumble& request) override;
  // Relative mouse mode, held only while the window has the focus.
  void setPointerCaptured(bool captured) override;
  // Wanted and the window has the focus (whether the video driver can hold it or not).
  bool pointerHeld() const;

  // Pads plugged in, and whether one of them is the player's.
  int padCount() const;
  bool hasActivePad() const;

  // Finger id the mouse's left button reports as.
  static constexpr int kMouseFinger = 1000;
  // Events held at most; a flood beyond it (a stuck device) drops the oldest motion first.
  static constexpr std::size_t kMostPendingEvents = 4096;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
