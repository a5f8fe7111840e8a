/*
 * Feeds hand-built frames of raw device reports to an InputState and checks what the game reads
 * back: touch phases, button edges, axes, motion and the last device. Each beginFrame call takes
 * the reports of one frame and works out phases and edges against what the frame before left, so
 * the order of calls in a test is its timeline. On-screen axis values are laid over the device's
 * after beginFrame and are dropped by the next one. The name test at the end needs no state and
 * turns enum values into names and back.
 */
#include "engine/input/input_state.h"

#include <gtest/gtest.h>

#include <limits>

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A negative dt stands for "the device gave no time of its own"; the state then reports the frame
// time for a finger that was already down.
TouchReport down(int finger, float x, float y, float dt = -1) {
  return {finger, TouchReport::Kind::Down, {x, y}, dt};
}
// The time is left at its default, which the Ended step below expects to read as the frame time.
TouchReport up(int finger, float x, float y) { return {finger, TouchReport::Kind::Up, {x, y}}; }
TouchReport cancel(int finger) { return {finger, TouchReport::Kind::Cancel, {}}; }

InputFrame touches(std::vector<TouchReport> reports) {
  InputFrame f;
  f.touches = std::move(reports);
  return f;
}

TEST(InputStateTouches, OneFingerThroughEveryPhase) {
  struct Step {
    const char* what;
    std::vector<TouchReport> reports;
    int count;
    TouchPhase phase;
    Vector2 position, delta;
    float deltaTime;
  };
  // The rows are successive frames of one finger, so each delta is measured from the row above:
  // 10,10 to 15,12 gives 5,2, and the lift at 20,12 after 16,12 gives 4,0. A finger that has just
  // gone down has zero delta and zero time.
  const Step steps[] = {
      {"goes down", {down(3, 10, 10)}, 1, TouchPhase::Began, {10, 10}, {0, 0}, 0},
      {"held still", {down(3, 10, 10)}, 1, TouchPhase::Stationary, {10, 10}, {0, 0}, kFrame},
      {"moves", {down(3, 15, 12)}, 1, TouchPhase::Moved, {15, 12}, {5, 2}, kFrame},
      {"device gives its own report time",
       {down(3, 16, 12, 0.004f)},
       1,
       TouchPhase::Moved,
       {16, 12},
       {1, 0},
       0.004f},
      {"lifts somewhere else", {up(3, 20, 12)}, 1, TouchPhase::Ended, {20, 12}, {4, 0}, kFrame},
      {"is gone the frame after", {}, 0, TouchPhase::Ended, {}, {}, 0},
  };
  InputState s;
  for (const Step& st : steps) {
    s.beginFrame(touches(st.reports), kFrame);
    ASSERT_EQ(s.touchCount(), st.count) << st.what;
    // The last row has no touch left, so indexing the list below would run past its end; that
    // row's phase is not compared.
    if (st.count == 0) continue;
    const Touch& t = s.touches()[0];
    EXPECT_EQ(t.fingerId, 3) << st.what;
    EXPECT_EQ(t.phase, st.phase) << st.what << ": " << touchPhaseName(t.phase);
    EXPECT_EQ(t.position, st.position) << st.what;
    EXPECT_EQ(t.deltaPosition, st.delta) << st.what;
    EXPECT_FLOAT_EQ(t.deltaTime, st.deltaTime) << st.what;
  }
}

TEST(InputStateTouches, CancelledExplicitlyOrByGoingMissing) {
  InputState s;
  s.beginFrame(touches({down(1, 0, 0), down(2, 5, 5)}), kFrame);
  s.beginFrame(touches({cancel(1)}), kFrame);  // finger 2 simply not reported
  // Both fingers are still listed for the frame in which they are cancelled, so the game gets to
  // see the phase; the empty frame after it drops them. The unreported finger keeps its last
  // position, 5,5.
  ASSERT_EQ(s.touchCount(), 2);
  EXPECT_EQ(s.findTouch(1)->phase, TouchPhase::Cancelled);
  EXPECT_EQ(s.findTouch(2)->phase, TouchPhase::Cancelled);
  EXPECT_EQ(s.findTouch(2)->position, (Vector2{5, 5}));
  s.beginFrame(touches({}), kFrame);
  EXPECT_EQ(s.touchCount(), 0);
}

TEST(InputStateTouches, KeepsDownOrderAndIgnoresStaleOrDuplicateReports) {
  InputState s;
  s.beginFrame(touches({down(7, 0, 0)}), kFrame);
  // Reported in another order, plus an Up for a finger that never went down and a
  // second report of finger 9.
  s.beginFrame(touches({down(9, 1, 1), up(4, 2, 2), down(7, 0, 0), down(9, 50, 50)}), kFrame);
  ASSERT_EQ(s.touchCount(), 2);
  // Finger 7 stays first because it went down a frame earlier, although finger 9 is reported ahead
  // of it here. For finger 9 the first report wins, so 50,50 is dropped.
  EXPECT_EQ(s.touches()[0].fingerId, 7);
  EXPECT_EQ(s.touches()[1].fingerId, 9);
  EXPECT_EQ(s.touches()[1].position, (Vector2{1, 1}));
  EXPECT_EQ(s.findTouch(4), nullptr);
}

TEST(InputStateTouches, NonFinitePositionsNeverReachTheGame) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  InputState s;
  s.beginFrame(touches({down(1, 30, 40)}), kFrame);
  s.beginFrame(touches({down(1, nan, 41, nan)}), kFrame);
  const Touch& t = s.touches()[0];
  // Each coordinate is judged by itself: the NaN x falls back to the last good 30 while the new y
  // of 41 is taken. The NaN time falls back to the frame time.
  EXPECT_EQ(t.position, (Vector2{30, 41}));
  EXPECT_EQ(t.deltaPosition, (Vector2{0, 1}));
  EXPECT_FLOAT_EQ(t.deltaTime, kFrame);
}

TEST(InputStateKeys, EdgesAndHolds) {
  struct Step {
    bool held;
    bool down, isHeld, up;
  };
  // One row per frame: held goes no, yes, yes, no, no. The down edge shows in the first held frame
  // and the up edge in the first released one; neither repeats.
  const Step steps[] = {
      {false, false, false, false}, {true, true, true, false},    {true, false, true, false},
      {false, false, false, true},  {false, false, false, false},
  };
  InputState s;
  int i = 0;
  for (const Step& st : steps) {
    InputFrame f;
    // Key, mouse button and pad button get the same held value, so one table checks that all three
    // kinds follow the same edge rule.
    f.keys.set(static_cast<std::size_t>(Key::C), st.held);
    f.mouseButtons.set(static_cast<std::size_t>(MouseButton::Right), st.held);
    f.padButtons.set(static_cast<std::size_t>(PadButton::LeftShoulder), st.held);
    s.beginFrame(f, kFrame);
    EXPECT_EQ(s.keyDown(Key::C), st.down) << "step " << i;
    EXPECT_EQ(s.key(Key::C), st.isHeld) << "step " << i;
    EXPECT_EQ(s.keyUp(Key::C), st.up) << "step " << i;
    EXPECT_EQ(s.mouseButtonDown(MouseButton::Right), st.down) << "step " << i;
    EXPECT_EQ(s.mouseButton(MouseButton::Right), st.isHeld) << "step " << i;
    EXPECT_EQ(s.mouseButtonUp(MouseButton::Right), st.up) << "step " << i;
    EXPECT_EQ(s.padButtonDown(PadButton::LeftShoulder), st.down) << "step " << i;
    EXPECT_EQ(s.padButton(PadButton::LeftShoulder), st.isHeld) << "step " << i;
    EXPECT_EQ(s.padButtonUp(PadButton::LeftShoulder), st.up) << "step " << i;
    // D is never set, so a state that mixed up key positions would show here.
    EXPECT_FALSE(s.key(Key::D));
    ++i;
  }
}

TEST(InputStateAxes, DeviceAndOnScreenValues) {
  InputState s;
  InputFrame f;
  // The reports cover a plain value, one out of range, a non-finite one and a repeated name.
  f.axes = {{std::string(axes::kMoveX), 0.25f},
            {std::string(axes::kMoveY), 3.0f},
            {std::string(axes::kLookX), std::numeric_limits<float>::infinity()},
            {std::string(axes::kMoveX), -0.9f}};  // a second report of a name is ignored
  s.beginFrame(f, kFrame);
  EXPECT_FLOAT_EQ(s.axis(axes::kMoveX), 0.25f);
  EXPECT_FLOAT_EQ(s.axis(axes::kMoveY), 1.0f) << "clamped to -1..1";
  EXPECT_FLOAT_EQ(s.axis(axes::kLookX), 0.0f) << "non-finite reads as 0";
  EXPECT_FLOAT_EQ(s.axis("Nobody Reports This"), 0.0f);

  // An on-screen stick wins where it is pushed further than the pad.
  s.setVirtualAxis(axes::kMoveX, -0.5f);
  s.setVirtualAxis(axes::kMoveY, 0.1f);
  s.setVirtualAxis(axes::kLookY, -2.0f);
  // The larger magnitude wins and keeps its sign: -0.5 beats the pad's 0.25, while 0.1 loses to
  // 1.0. The on-screen -2 is held to -1 just as a device value would be.
  EXPECT_FLOAT_EQ(s.axis(axes::kMoveX), -0.5f);
  EXPECT_FLOAT_EQ(s.axis(axes::kMoveY), 1.0f);
  EXPECT_FLOAT_EQ(s.axis(axes::kLookY), -1.0f);

  // On-screen values last one frame.
  s.beginFrame(InputFrame{}, kFrame);
  // The empty frame clears the pad's 0.25 as well as the on-screen -0.5, so neither source leaves
  // anything behind.
  EXPECT_FLOAT_EQ(s.axis(axes::kMoveX), 0.0f);
  EXPECT_FLOAT_EQ(s.axis(axes::kLookY), 0.0f);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(InputStateDevices, MotionWheelGyroLastOneFrameAndTheLastDeviceSticks) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  InputState s;
  InputFrame f;
  // One part is good and one is not, to show that a NaN y does not throw away the x of 3.
  f.mouseMotion = {3, nan};
  f.wheel = std::numeric_limits<float>::infinity();
  f.gyro = {0.5f, nan, -2};
  f.hasGyro = true;
  f.device = InputDevice::Pad;
  f.focusLost = true;
  s.beginFrame(f, kFrame);
  EXPECT_EQ(s.mouseMotion(), (Vector2{3, 0})) << "non-finite parts read as 0";
  EXPECT_EQ(s.wheel(), 0.0f);
  EXPECT_TRUE(s.hasGyro());
  EXPECT_EQ(s.gyroRate(), (Vector3{0.5f, 0, -2}));
  EXPECT_EQ(s.lastDevice(), InputDevice::Pad);
  EXPECT_TRUE(s.focusLost());

  // A frame in which no device spoke keeps the last one; the rest is of its own frame.
  InputFrame quiet;
  quiet.gyro = {9, 9, 9};  // a rate with no gyro behind it is no rate
  // The quiet frame leaves its device unset, and that must not overwrite Pad.
  s.beginFrame(quiet, kFrame);
  EXPECT_EQ(s.mouseMotion(), Vector2{});
  EXPECT_FALSE(s.hasGyro());
  EXPECT_EQ(s.gyroRate(), Vector3{});
  EXPECT_EQ(s.lastDevice(), InputDevice::Pad);
  EXPECT_FALSE(s.focusLost());
}

TEST(InputNames, KeysButtonsAndDevicesRoundTripInAnyCase) {
  for (int k = 0; k < kKeyCount; ++k) {
    const auto key = static_cast<Key>(k);
    EXPECT_FALSE(keyName(key).empty()) << k;
    // The lookup's result is compared as a whole instead of being unwrapped, so a name that is not
    // found shows up as a plain mismatch.
    EXPECT_EQ(keyFromName(keyName(key)), key) << keyName(key);
  }
  EXPECT_EQ(keyFromName("keypadenter"), Key::KeypadEnter);
  for (int b = 0; b < kMouseButtonCount; ++b) {
    const auto button = static_cast<MouseButton>(b);
    EXPECT_EQ(mouseButtonFromName(mouseButtonName(button)), button) << b;
  }
  for (int b = 0; b < kPadButtonCount; ++b) {
    const auto button = static_cast<PadButton>(b);
    EXPECT_EQ(padButtonFromName(padButtonName(button)), button) << b;
  }
  EXPECT_EQ(padButtonFromName("dpadup"), PadButton::DpadUp);
  // An unknown name gives an empty result, not some default button, which lets a caller report it.
  EXPECT_FALSE(padButtonFromName("Z").has_value());
  for (InputDevice d : {InputDevice::None, InputDevice::Touch, InputDevice::Mouse,
                        InputDevice::Keyboard, InputDevice::Pad})
    EXPECT_EQ(inputDeviceFromName(inputDeviceName(d)), d);
}

}  // namespace
}  // namespace engine
