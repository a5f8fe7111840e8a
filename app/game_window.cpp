#include "app/game_window.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/stderr_capture.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/input/sdl_input.h"
#include "engine/platform/ads_overlay_view.h"
#include "engine/render/render_system.h"

namespace kestrel {

namespace {

// The sound library writes its own complaints to the terminal while it looks
// for a device; once the game has fallen back to the dummy driver (and said
// so in one line) they are noise.
void openAudio(engine::Runtime& runtime) {
  StderrCapture libraryOutput;
  bool fellBack = false;
  std::vector<std::string> lines;
  {
    engine::LogCapture ours;
    runtime.system<engine::AudioSystem>();
    fellBack = ours.contains("using the dummy driver");
    lines = ours.lines();
  }
  const std::string noise = libraryOutput.release();
  if (!fellBack) std::fputs(noise.c_str(), stderr);
  for (const std::string& line : lines) engine::logLine(engine::LogLevel::Info, line);
}

}  // namespace

std::string openGameWindow(engine::Runtime& runtime, const GameWindowRun& run) {
  auto& render = runtime.system<engine::RenderSystem>();
  std::string error;
  engine::WindowSettings settings;
  // A replay's touches were recorded on the headless screen: a fixed-frame run keeps its
  // screen that size, in pixels on a high-DPI display too, and not to be resized.
  settings.highDpi = settings.resizable = !run.fixedFrames;
  if (!render.openWindow(settings, error)) return error;
  // A windowed runtime's audio system opens the sound device (or the dummy one).
  openAudio(runtime);
  // Fixed frames mix their sound on the main loop, as headless runs do (see GameWindowRun).
  if (run.fixedFrames) runtime.system<engine::AudioSystem>().closeDevice();
  // Full-screen ads show over the game, with their countdown and close button.
  engine::AdsOverlayView::create(runtime);
  if (!run.liveInput) return {};
  auto& inputs = runtime.system<engine::InputSystem>();
  // The window's events feed whichever live source is in place: a bot or a script may
  // take the live source's place later, and the window must not feed the one it replaced.
  auto live = [&inputs] { return dynamic_cast<engine::SdlInputSource*>(inputs.source()); };
  auto sizes = [&render](engine::SdlInputSource& source) {
    const engine::WindowSize logical = render.window()->size(),
                             drawn = render.window()->drawableSize();
    source.setScreenSize({static_cast<float>(logical.width), static_cast<float>(logical.height)},
                         {static_cast<float>(drawn.width), static_cast<float>(drawn.height)});
  };
  auto input = std::make_unique<engine::SdlInputSource>();
  sizes(*input);
  render.window()->setEventListener([live, sizes](const void* event) {
    if (engine::SdlInputSource* source = live()) {
      sizes(*source);
      source->handleEvent(event);
    }
  });
  inputs.setSource(std::move(input));
  return {};
}

}  // namespace kestrel
