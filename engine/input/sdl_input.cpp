/*
 * Turns SDL events into one InputFrame per poll, covering touch, keyboard, mouse, game controllers
 * and gyro. handleEvent() queues a copy of an event, poll() plays queued events in order onto the
 * held state in Impl, and report() writes that state out and clears what belongs to a single
 * frame. Stick, trigger and gyro values are read from SDL at report time instead of being
 * collected from events. A frame stops playing events early when the next one would undo a change
 * it already holds, so a quick tap spans two frames instead of vanishing.
 */
#include "engine/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace engine {

namespace {
// Keyboard scancodes for each engine key, in Key order.
constexpr SDL_Scancode kScancodes[] = {
    SDL_SCANCODE_A,
    SDL_SCANCODE_B,
    SDL_SCANCODE_C,
    SDL_SCANCODE_D,
    SDL_SCANCODE_E,
    SDL_SCANCODE_F,
    SDL_SCANCODE_G,
    SDL_SCANCODE_H,
    SDL_SCANCODE_I,
    SDL_SCANCODE_J,
    SDL_SCANCODE_K,
    SDL_SCANCODE_L,
    SDL_SCANCODE_M,
    SDL_SCANCODE_N,
    SDL_SCANCODE_O,
    SDL_SCANCODE_P,
    SDL_SCANCODE_Q,
    SDL_SCANCODE_R,
    SDL_SCANCODE_S,
    SDL_SCANCODE_T,
    SDL_SCANCODE_U,
    SDL_SCANCODE_V,
    SDL_SCANCODE_W,
    SDL_SCANCODE_X,
    SDL_SCANCODE_Y,
    SDL_SCANCODE_Z,
    SDL_SCANCODE_0,
    SDL_SCANCODE_1,
    SDL_SCANCODE_2,
    SDL_SCANCODE_3,
    SDL_SCANCODE_4,
    SDL_SCANCODE_5,
    SDL_SCANCODE_6,
    SDL_SCANCODE_7,
    SDL_SCANCODE_8,
    SDL_SCANCODE_9,
    SDL_SCANCODE_SPACE,
    SDL_SCANCODE_RETURN,
    SDL_SCANCODE_ESCAPE,
    SDL_SCANCODE_TAB,
    SDL_SCANCODE_BACKSPACE,
    SDL_SCANCODE_UP,
    SDL_SCANCODE_DOWN,
    SDL_SCANCODE_LEFT,
    SDL_SCANCODE_RIGHT,
    SDL_SCANCODE_LSHIFT,
    SDL_SCANCODE_RSHIFT,
    SDL_SCANCODE_LCTRL,
    SDL_SCANCODE_RCTRL,
    SDL_SCANCODE_LALT,
    SDL_SCANCODE_RALT,
    SDL_SCANCODE_F1,
    SDL_SCANCODE_F2,
    SDL_SCANCODE_F3,
    SDL_SCANCODE_F4,
    SDL_SCANCODE_F5,
    SDL_SCANCODE_F6,
    SDL_SCANCODE_F7,
    SDL_SCANCODE_F8,
    SDL_SCANCODE_F9,
    SDL_SCANCODE_F10,
    SDL_SCANCODE_F11,
    SDL_SCANCODE_F12,
    SDL_SCANCODE_MINUS,
    SDL_SCANCODE_EQUALS,
    SDL_SCANCODE_LEFTBRACKET,
    SDL_SCANCODE_RIGHTBRACKET,
    SDL_SCANCODE_BACKSLASH,
    SDL_SCANCODE_SEMICOLON,
    SDL_SCANCODE_APOSTROPHE,
    SDL_SCANCODE_GRAVE,
    SDL_SCANCODE_COMMA,
    SDL_SCANCODE_PERIOD,
    SDL_SCANCODE_SLASH,
    SDL_SCANCODE_CAPSLOCK,
    SDL_SCANCODE_INSERT,
    SDL_SCANCODE_DELETE,
    SDL_SCANCODE_HOME,
    SDL_SCANCODE_END,
    SDL_SCANCODE_PAGEUP,
    SDL_SCANCODE_PAGEDOWN,
    SDL_SCANCODE_KP_0,
    SDL_SCANCODE_KP_1,
    SDL_SCANCODE_KP_2,
    SDL_SCANCODE_KP_3,
    SDL_SCANCODE_KP_4,
    SDL_SCANCODE_KP_5,
    SDL_SCANCODE_KP_6,
    SDL_SCANCODE_KP_7,
    SDL_SCANCODE_KP_8,
    SDL_SCANCODE_KP_9,
    SDL_SCANCODE_KP_ENTER,
};
// This checks the number of entries, not their order; a key inserted in the middle of Key needs
// its scancode at the same place here.
static_assert(std::size(kScancodes) == kKeyCount, "a scancode for every key");
// Controller button numbers index padButtons directly, with no table like the one for keys, so the
// counts have to agree.
static_assert(SDL_CONTROLLER_BUTTON_MAX == kPadButtonCount, "pad buttons follow SDL's order");

constexpr float kStickDeadZone = 0.15f;
constexpr float kMostGyroRate = 1000;  // rad/s; beyond it a reading is noise

// The index found is also the key's bit in the keys bitset. A scancode outside the table gives -1,
// which callers must test before using it as a bit number.
int keyIndex(SDL_Scancode code) {
  for (int k = 0; k < kKeyCount; ++k) {
    if (kScancodes[k] == code) return k;
  }
  return -1;
}

int buttonIndex(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return static_cast<int>(MouseButton::Left);
    case SDL_BUTTON_RIGHT:
      return static_cast<int>(MouseButton::Right);
    case SDL_BUTTON_MIDDLE:
      return static_cast<int>(MouseButton::Middle);
    case SDL_BUTTON_X1:
      return static_cast<int>(MouseButton::X1);
    case SDL_BUTTON_X2:
      return static_cast<int>(MouseButton::X2);
    default:
      return -1;
  }
}

// The lowest raw value, -32768, divides to slightly below -1, hence the clamp. Values past the
// dead zone are not rescaled, so the output jumps from 0 straight to about 0.15. SDL's vertical
// axes grow downwards, so callers pass invert for Y to make up positive.
float stick(SDL_GameController* pad, SDL_GameControllerAxis axis, bool invert) {
  const float v = SDL_GameControllerGetAxis(pad, axis) / 32767.0f;
  const float out = std::fabs(v) < kStickDeadZone ? 0.0f : math::clamp(v, -1.0f, 1.0f);
  return invert ? -out : out;
}

float trigger(SDL_GameController* pad, SDL_GameControllerAxis axis) {
  return math::clamp(SDL_GameControllerGetAxis(pad, axis) / 32767.0f, 0.0f, 1.0f);
}

// A reading that is too large is limited, not dropped: 1500 becomes 1000 and -1500 becomes -1000.
float rate(float v) { return math::clamp(math::finiteOr(v, 0.0f), -kMostGyroRate, kMostGyroRate); }

// The kinds of event handleEvent() gives up first when the queue is long. Losing one costs little:
// a later mouse or finger motion carries the position again, and report() reads sticks and sensors
// directly from SDL.
bool isMotion(Uint32 type) {
  return type == SDL_MOUSEMOTION || type == SDL_FINGERMOTION || type == SDL_CONTROLLERAXISMOTION ||
         type == SDL_CONTROLLERSENSORUPDATE || type == SDL_SENSORUPDATE;
}

// What a press or release acts on, so a batch can tell a change from its undoing.
struct Target {
  enum class Kind : std::uint8_t { None, Finger, Key, Button, PadButton };
  Kind kind = Kind::None;
  std::int64_t id = 0;
  bool press = false;
  // Leaves out press on purpose: the press and the release of one key must compare equal, or
  // poll() could not notice that the second undoes the first.
  bool operator==(const Target& o) const { return kind == o.kind && id == o.id; }
};

}  // namespace

// Fingers, keys, buttons and the mouse position last from frame to frame; motion, wheel and the
// two focus flags gather over one frame and are reset by report().
struct SdlInputSource::Impl {
  struct Finger {
    Vector2 position;
    bool down = true;
    // Wins over down in report(), and the finger stays in the map until its Cancel has been sent.
    bool cancelled = false;
  };
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    bool gyro = false;
  };

  Vector2 logical{1280, 720};
  Vector2 screen{1280, 720};
  std::vector<SDL_Event> pending;
  std::map<int, Finger> fingers;
  std::bitset<kKeyCount> keys;
  std::bitset<kMouseButtonCount> buttons;
  std::bitset<kPadButtonCount> padButtons;
  Vector2 mouse;
  Vector2 motion;
  float wheel = 0;
  InputDevice device = InputDevice::None;
  bool focusLost = false, focusGained = false;
  bool hasFocus = true;
  // What the game asked for, kept apart from what is in force, so that the capture can be dropped
  // with the focus and taken up again when it returns.
  bool captureWanted = false;
  std::vector<Pad> pads;
  SDL_JoystickID activePad = -1;  // the first pad used, while it stays plugged in
  SDL_Sensor* deviceGyro = nullptr;

  // Closes the SDL handles, so it has to run while the controller and sensor subsystems are still
  // up; the destructor of SdlInputSource sees to that order.
  ~Impl() {
    for (Pad& p : pads) SDL_GameControllerClose(p.controller);
    if (deviceGyro) SDL_SensorClose(deviceGyro);
  }

  // Scales window units to screen pixels and flips y. With a logical size of 1280x720 and a screen
  // of 2560x1440, the point (100, 50) becomes (200, 1340).
  Vector2 toScreen(float x, float y) const {
    // SDL counts from the top-left; the UI and the game from the bottom-left.
    const float sx = math::safeDivide(screen.x, logical.x, 1),
                sy = math::safeDivide(screen.y, logical.y, 1);
    return {x * sx, screen.y - y * sy};
  }

  // The pointer goes into the pads vector, so it must not be kept across openPad() or closePad(),
  // which can move the elements.
  Pad* findPad(SDL_JoystickID id) {
    for (Pad& p : pads) {
      if (p.id == id) return &p;
    }
    return nullptr;
  }
  Pad* active() { return findPad(activePad); }

  void openPad(int deviceIndex);
  void closePad(SDL_JoystickID id);
  void usePad(SDL_JoystickID id);
  // Depends on both captureWanted and hasFocus, so it must be called after either of them changes.
  void applyCapture() const {
    SDL_SetRelativeMouseMode(captureWanted && hasFocus ? SDL_TRUE : SDL_FALSE);
  }

  Target targetOf(const SDL_Event& e) const;
  bool isDown(const Target& t) const;
  void apply(const SDL_Event& e);
  void applyMouse(const SDL_Event& e);
  void releaseEverything();
  void report(InputFrame& out);
};

// SDL names a pad being added by its device index, but its later events and its removal by
// instance id. The index can shift as devices come and go, so the id is what gets stored.
void SdlInputSource::Impl::openPad(int deviceIndex) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (id < 0 || findPad(id)) return;  // SDL also announces the pads it opened with
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (!controller) return;
  pads.push_back({controller, id, false});
}

void SdlInputSource::Impl::closePad(SDL_JoystickID id) {
  auto it = std::find_if(pads.begin(), pads.end(), [id](const Pad& p) { return p.id == id; });
  if (it == pads.end()) return;
  SDL_GameControllerClose(it->controller);
  pads.erase(it);
  // Freeing the slot lets the next pad that is used become the active one. Removing a pad that was
  // not active leaves the held buttons alone.
  if (id == activePad) {
    activePad = -1;
    padButtons.reset();  // nothing stays held on a pad that is gone
  }
}

// The first pad to be used keeps the role until it is unplugged; calls for other pads do nothing
// meanwhile. The gyro is switched on here and not in openPad(), so pads that are merely plugged in
// do not have theirs enabled.
void SdlInputSource::Impl::usePad(SDL_JoystickID id) {
  if (activePad >= 0 || !findPad(id)) return;
  activePad = id;
  Pad& pad = *active();
  if (SDL_GameControllerHasSensor(pad.controller, SDL_SENSOR_GYRO))
    pad.gyro = SDL_GameControllerSetSensorEnabled(pad.controller, SDL_SENSOR_GYRO, SDL_TRUE) == 0;
}

// Gives None for events that are no press or release, and for those apply() would ignore, such as
// key repeats, unmapped keys and mouse events made from touches. Keep these filters in step with
// apply(), or poll() will split frames over events that change nothing.
Target SdlInputSource::Impl::targetOf(const SDL_Event& e) const {
  switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
      return {Target::Kind::Finger, static_cast<int>(e.tfinger.fingerId), e.type == SDL_FINGERDOWN};
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int k = keyIndex(e.key.keysym.scancode);
      if (e.key.repeat || k < 0) return {};
      return {Target::Kind::Key, k, e.type == SDL_KEYDOWN};
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int b = buttonIndex(e.button.button);
      if (e.button.which == SDL_TOUCH_MOUSEID || b < 0) return {};
      return {Target::Kind::Button, b, e.type == SDL_MOUSEBUTTONDOWN};
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // While no pad is active a button from any pad counts, because apply() is about to make the
      // pad that was pressed the active one.
      if (e.cbutton.which != activePad && activePad >= 0) return {};
      if (e.cbutton.button >= kPadButtonCount) return {};
      return {Target::Kind::PadButton, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN};
    default:
      return {};
  }
}

// Fingers are marked and not erased, since report() still has to send a Cancel for each; keys and
// buttons have no such message and are simply cleared.
void SdlInputSource::Impl::releaseEverything() {
  for (auto& [id, f] : fingers) f.cancelled = true;
  keys.reset();
  buttons.reset();
  padButtons.reset();
}

// The mouse's motion, wheel and buttons; the left button is a finger too.
void SdlInputSource::Impl::applyMouse(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // already a finger
      mouse = toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      // SDL's yrel grows downwards, so it is negated to match toScreen(): a move of 5 up arrives
      // as -5 and adds +5. Several motions in one frame add up.
      motion += Vector2{static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel)};
      if (auto it = fingers.find(kMouseFinger); it != fingers.end() && it->second.down)
        it->second.position = mouse;
      device = InputDevice::Mouse;
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // A flipped wheel reports the opposite sign, which is turned back here so that both settings
      // scroll the same way.
      wheel += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
      device = InputDevice::Mouse;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      const int b = buttonIndex(e.button.button);
      if (b < 0) break;
      buttons.set(static_cast<std::size_t>(b), down);
      mouse = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      device = InputDevice::Mouse;
      if (b != 0) break;
      // The left button is also a finger, for the touch controls, unless the pointer is held.
      if (down && !SDL_GetRelativeMouseMode()) {
        fingers[kMouseFinger] = {mouse};
      } else if (!down) {
        // A release is handled whether or not the pointer is captured, so a finger put down before
        // the capture began still gets lifted.
        if (auto it = fingers.find(kMouseFinger); it != fingers.end()) it->second.down = false;
      }
      break;
    }
    default:
      break;
  }
}

// One event onto the held state.
void SdlInputSource::Impl::apply(const SDL_Event& e) {
  switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION: {
      const int id = static_cast<int>(e.tfinger.fingerId);
      // More fingers than any screen tracks: a faulty device or driver.
      if (fingers.size() >= kMaxTouches && !fingers.contains(id)) break;
      // Finger coordinates run from 0 to 1, so they are first spread over the logical size that
      // toScreen() expects. With both sizes at 1280x720, (0.5, 0.25) becomes (640, 540).
      const Vector2 at = toScreen(e.tfinger.x * logical.x, e.tfinger.y * logical.y);
      auto it = fingers.find(id);
      if (it == fingers.end() || !it->second.down)
        fingers[id] = {at};
      else
        it->second.position = at;
      device = InputDevice::Touch;
      break;
    }
    case SDL_FINGERUP:
      // The finger is only marked as lifted; report() sends the Up with its last known position
      // and then erases it. A release for an unknown finger has no effect on the map.
      if (auto it = fingers.find(static_cast<int>(e.tfinger.fingerId)); it != fingers.end())
        it->second.down = false;
      device = InputDevice::Touch;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (const int k = keyIndex(e.key.keysym.scancode); k >= 0 && !e.key.repeat) {
        keys.set(static_cast<std::size_t>(k), e.type == SDL_KEYDOWN);
        device = InputDevice::Keyboard;
      }
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      applyMouse(e);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      openPad(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      closePad(e.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // Only a press can claim the active role. Letting go of a button on a pad that was never
      // used does not select that pad.
      if (e.type == SDL_CONTROLLERBUTTONDOWN) usePad(e.cbutton.which);
      if (e.cbutton.which != activePad || e.cbutton.button >= kPadButtonCount) break;
      padButtons.set(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      device = InputDevice::Pad;
      break;
    case SDL_CONTROLLERAXISMOTION:
      // The threshold works out at 4915 raw units. Without it the small drift of a resting stick
      // would claim the active role and keep switching the current device to Pad. The value itself
      // is not stored.
      if (std::abs(e.caxis.value) < static_cast<int>(kStickDeadZone * 32767)) break;
      usePad(e.caxis.which);
      if (e.caxis.which == activePad) device = InputDevice::Pad;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Nothing stays held in a window the player has left.
        focusLost = true;
        // Must be set before applyCapture(), which reads it to decide whether to release the
        // pointer.
        hasFocus = false;
        releaseEverything();
        applyCapture();
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        focusGained = true;
        hasFocus = true;
        applyCapture();
      }
      break;
    default:
      break;
  }
}

bool SdlInputSource::Impl::isDown(const Target& t) const {
  switch (t.kind) {
    case Target::Kind::Finger: {
      auto it = fingers.find(static_cast<int>(t.id));
      // A cancelled finger counts as up even though its down flag may still be set.
      return it != fingers.end() && it->second.down && !it->second.cancelled;
    }
    case Target::Kind::Key:
      return keys.test(static_cast<std::size_t>(t.id));
    case Target::Kind::Button:
      return buttons.test(static_cast<std::size_t>(t.id));
    case Target::Kind::PadButton:
      return padButtons.test(static_cast<std::size_t>(t.id));
    case Target::Kind::None:
      break;
  }
  return false;
}

// Appends to the touches and axes of the frame without clearing them, so it expects a fresh one. A
// held finger is reported as Down in every frame, while Up and Cancel are sent once.
void SdlInputSource::Impl::report(InputFrame& out) {
  for (auto it = fingers.begin(); it != fingers.end();) {
    Finger& f = it->second;
    const TouchReport::Kind kind = f.cancelled ? TouchReport::Kind::Cancel
                                   : f.down    ? TouchReport::Kind::Down
                                               : TouchReport::Kind::Up;
    out.touches.push_back({it->first, kind, f.position});
    // erase() returns the element after the removed one, which keeps the loop valid while finished
    // fingers drop out.
    it = kind == TouchReport::Kind::Down ? std::next(it) : fingers.erase(it);
  }
  out.keys = keys;
  out.mouseButtons = buttons;
  out.padButtons = padButtons;
  out.mousePosition = mouse;
  out.mouseMotion = motion;
  out.wheel = wheel;
  out.device = device;
  out.focusLost = focusLost;
  out.focusGained = focusGained;
  // Pointer motion this frame as an axis too: 20 px is a full axis.
  constexpr float kPixelsPerAxis = 20.0f;
  // A motion of 5 gives 0.25, and anything from 20 upwards gives 1; the unclamped motion is still
  // in mouseMotion.
  out.axes.push_back(
      {std::string(axes::kMouseX), math::clamp(motion.x / kPixelsPerAxis, -1.0f, 1.0f)});
  out.axes.push_back(
      {std::string(axes::kMouseY), math::clamp(motion.y / kPixelsPerAxis, -1.0f, 1.0f)});
  // Cleared only now because the two axes above are computed from motion. Without the reset, one
  // movement would be reported again in each later frame.
  motion = {};
  wheel = 0;
  focusLost = focusGained = false;

  float data[3] = {0, 0, 0};
  if (Pad* pad = active()) {
    SDL_GameController* c = pad->controller;
    out.axes.push_back({std::string(axes::kPadLeftX), stick(c, SDL_CONTROLLER_AXIS_LEFTX, false)});
    out.axes.push_back({std::string(axes::kPadLeftY), stick(c, SDL_CONTROLLER_AXIS_LEFTY, true)});
    out.axes.push_back(
        {std::string(axes::kPadRightX), stick(c, SDL_CONTROLLER_AXIS_RIGHTX, false)});
    out.axes.push_back({std::string(axes::kPadRightY), stick(c, SDL_CONTROLLER_AXIS_RIGHTY, true)});
    out.axes.push_back(
        {std::string(axes::kPadLeftTrigger), trigger(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT)});
    out.axes.push_back(
        {std::string(axes::kPadRightTrigger), trigger(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)});
    // The game's sticks read the pad too, as the on-screen sticks write them.
    out.axes.push_back({std::string(axes::kMoveX), stick(c, SDL_CONTROLLER_AXIS_LEFTX, false)});
    out.axes.push_back({std::string(axes::kMoveY), stick(c, SDL_CONTROLLER_AXIS_LEFTY, true)});
    out.axes.push_back({std::string(axes::kLookX), stick(c, SDL_CONTROLLER_AXIS_RIGHTX, false)});
    out.axes.push_back({std::string(axes::kLookY), stick(c, SDL_CONTROLLER_AXIS_RIGHTY, true)});
    if (pad->gyro) out.hasGyro = SDL_GameControllerGetSensorData(c, SDL_SENSOR_GYRO, data, 3) == 0;
  }
  // The device's own gyro is the fallback for when there is no active pad, the pad has no gyro, or
  // reading it failed.
  if (!out.hasGyro && deviceGyro) out.hasGyro = SDL_SensorGetData(deviceGyro, data, 3) == 0;
  if (out.hasGyro) out.gyro = {rate(data[0]), rate(data[1]), rate(data[2])};
}

SdlInputSource::SdlInputSource() : impl_(std::make_unique<Impl>()) {
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  // A phone's or handheld's own gyro, where there is one; a pad's comes with the pad.
  if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
    // Stops at the first gyro that opens; if opening one fails, deviceGyro stays null and the
    // search goes on.
    for (int i = 0; i < SDL_NumSensors() && !impl_->deviceGyro; ++i) {
      if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_GYRO) impl_->deviceGyro = SDL_SensorOpen(i);
    }
  }
}

SdlInputSource::~SdlInputSource() {
  if (impl_->captureWanted) SDL_SetRelativeMouseMode(SDL_FALSE);
  // Closes the pads and the sensor before their subsystems shut down below.
  impl_.reset();
  SDL_QuitSubSystem(SDL_INIT_SENSOR);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Queued events are converted when poll() plays them, so they use the sizes set last, not those in
// force when they arrived. Positions already stored are not rescaled.
void SdlInputSource::setScreenSize(Vector2 logical, Vector2 pixels) {
  impl_->logical = logical;
  impl_->screen = pixels;
}

// The argument must point to an SDL_Event. It is copied into the queue, so the caller may reuse
// its own event straight away.
void SdlInputSource::handleEvent(const void* sdlEvent) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
  const std::size_t queued = impl_->pending.size();
  // A device that floods: motion goes first, then everything; releases still come through
  // as the player's next press and release.
  if (queued >= 2 * kMostPendingEvents || (queued >= kMostPendingEvents && isMotion(e.type)))
    return;
  impl_->pending.push_back(e);
}

// If A is pressed and released between two polls, the first frame shows it down and stops at the
// release; the next frame plays the release and shows it up. Events behind the stopping point wait
// as well, whatever they act on, which keeps the order intact. The first queued event is always
// played because changed starts empty, so the queue cannot get stuck.
void SdlInputSource::poll(const InputClock&, InputFrame& out) {
  Impl& s = *impl_;
  // Play events in order until one would undo what this frame already changed.
  std::vector<Target> changed;
  std::size_t played = 0;
  for (; played < s.pending.size(); ++played) {
    const SDL_Event& e = s.pending[played];
    const Target t = s.targetOf(e);
    if (t.kind != Target::Kind::None) {
      if (std::find(changed.begin(), changed.end(), t) != changed.end()) break;
      // Records real changes only: a press of something already down must not hold back a later
      // event.
      if (t.press != s.isDown(t)) changed.push_back(t);
    }
    s.apply(e);
    // Losing the focus lets go of everything: the game sees that frame before any new press.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
      // The break skips the loop's own increment. Without this the focus loss would stay in the
      // queue and be played again every frame.
      ++played;
      break;
    }
  }
  s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(played));
  s.report(out);
}

// Does nothing without an active pad that can rumble. Strengths from 0 to 1 map to 0 to 65535, so
// 0.5 gives 32767; 0.25 seconds becomes 250 ms, and a negative duration counts as 0.
void SdlInputSource::rumble(const Rumble& request) {
  Impl::Pad* pad = impl_->active();
  if (!pad || !SDL_GameControllerHasRumble(pad->controller)) return;
  auto strength = [](float v) { return static_cast<Uint16>(math::clamp(v, 0.0f, 1.0f) * 0xFFFF); };
  SDL_GameControllerRumble(pad->controller, strength(request.low), strength(request.high),
                           static_cast<Uint32>(std::max(0.0f, request.seconds) * 1000));
}

// Without the focus this only stores the wish; the capture takes effect when the focus-gained
// event is played.
void SdlInputSource::setPointerCaptured(bool captured) {
  impl_->captureWanted = captured;
  impl_->applyCapture();
}

bool SdlInputSource::pointerHeld() const { return impl_->captureWanted && impl_->hasFocus; }

// Counts each open pad, including those that have not been used yet, so it can be above zero while
// hasActivePad() is false.
int SdlInputSource::padCount() const { return static_cast<int>(impl_->pads.size()); }

bool SdlInputSource::hasActivePad() const { return impl_->active() != nullptr; }

}  // namespace engine
