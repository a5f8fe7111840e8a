#pragma once
// Keeps a live window and the profile's display settings in step: the window follows
// what the settings screen writes, the profile keeps what F11 or Alt+Enter did, and the
// frames are paced.

#include <string>

#include "app/frame_pacer.h"

namespace engine {
class SettingsStore;
class Window;
}  // namespace engine

namespace kestrel {

class DisplayControl {
 public:
  explicit DisplayControl(engine::Window& window);

  // After each frame (see FramePacer::restAfter). Returns the seconds to rest.
  double afterFrame(engine::SettingsStore& settings, double busy);
  const FramePacer& pacer() const { return pacer_; }

 private:
  engine::Window& window_;
  FramePacer pacer_;
  int toggles_ = 0;
  bool shownFullscreen_ = false;
  std::string reportedProblem_;
};

}  // namespace kestrel
