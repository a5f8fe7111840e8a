#pragma once
// Input from a timeline file, and the recorder that writes one.
//
// The format is described in docs/input-scripts.md. A script says what happens at a
// frame number or at a time; the same script played against the same clock gives the
// same input, frame for frame.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input_state.h"

namespace engine {

struct InputScriptEvent {
  enum class Op : std::uint8_t {
    TouchDown,
    TouchMove,
    TouchUp,
    TouchCancel,
    TouchDrag,  // ranged: from `a` to `b`
    Axis,       // ranged: from `value` to `valueEnd`
    KeyDown,
    KeyUp,
    MouseDown,
    MouseUp,
    MouseMove,
    MouseMotion,  // ranged or not: `a` pixels in every frame it covers
    MouseWheel,   // `value` steps
    PadDown,
    PadUp,
    Gyro,      // `rate` rad/s until told otherwise
    GyroNone,  // no gyro from here on
    Device,    // `id` is the InputDevice
    FocusLost,
    FocusGained,
  };
  Op op = Op::TouchDown;
  bool byTime = false;  // `start`/`end` are seconds, else frame numbers
  bool ranged = false;
  double start = 0, end = 0;
  int id = 0;        // finger id, key or mouse button
  std::string axis;  // axis name
  Vector2 a, b;      // pixels
  bool hasPosition = false;
  float value = 0, valueEnd = 0;
  Vector3 rate;
  float deltaTime = -1;  // seconds since the previous report, when the script gives it
  int line = 0;
};

struct InputScript {
  std::string origin;  // file name, for messages
  std::vector<InputScriptEvent> events;
};

// A parsed script, or an error "origin:line: what is wrong".
struct InputScriptParse {
  std::optional<InputScript> script;
  std::string error;
};

InputScriptParse parseInputScript(std::string_view text, std::string_view origin);
InputScriptParse loadInputScript(const std::string& path);

class ScriptedInputSource final : public InputSource {
 public:
  explicit ScriptedInputSource(InputScript script);

  void poll(const InputClock& clock, InputFrame& out) override;
  // Every event has been played and no drag or ramp is still running.
  bool finished() const;

 private:
  struct Finger {
    int id = 0;
    Vector2 position;
    bool down = false;
  };

  bool due(const InputScriptEvent& e, const InputClock& clock) const;
  Finger& finger(int id);
  std::size_t fingersDown() const;
  void apply(const InputScriptEvent& e, std::size_t index);
  void advanceRunning(const InputClock& clock);
  void setAxis(const std::string& name, float value);
  void noteDevice(const InputScriptEvent& e);

  InputScript script_;
  std::vector<std::size_t> byFrame_, byTime_;  // event indices in order of when due
  std::size_t nextFrame_ = 0, nextTime_ = 0;   // first of each not yet due
  std::vector<std::size_t> carried_;           // due events moved to the next frame
  std::vector<std::size_t> running_;           // drags and axis ramps in progress
  std::vector<Finger> fingers_;                // in the order they went down
  std::vector<AxisValue> axes_;
  std::bitset<kKeyCount> keys_;
  std::bitset<kMouseButtonCount> buttons_;
  std::bitset<kPadButtonCount> padButtons_;
  Vector2 mouse_;
  Vector3 gyro_;
  bool hasGyro_ = false;
  InputDevice device_ = InputDevice::None;
  // With `device` lines in the script only they say which device spoke; else each event does.
  bool explicitDevices_ = false;
  // This frame's motion, wheel and focus changes.
  Vector2 motion_;
  float wheel_ = 0;
  bool focusLost_ = false, focusGained_ = false;
  // This frame's report details.
  std::vector<std::pair<int, float>> deltaTimes_;
  std::vector<std::pair<int, TouchReport::Kind>> lifted_;
  bool reportedTooManyFingers_ = false;
};

// Writes what a source reported, frame by frame, as a script that plays it back exactly
// when replayed with the same frame numbers.
class InputScriptRecorder {
 public:
  void record(const InputClock& clock, const InputFrame& frame);
  const std::string& text() const { return text_; }

 private:
  std::string text_ = "# recorded input\n";
  std::vector<TouchReport> fingers_;  // down after the last recorded frame
  std::vector<AxisValue> axes_;
  std::bitset<kKeyCount> keys_;
  std::bitset<kMouseButtonCount> buttons_;
  std::bitset<kPadButtonCount> padButtons_;
  Vector2 mouse_;
  Vector3 gyro_;
  bool hasGyro_ = false;
  InputDevice device_ = InputDevice::None;
};

}  // namespace engine
