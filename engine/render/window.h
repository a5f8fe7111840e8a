#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context. One window per
// program; it is also the one place that polls SDL's event queue, handing
// every event on to whoever listens (live input).
//
// Without a display, opening fails with a message that says how to run
// headless. To render with no display at all (screenshot tests, CI), set
// SDL_VIDEODRIVER=offscreen: SDL then draws through EGL on Mesa's llvmpipe.

#include <functional>
#include <memory>
#include <string>

namespace engine {

struct WindowSettings {
  std::string title = "Kestrel";
  int width = 1280;  // logical size (screen points; pixels unless high-DPI)
  int height = 720;
  bool resizable = true;
  bool fullscreen = false;  // desktop-sized, not a video mode change
  bool vsync = true;
  bool highDpi = true;  // drawable in device pixels on high-DPI screens
  // SDL video driver to use; empty takes SDL_VIDEODRIVER or SDL's own choice.
  std::string videoDriver;
};

struct WindowSize {
  int width = 0, height = 0;
  constexpr bool operator==(const WindowSize&) const = default;
};

// What pumpEvents saw for this window since the last call.
struct WindowEvents {
  bool closeRequested = false;
  bool resized = false;
  bool focusLost = false;
  bool focusGained = false;
  bool fullscreenToggled = false;  // by F11 or Alt+Enter
};

class Window {
 public:
  // Null and a message on failure (no display, no GL 3.3, bad size).
  static std::unique_ptr<Window> open(const WindowSettings& settings, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  WindowSize size() const;          // logical
  WindowSize drawableSize() const;  // pixels the renderer draws
  void setSize(int width, int height);
  void setTitle(const std::string& title);

  bool fullscreen() const;
  void setFullscreen(bool on);
  void toggleFullscreen() { setFullscreen(!fullscreen()); }
  // Times F11 or Alt+Enter switched full screen since the window opened. The window does
  // it itself, in menus and in play alike; whoever keeps the setting follows this count.
  int fullscreenToggles() const { return fullscreenToggles_; }
  // The driver may refuse; vsync() tells what is in force.
  void setVsync(bool on);
  bool vsync() const { return vsync_; }

  // The raw event is an SDL_Event, for the engine's live input.
  using EventListener = std::function<void(const void* sdlEvent)>;
  void setEventListener(EventListener listener) { listener_ = std::move(listener); }
  WindowEvents pumpEvents();
  bool closeRequested() const { return closeRequested_; }
  bool hasFocus() const;
  // The window lost the focus, or was hidden or minimised, and has not come back. Told by
  // the window's events, so a driver with no focus at all (offscreen) counts as in front.
  bool inBackground() const { return unfocused_ || hidden_; }

  // Shows the back buffer. Read it (screenshots) before this.
  void swapBuffers();
  std::string videoDriver() const;

 private:
  Window() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  EventListener listener_;
  bool vsync_ = false;
  bool closeRequested_ = false;
  int fullscreenToggles_ = 0;
  bool unfocused_ = false;
  bool hidden_ = false;
};

}  // namespace engine
