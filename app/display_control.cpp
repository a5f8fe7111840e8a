/*
 * Reconciles the window and the stored settings once a frame, in both directions: a toggle made at
 * the window is stored first, then the settings are read and applied, and last the pacer works out
 * the rest.
 */
#include "app/display_control.h"

#include "engine/core/log.h"
#include "engine/platform/display_settings.h"
#include "engine/render/window.h"

namespace kestrel {

DisplayControl::DisplayControl(engine::Window& window)
    : window_(window),
      toggles_(window.fullscreenToggles()),
      shownFullscreen_(window.fullscreen()) {}

double DisplayControl::afterFrame(engine::SettingsStore& settings, double busy) {
  if (window_.fullscreenToggles() != toggles_) {
    toggles_ = window_.fullscreenToggles();
    shownFullscreen_ = window_.fullscreen();
    settings.setInt(engine::kFullscreenKey, shownFullscreen_ ? 1 : 0);
  }
  // Read after the toggle is stored; a stale value would differ from shownFullscreen_ and switch
  // the window back.
  const engine::DisplaySettings wanted = engine::displaySettingsFrom(settings);
  if (wanted.problem != reportedProblem_) {
    if (!wanted.problem.empty()) engine::logWarning("{}", wanted.problem);
    reportedProblem_ = wanted.problem;
  }
  if (wanted.fullscreen != shownFullscreen_) {
    window_.setFullscreen(wanted.fullscreen);
    shownFullscreen_ = wanted.fullscreen;
  }
  const bool inFront = !window_.inBackground();
  return pacer_.restAfter(busy, {inFront, inFront, window_.vsync(), wanted.frameRateCap});
}

}  // namespace kestrel
