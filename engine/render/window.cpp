/*
 * Opens the SDL window with its OpenGL context and turns SDL's event queue into per-call flags and
 * lasting window state. Opening goes in a fixed order: video driver, GL attributes, window,
 * context, version check, vsync. A failure at any step returns null with a message, and the partly
 * filled Impl releases what was already made. After that, pumpEvents is what keeps the focus,
 * hidden and close state up to date, so it has to be called regularly.
 */
#include "engine/render/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

namespace engine {

namespace {

constexpr const char* kHeadlessHint =
    "run it with --headless (no window), under a virtual display (xvfb-run kestrel ...), or with "
    "SDL_VIDEODRIVER=offscreen to render without one";

// SDL reports "no error" as an empty string, so that case gets a text of its own to keep messages
// readable.
std::string sdlError() {
  const char* e = SDL_GetError();
  return e && *e ? e : "unknown SDL error";
}

// F11, or Enter with Alt held, pressed (not repeated).
bool isFullscreenKey(const SDL_Event& e) {
  // A held key sends repeats, which would flip full screen back and forth if they counted.
  if (e.type != SDL_KEYDOWN || e.key.repeat) return false;
  const SDL_Scancode code = e.key.keysym.scancode;
  return code == SDL_SCANCODE_F11 ||
         ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) &&
          (e.key.keysym.mod & KMOD_ALT) != 0);
}

}  // namespace

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool videoStarted = false;

  // Undoes open() in reverse: the context goes before its window, and both before the video
  // subsystem. The tests let it run on a window that failed half way.
  ~Impl() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

std::unique_ptr<Window> Window::open(const WindowSettings& s, std::string& error) {
  if (s.width <= 0 || s.height <= 0) {
    error = "window size " + std::to_string(s.width) + "x" + std::to_string(s.height) +
            " must be positive";
    return nullptr;
  }
  // An empty SDL_VIDEODRIVER counts as unset. This decides further down whether landing on an
  // invisible driver was asked for or is an error.
  const char* envDriver = std::getenv("SDL_VIDEODRIVER");
  const bool explicitDriver = !s.videoDriver.empty() || (envDriver && *envDriver);
  // Override: a driver named in the settings beats the environment variable.
  if (!s.videoDriver.empty()) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, s.videoDriver.c_str(), SDL_HINT_OVERRIDE);
  }

  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<Window> w(new Window());
  w->impl_ = std::make_unique<Impl>();
  Impl& impl = *w->impl_;
  const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  // The override is needed just while video starts. It is dropped on success and failure alike, so
  // it does not stick to the hint for a later start.
  if (!s.videoDriver.empty()) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (started != 0) {
    error = "cannot start video (" + sdlError() + "); " + kHeadlessHint;
    return nullptr;
  }
  // Set only after a successful start, so the destructor does not quit a subsystem this window did
  // not start.
  impl.videoStarted = true;
  // With no display SDL falls back to drivers that show nothing; a player
  // asking for a window should hear that rather than get an invisible one.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!explicitDriver && (driver == "offscreen" || driver == "dummy")) {
    error = "no display found (SDL could only start its '" + driver + "' video driver); " +
            kHeadlessHint;
    return nullptr;
  }

  // SDL reads these attributes when it creates the window and the context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  // The click that brings the window to the front also presses what it lands on.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (s.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  impl.window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 s.width, s.height, flags);
  if (!impl.window) {
    error = "cannot open a window with the '" + driver + "' video driver (" + sdlError() + "); " +
            kHeadlessHint;
    return nullptr;
  }
  impl.context = SDL_GL_CreateContext(impl.window);
  if (!impl.context) {
    error = "cannot create an OpenGL 3.3 core context (" + sdlError() + "); " + kHeadlessHint;
    return nullptr;
  }
  SDL_GL_MakeCurrent(impl.window, impl.context);
  // The version query needs a current context, so it follows SDL_GL_MakeCurrent. Epoxy gives 10 *
  // major + minor: 3.3 is 33, and 21 would be reported as "2.1".
  if (epoxy_gl_version() < 33) {
    error = "OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
            std::to_string(epoxy_gl_version() % 10) + " is too old: the renderer needs 3.3";
    return nullptr;
  }
  // The swap interval belongs to the current context, so this cannot move above the context's
  // creation.
  w->setVsync(s.vsync);
  return w;
}

Window::~Window() = default;

WindowSize Window::size() const {
  WindowSize r;
  SDL_GetWindowSize(impl_->window, &r.width, &r.height);
  return r;
}

// Differs from size() on high-DPI screens: a 1280x720 window at a scale of 2 has a 2560x1440
// drawable. Viewports need this one.
WindowSize Window::drawableSize() const {
  WindowSize r;
  SDL_GL_GetDrawableSize(impl_->window, &r.width, &r.height);
  return r;
}

// A zero or negative size is ignored and the window keeps the size it has.
void Window::setSize(int width, int height) {
  if (width > 0 && height > 0) SDL_SetWindowSize(impl_->window, width, height);
}

void Window::setTitle(const std::string& title) {
  SDL_SetWindowTitle(impl_->window, title.c_str());
}

bool Window::fullscreen() const {
  // The desktop full-screen flag contains the SDL_WINDOW_FULLSCREEN bit, so this test also
  // recognises the mode setFullscreen uses.
  return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::setFullscreen(bool on) {
  SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::setVsync(bool on) {
  SDL_GL_SetSwapInterval(on ? 1 : 0);
  // Reads the interval back instead of storing `on`, since the request may have been refused.
  vsync_ = SDL_GL_GetSwapInterval() != 0;
}

bool Window::hasFocus() const {
  return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

// Drains the whole queue. The returned flags cover this call alone, while the members carry state
// from one call to the next.
WindowEvents Window::pumpEvents() {
  WindowEvents out;
  const Uint32 id = SDL_GetWindowID(impl_->window);
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (isFullscreenKey(e)) {
      toggleFullscreen();
      // Two presses in one call leave a single true flag but add 2 to the count, so the count is
      // the one that misses nothing.
      ++fullscreenToggles_;
      out.fullscreenToggled = true;
      continue;  // the key is the window's: Return must not also press a menu button
    }
    // SDL_QUIT concerns the whole program and carries no window id, so it is tested apart from the
    // window's own events.
    if (e.type == SDL_QUIT) {
      out.closeRequested = true;
    } else if (e.type == SDL_WINDOWEVENT && e.window.windowID == id) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          out.closeRequested = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out.resized = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          out.focusLost = true;
          unfocused_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          out.focusGained = true;
          unfocused_ = false;
          break;
        // Kept apart from the focus flag: a window that is shown again without regaining the focus
        // still counts as in the background.
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
          hidden_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_EXPOSED:
          hidden_ = false;
          break;
        default:
          break;
      }
    }
    // Runs after the window's own state is updated, and also gets quit and window events. The
    // pointer is to a local that the next poll overwrites, so a listener must copy what it wants
    // to keep.
    if (listener_) listener_(&e);
  }
  // Sticky: once a close was requested, later calls do not clear it.
  closeRequested_ = closeRequested_ || out.closeRequested;
  return out;
}

void Window::swapBuffers() { SDL_GL_SwapWindow(impl_->window); }

std::string Window::videoDriver() const {
  const char* d = SDL_GetCurrentVideoDriver();
  return d ? d : "";
}

}  // namespace engine
