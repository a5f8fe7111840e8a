#pragma once
// How long the main loop rests after a frame, so a live window draws no faster than it
// has to: the screen's vertical sync where it holds the rate, else the player's frame rate
// cap, and a few frames a second while the window is hidden or in the background.

namespace kestrel {

struct PacingConditions {
  bool focused = true;
  bool visible = true;
  bool vsync = false;  // asked for and accepted by the driver (which may still not wait)
  int frameRateCap = 60;
};

class FramePacer {
 public:
  static constexpr int kBackgroundFrameRate = 4;

  // `busy` is the seconds from the start of this frame to its end (after the swap), not
  // counting the last rest. Returns the seconds to rest before the next frame.
  double restAfter(double busy, const PacingConditions& conditions);
  // Whether vsync is taken to be holding the rate (it is not trusted until it shows it).
  bool vsyncHolds() const { return vsyncHolds_; }

 private:
  double averageBusy_ = 0;  // s, smoothed over the last frames or so
  bool vsyncHolds_ = false;
};

}  // namespace kestrel
