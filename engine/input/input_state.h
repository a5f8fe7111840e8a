#pragma once
// The input of one frame: touches, named axes, keys, the mouse, a pad and its gyro.
//
// A source (the window's live devices, or a script) reports once per frame what is held
// right now; InputState turns that into phases, position changes and pressed/released
// edges by comparing with the previous frame. Screen positions are pixels with the
// origin at the bottom-left corner and y up, the same space the UI lays out in.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/keys.h"

namespace engine {

// Pad axes the game reads by name.
namespace axes {
inline constexpr std::string_view kMoveX = "Joystick Move X";
inline constexpr std::string_view kMoveY = "Joystick Move Y";
inline constexpr std::string_view kLookX = "Joystick Look X";
inline constexpr std::string_view kLookY = "Joystick Look Y";
// A game controller's sticks (-1..1, right and up positive) and triggers (0..1).
inline constexpr std::string_view kPadLeftX = "Pad Left X";
inline constexpr std::string_view kPadLeftY = "Pad Left Y";
inline constexpr std::string_view kPadRightX = "Pad Right X";
inline constexpr std::string_view kPadRightY = "Pad Right Y";
inline constexpr std::string_view kPadLeftTrigger = "Pad Left Trigger";
inline constexpr std::string_view kPadRightTrigger = "Pad Right Trigger";
// Pointer motion of the frame as a -1..1 axis, 20 pixels to the full axis.
inline constexpr std::string_view kMouseX = "Mouse X";
inline constexpr std::string_view kMouseY = "Mouse Y";
}  // namespace axes

// The kind of device a player last used.
enum class InputDevice : std::uint8_t { None, Touch, Mouse, Keyboard, Pad };
// "none", "touch", "mouse", "keyboard", "pad".
std::string_view inputDeviceName(InputDevice device);
std::optional<InputDevice> inputDeviceFromName(std::string_view name);

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Cancelled };
std::string_view touchPhaseName(TouchPhase phase);

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vector2 position;       // pixels
  Vector2 deltaPosition;  // pixels moved since the previous report; zero when it began
  float deltaTime = 0;    // seconds since the previous report; 0 when it began
};

// One finger as a source reports it for one frame.
// No touch screen tracks more fingers at once; sources and the state hold at
// most this many, so matching fingers between frames stays cheap.
inline constexpr std::size_t kMaxTouches = 32;

struct TouchReport {
  enum class Kind : std::uint8_t { Down, Up, Cancel };
  int fingerId = 0;
  Kind kind = Kind::Down;
  Vector2 position;  // pixels
  // Seconds since this finger's previous report when the device says so; negative means
  // "one frame", the frame's own time.
  float deltaTime = -1;
};

struct AxisValue {
  std::string name;
  float value = 0;  // -1..1
};

// Everything a source reports for one frame. Every finger that is down is reported every
// frame; a finger that lifted is reported once as Up (or Cancel). A finger that was down
// and is simply missing counts as cancelled.
struct InputFrame {
  std::vector<TouchReport> touches;
  std::vector<AxisValue> axes;
  std::bitset<kKeyCount> keys;
  std::bitset<kMouseButtonCount> mouseButtons;
  Vector2 mousePosition;  // pixels
  Vector2 mouseMotion;    // pixels moved in this frame, y up; reported while captured too
  float wheel = 0;        // wheel steps in this frame; positive rolls away from the player
  std::bitset<kPadButtonCount> padButtons;
  // Rate of turn in rad/s about the pad's x (pitch, positive tips its far edge up), y (yaw,
  // positive turns left) and z (roll) axes; only meaningful when `hasGyro`.
  Vector3 gyro;
  bool hasGyro = false;
  // The device that spoke last, as of this frame; None leaves the previous answer.
  InputDevice device = InputDevice::None;
  bool focusLost = false;    // the window lost the keyboard focus since the last frame
  bool focusGained = false;  // ... or got it back

  void clear();
};

// Frame number (0 for the first frame), seconds of unscaled time since the first frame,
// and this frame's unscaled time step.
struct InputClock {
  std::int64_t frame = 0;
  double time = 0;
  float deltaTime = 0;
};

// A shake of the pad: the low-frequency (heavy) and high-frequency (light) motors, 0..1.
struct Rumble {
  float low = 0;
  float high = 0;
  float seconds = 0;
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Fills `out` (already cleared) with the state of this frame.
  virtual void poll(const InputClock& clock, InputFrame& out) = 0;
  // Devices that can, shake; the rest ignore it.
  virtual void rumble(const Rumble&) {}
  // Captured: the pointer is hidden and held, and only its motion is reported.
  virtual void setPointerCaptured(bool) {}
};

class InputState {
 public:
  // Starts a new frame from what the source reported. `deltaTime` (seconds) is the time
  // since the previous frame, used for touches whose report carries no time of its own.
  void beginFrame(const InputFrame& frame, float deltaTime);
  // Forgets everything: no touches, nothing held, no axes.
  void reset();

  // Touches in the order their fingers went down. Touches that ended or were cancelled
  // in this frame are still listed, once.
  std::span<const Touch> touches() const { return touches_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch* findTouch(int fingerId) const;

  // A named axis in -1..1; 0 for a name nobody reported. Where an on-screen control
  // wrote the axis too, the value of larger magnitude wins.
  float axis(std::string_view name) const;
  // For on-screen controls: sets an axis for this frame only (cleared by beginFrame).
  void setVirtualAxis(std::string_view name, float value);

  bool key(Key k) const { return keys_.test(index(k)); }
  bool keyDown(Key k) const { return keysDown_.test(index(k)); }
  bool keyUp(Key k) const { return keysUp_.test(index(k)); }
  bool anyKey() const { return keys_.any(); }

  bool mouseButton(MouseButton b) const { return buttons_.test(index(b)); }
  bool mouseButtonDown(MouseButton b) const { return buttonsDown_.test(index(b)); }
  bool mouseButtonUp(MouseButton b) const { return buttonsUp_.test(index(b)); }
  Vector2 mousePosition() const { return mousePosition_; }
  // Pixels the mouse moved this frame, y up; also while the pointer is captured.
  Vector2 mouseMotion() const { return mouseMotion_; }
  // Wheel steps this frame; positive rolls away from the player.
  float wheel() const { return wheel_; }

  bool padButton(PadButton b) const { return pad_.test(index(b)); }
  bool padButtonDown(PadButton b) const { return padDown_.test(index(b)); }
  bool padButtonUp(PadButton b) const { return padUp_.test(index(b)); }
  bool anyPadButton() const { return pad_.any(); }

  // rad/s about x (pitch), y (yaw, positive turns left) and z (roll); zero without a gyro.
  Vector3 gyroRate() const { return gyro_; }
  bool hasGyro() const { return hasGyro_; }

  // The device the player used last (None until one is used).
  InputDevice lastDevice() const { return lastDevice_; }
  // The window lost (or regained) the keyboard focus just before this frame.
  bool focusLost() const { return focusLost_; }
  bool focusGained() const { return focusGained_; }

  // Frames begun since construction or reset.
  std::int64_t frameCount() const { return frameCount_; }

 private:
  static std::size_t index(Key k) { return static_cast<std::size_t>(k); }
  static std::size_t index(MouseButton b) { return static_cast<std::size_t>(b); }
  static std::size_t index(PadButton b) { return static_cast<std::size_t>(b); }
  static float find(const std::vector<AxisValue>& list, std::string_view name, bool& found);

  std::vector<Touch> touches_;
  std::vector<Touch> scratch_;
  std::vector<AxisValue> axes_;
  std::vector<AxisValue> virtualAxes_;
  std::bitset<kKeyCount> keys_, keysDown_, keysUp_;
  std::bitset<kMouseButtonCount> buttons_, buttonsDown_, buttonsUp_;
  std::bitset<kPadButtonCount> pad_, padDown_, padUp_;
  Vector2 mousePosition_;
  Vector2 mouseMotion_;
  float wheel_ = 0;
  Vector3 gyro_;
  bool hasGyro_ = false;
  InputDevice lastDevice_ = InputDevice::None;
  bool focusLost_ = false, focusGained_ = false;
  std::int64_t frameCount_ = 0;
};

}  // namespace engine
