/*
 * Turns one raw device snapshot per frame into the state the game reads: touches with phases,
 * pressed and released edges, axes and pointer values. beginFrame compares the snapshot with what
 * the previous frame left behind, so it must run once per frame, before any reads. On-screen
 * controls add their axis values after it, and axis() merges them with the device's. Non-finite
 * numbers are replaced on the way in.
 */
#include "engine/input/input_state.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::string_view touchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began:
      return "began";
    case TouchPhase::Moved:
      return "moved";
    case TouchPhase::Stationary:
      return "stationary";
    case TouchPhase::Ended:
      return "ended";
    case TouchPhase::Cancelled:
      return "cancelled";
  }
  return "";
}

std::string_view inputDeviceName(InputDevice device) {
  switch (device) {
    case InputDevice::None:
      return "none";
    case InputDevice::Touch:
      return "touch";
    case InputDevice::Mouse:
      return "mouse";
    case InputDevice::Keyboard:
      return "keyboard";
    case InputDevice::Pad:
      return "pad";
  }
  // Reached only by a value outside the named devices.
  return "";
}

// Compares against inputDeviceName, so both directions share the same spellings. A new device must
// also join this list to be found.
std::optional<InputDevice> inputDeviceFromName(std::string_view name) {
  for (InputDevice d : {InputDevice::None, InputDevice::Touch, InputDevice::Mouse,
                        InputDevice::Keyboard, InputDevice::Pad}) {
    if (inputDeviceName(d) == name) return d;
  }
  return std::nullopt;
}

void InputFrame::clear() {
  // The lists keep their room: a frame is filled sixty times a second.
  std::vector<TouchReport> keptTouches = std::move(touches);
  std::vector<AxisValue> keptAxes = std::move(axes);
  keptTouches.clear();
  keptAxes.clear();
  *this = InputFrame{};
  touches = std::move(keptTouches);
  axes = std::move(keptAxes);
}

namespace {

bool isOver(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Cancelled; }

// A position from a device or a file; NaN or infinity never reaches the game.
Vector2 finitePosition(Vector2 p, Vector2 fallback) {
  return {math::finiteOr(p.x, fallback.x), math::finiteOr(p.y, fallback.y)};
}

// The finite check comes first, since clamping does not reliably remove NaN. 2.5 becomes 1 and NaN
// becomes 0.
float clampAxis(float v) { return math::clamp(math::finiteOr(v, 0.0f), -1.0f, 1.0f); }

Vector2 finiteOrZero(Vector2 v) { return {math::finiteOr(v.x, 0.0f), math::finiteOr(v.y, 0.0f)}; }
Vector3 finiteOrZero(Vector3 v) {
  return {math::finiteOr(v.x, 0.0f), math::finiteOr(v.y, 0.0f), math::finiteOr(v.z, 0.0f)};
}

}  // namespace

void InputState::beginFrame(const InputFrame& frame, float deltaTime) {
  ++frameCount_;
  // A negative or non-finite frame time counts as 0.
  deltaTime = std::max(0.0f, math::finiteOr(deltaTime, 0.0f));
  // The device's own time wins if usable, 0 included. A report of -1 in a 0.016 s frame takes
  // 0.016.
  auto reportedTime = [&](const TouchReport& r) {
    return r.deltaTime >= 0 && std::isfinite(r.deltaTime) ? r.deltaTime : deltaTime;
  };
  auto findReport = [&](int fingerId) -> const TouchReport* {
    for (const TouchReport& r : frame.touches) {
      if (r.fingerId == fingerId) return &r;  // the first report of a finger counts
    }
    return nullptr;
  };

  // Fingers that were down carry on, in their order.
  scratch_.clear();
  for (const Touch& was : touches_) {
    // An ended or cancelled touch was visible for one frame and is dropped here, which frees its
    // finger id to begin again in this same frame.
    if (isOver(was.phase)) continue;
    Touch t = was;
    const TouchReport* r = findReport(was.fingerId);
    // A finger missing from the reports is cancelled at its last position, so it cannot stay down
    // forever.
    if (r == nullptr) {
      t.phase = TouchPhase::Cancelled;
      t.deltaPosition = {};
      t.deltaTime = deltaTime;
    } else {
      // A bad coordinate keeps its old value and adds no movement: (10,20) followed by (NaN,25)
      // gives (10,25) and a delta of (0,5).
      t.position = finitePosition(r->position, was.position);
      t.deltaPosition = t.position - was.position;
      t.deltaTime = reportedTime(*r);
      switch (r->kind) {
        case TouchReport::Kind::Down:
          t.phase = t.deltaPosition == Vector2{} ? TouchPhase::Stationary : TouchPhase::Moved;
          break;
        case TouchReport::Kind::Up:
          t.phase = TouchPhase::Ended;
          break;
        case TouchReport::Kind::Cancel:
          t.phase = TouchPhase::Cancelled;
          break;
      }
    }
    scratch_.push_back(t);
  }
  // New fingers, in report order. An Up or Cancel for a finger that was never down is
  // a stale report and is dropped.
  for (const TouchReport& r : frame.touches) {
    if (r.kind != TouchReport::Kind::Down) continue;
    // Fingers carried over are already in the list, so the limit turns away new ones first.
    // Touches ending this frame still take up a place.
    if (scratch_.size() >= kMaxTouches) break;
    // Catches carried fingers as well as repeated Downs. If a finger reports Up and then Down in
    // one frame, it shows Ended now and Began next frame if it is still down.
    const bool known = std::any_of(scratch_.begin(), scratch_.end(),
                                   [&](const Touch& t) { return t.fingerId == r.fingerId; });
    if (known) continue;
    Touch t;
    t.fingerId = r.fingerId;
    t.phase = TouchPhase::Began;
    t.position = finitePosition(r.position, {});
    scratch_.push_back(t);
  }
  // Swapping keeps both buffers' storage for reuse. Pointers from findTouch must not be kept past
  // this point.
  touches_.swap(scratch_);

  axes_.clear();
  for (const AxisValue& a : frame.axes) {
    bool found = false;
    find(axes_, a.name, found);
    // The first value for a name counts; later duplicates are skipped.
    if (!found) axes_.push_back({a.name, clampAxis(a.value)});
  }
  // On-screen axes last one frame, so a control must set its value again after each beginFrame or
  // it reads as 0.
  virtualAxes_.clear();

  // Edges come from old and new state together, so both are taken before keys_ is overwritten.
  // With A and B held before and B and C now, C is down and A is up. Mouse and pad buttons follow
  // the same order.
  keysDown_ = frame.keys & ~keys_;
  keysUp_ = keys_ & ~frame.keys;
  keys_ = frame.keys;
  buttonsDown_ = frame.mouseButtons & ~buttons_;
  buttonsUp_ = buttons_ & ~frame.mouseButtons;
  buttons_ = frame.mouseButtons;
  // A bad position keeps the last good one, while motion and wheel fall back to 0 because they are
  // per-frame amounts.
  mousePosition_ = finitePosition(frame.mousePosition, mousePosition_);
  mouseMotion_ = finiteOrZero(frame.mouseMotion);
  wheel_ = math::finiteOr(frame.wheel, 0.0f);
  padDown_ = frame.padButtons & ~pad_;
  padUp_ = pad_ & ~frame.padButtons;
  pad_ = frame.padButtons;
  hasGyro_ = frame.hasGyro;
  gyro_ = hasGyro_ ? finiteOrZero(frame.gyro) : Vector3{};
  // None leaves the last device in place, so an idle frame does not erase it.
  if (frame.device != InputDevice::None) lastDevice_ = frame.device;
  focusLost_ = frame.focusLost;
  focusGained_ = frame.focusGained;
}

// Also forgets the held keys and buttons that the next beginFrame compares against.
void InputState::reset() { *this = InputState{}; }

const Touch* InputState::findTouch(int fingerId) const {
  for (const Touch& t : touches_) {
    if (t.fingerId == fingerId) return &t;
  }
  return nullptr;
}

// The flag tells a missing axis from one resting at 0.
float InputState::find(const std::vector<AxisValue>& list, std::string_view name, bool& found) {
  for (const AxisValue& a : list) {
    if (a.name == name) {
      found = true;
      return a.value;
    }
  }
  found = false;
  return 0;
}

float InputState::axis(std::string_view name) const {
  bool found = false;
  const float device = find(axes_, name, found);
  const float onScreen = find(virtualAxes_, name, found);
  // The stronger deflection wins with its sign, and a tie goes to the device: 0.3 against -0.8
  // gives -0.8. A missing axis counts as 0, so the flag is not needed here.
  return std::fabs(onScreen) > std::fabs(device) ? onScreen : device;
}

// A second call in the same frame replaces the first value rather than adding to it.
void InputState::setVirtualAxis(std::string_view name, float value) {
  for (AxisValue& a : virtualAxes_) {
    if (a.name == name) {
      a.value = clampAxis(value);
      return;
    }
  }
  virtualAxes_.push_back({std::string(name), clampAxis(value)});
}

}  // namespace engine
