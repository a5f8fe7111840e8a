/*
 * Checks the input script format from text to game state and back. The parser turns lines into
 * events or into one error that names the line; a ScriptedInputSource plays the events against a
 * clock; an InputState turns the resulting frames into phases and edges; and an
 * InputScriptRecorder writes frames out as a script again. The Player helper joins source, clock
 * and state, and it moves forward only, so the tables below are in frame order. The later tests
 * compare whole frames, to show that playback repeats itself and that a recording plays back as it
 * was made.
 */
#include "engine/input/scripted_input.h"
#include "engine/core/log.h"
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A failed parse is reported here and gives an empty script, so the test goes on without reading
// an optional that holds nothing.
InputScript parseOk(std::string_view text) {
  InputScriptParse p = parseInputScript(text, "test.input");
  EXPECT_TRUE(p.script.has_value()) << p.error;
  return p.script ? *p.script : InputScript{};
}

// Plays a source the way the main loop does: fixed frame time, time summed in steps.
class Player {
 public:
  explicit Player(InputScript script) : source_(std::move(script)) {}

  // The source is polled with the current clock before the clock moves on, so clock_.frame names
  // the frame to be played next. The returned reference is to the one frame that each step clears
  // and refills; a caller who wants to keep it has to copy it.
  const InputFrame& step() {
    frame_.clear();
    source_.poll(clock_, frame_);
    state_.beginFrame(frame_, clock_.deltaTime);
    ++clock_.frame;
    clock_.time += kFrame;
    return frame_;
  }
  // Plays up to and including the given frame. A frame that has already been played leaves
  // everything as it is, so several table rows may ask about the same one.
  void stepTo(std::int64_t frame) {
    while (clock_.frame <= frame) step();
  }
  const InputState& state() const { return state_; }
  ScriptedInputSource& source() { return source_; }
  // This is the clock of the next step. Anyone who needs the clock a frame was played with must
  // read it before calling step().
  const InputClock& clock() const { return clock_; }

 private:
  ScriptedInputSource source_;
  InputClock clock_{0, 0.0, kFrame};
  InputFrame frame_;
  InputState state_;
};

TEST(InputScriptParsing, ErrorsNameTheLineAndTheFault) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"frame 1 touch 1 down 10", "test.input:1: expected y (pixels)"},
      {"\n\nframe 1 touch 1 down 10 ten", "test.input:3: expected y (pixels), got 'ten'"},
      {"tick 4 key down A", "test.input:1: a line starts with 'frame' or 'time', not 'tick'"},
      {"frame -2 key down A", "frame -2 is negative"},
      {"frame 1.5 key down A", "a whole number"},
      {"frame 9 to 3 touch 1 drag 0 0 1 1", "runs backwards"},
      {"time 2 to 1 axis X 0 1", "runs backwards"},
      {"frame 1 touch 1 drag 0 0 1 1", "'drag' needs a range"},
      {"frame 1 to 4 key down A", "takes no range"},
      {"frame 1 to 4 touch 1 down 0 0", "takes no range"},
      {"frame 1 key down Hyper", "unknown key 'Hyper'"},
      {"frame 1 key press A", "unknown key action 'press'"},
      {"frame 1 mouse down thumb", "unknown mouse button 'thumb'"},
      {"frame 1 touch 1 wiggle", "unknown touch action 'wiggle'"},
      {"frame 1 joystick 3", "unknown input 'joystick'"},
      {"frame 1 axis \"Joystick Move X\" 1.5", "axis value 1.5 is outside -1..1"},
      {"frame 1 axis \"Joystick Move X", "no closing quote"},
      {"frame 1 axis \"\" 0.5", "the axis name is empty"},
      {"frame 1 to 5 axis Throttle 0", "the axis value at the end of the range"},
      {"frame 1 touch 1 down 5 5 dt -1", "'dt' is negative"},
      {"frame 1 touch 1 down 5 nan", "expected y (pixels), got 'nan'"},
      {"frame 1 touch 1 up 5 5 extra", "unexpected 'extra' at the end"},
      {"frame 1 key down", "expected a key name"},
      {"frame 1 pad down Z", "unknown pad button 'Z'"},
      {"frame 1 pad hold A", "unknown pad action 'hold'"},
      {"frame 1 gyro 0 2000 0", "gyro rate 2000 is outside"},
      {"frame 1 gyro 0 1", "expected the z rate"},
      {"frame 1 device joystick", "unknown device 'joystick'"},
      {"frame 1 focus away", "unknown focus change 'away'"},
      {"frame 1 to 3 mouse wheel 1", "takes no range"},
      {"frame 1 mouse motion 4", "expected dy"},
  };
  for (const Case& c : cases) {
    InputScriptParse p = parseInputScript(c.text, "test.input");
    EXPECT_FALSE(p.script.has_value()) << c.text;
    // The expected text may stand anywhere in the error, so most rows give just the part that
    // tells the faults apart and leave out the file and line.
    EXPECT_NE(p.error.find(c.error), std::string::npos) << c.text << "\n  got: " << p.error;
  }
}

TEST(InputScriptParsing, CommentsBlanksQuotesAndNamesInAnyCase) {
  // The last line ends in a carriage return and a newline, which must not become part of the
  // number 5.
  InputScript s = parseOk(
      "# a comment\n"
      "\n"
      "frame 0 axis \"Joystick Move X\" -0.5   # trailing comment\n"
      "time 1.25 key tap escape\n"
      "frame 3 mouse down LEFT 4 5\r\n");
  ASSERT_EQ(s.events.size(), 4u);  // the tap is a press and a release
  EXPECT_EQ(s.events[0].axis, "Joystick Move X");
  // Line numbers are those of the file: the comment and the blank line count, although they give
  // no event.
  EXPECT_EQ(s.events[0].line, 3);
  EXPECT_EQ(s.events[1].id, static_cast<int>(Key::Escape));
  // A line that starts with "time" keeps its start in seconds and is marked so; the others count
  // frames.
  EXPECT_TRUE(s.events[1].byTime);
  EXPECT_DOUBLE_EQ(s.events[1].start, 1.25);
  // The tap took places 1 and 2, so the mouse line is event 3.
  EXPECT_EQ(s.events[3].id, static_cast<int>(MouseButton::Left));
  EXPECT_EQ(s.events[3].a, (Vector2{4, 5}));
}

TEST(InputScriptParsing, MissingFileIsAnErrorNamingIt) {
  InputScriptParse p = loadInputScript("/nonexistent/dir/replay.input");
  EXPECT_FALSE(p.script.has_value());
  EXPECT_NE(p.error.find("/nonexistent/dir/replay.input"), std::string::npos) << p.error;
}

TEST(InputScriptParsing, OnlyARegularFileOfBoundedSizeIsRead) {
  test_support::TempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe.input").c_str(), 0600), 0);
  // 16 << 20 is 16,777,216 bytes, and one more puts the file just over the limit. The content is
  // one long comment, so its size is the one thing to object to.
  std::ofstream(dir / "huge.input") << std::string((16u << 20) + 1, '#');
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {dir.path().string(), "is a folder, not a file"},
      {(dir / "pipe.input").string(), "is not a regular file"},  // would block forever
      {"/dev/zero", "is not a regular file"},                    // would never end
      {(dir / "huge.input").string(), "is larger than 16 MiB"},
  };
  for (const Case& c : cases) {
    const InputScriptParse p = loadInputScript(c.path);
    EXPECT_FALSE(p.script.has_value());
    // The whole message is compared, so it has to hold the path, the fixed wording and the reason,
    // with nothing added.
    EXPECT_EQ(p.error, c.path + ": cannot read the input script: " + c.reason);
  }
}

TEST(ScriptedInput, FingersDownAtOnceAreCappedWithAnErrorNamingTheLine) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "frame 0 touch " + std::to_string(i) + " down 10 10\n";
  // Finger 0 lifts in frame 1 and is gone from the state by frame 2, where finger 99 can take the
  // free place.
  text += "frame 1 touch 0 up\nframe 2 touch 99 down 5 5\n";
  LogCapture log;
  Player p(parseOk(text));
  p.step();
  EXPECT_EQ(p.state().touchCount(), kMaxTouches);
  EXPECT_EQ(log.count("test.input:33: more than 32 fingers down at once; finger 32"), 1u)
      << (log.lines().empty() ? "" : log.lines()[0]);
  p.stepTo(2);
  EXPECT_NE(p.state().findTouch(99), nullptr) << "a lifted finger makes room for a new one";
  // Fingers 32 to 39 were all refused, yet the log still holds the single line for the first of
  // them.
  EXPECT_EQ(log.lines().size(), 1u) << "one line, not one per ignored finger";

  // The state holds no more than the cap whatever a source reports.
  InputFrame flood;
  // This frame goes straight to the state without a source, so the cap tested here is the state's
  // own and not the one the script player applies.
  for (int i = 0; i < 1000; ++i) flood.touches.push_back({i, TouchReport::Kind::Down, {1, 1}});
  InputState state;
  state.beginFrame(flood, kFrame);
  EXPECT_EQ(state.touchCount(), kMaxTouches);
}

TEST(ScriptedInput, TouchTimelineByFrameAndTime) {
  // The lines are not in time order: finger 2 goes down in frame 4 but stands after the lift at
  // half a second. Events must play when they are due, not in the order of the file.
  Player p(
      parseOk("frame 2 touch 1 down 100 200\n"
              "frame 4 touch 1 move 110 190 dt 0.004\n"
              "time 0.5 touch 1 up\n"  // frame 30 at 60 frames a second
              "frame 4 touch 2 down 900 100\n"));
  struct Expect {
    std::int64_t frame;
    int finger;
    bool present;
    TouchPhase phase;
    Vector2 position, delta;
    float deltaTime;
  };
  // Between its lines a finger is reported again each frame, which is why frames 3, 5 and 29 read
  // Stationary and not Cancelled. The lift in frame 30 gives no position and so ends at 110,190,
  // where the last move left the finger.
  const Expect table[] = {
      {1, 1, false, {}, {}, {}, 0},
      {2, 1, true, TouchPhase::Began, {100, 200}, {0, 0}, 0},
      {3, 1, true, TouchPhase::Stationary, {100, 200}, {0, 0}, kFrame},
      {4, 1, true, TouchPhase::Moved, {110, 190}, {10, -10}, 0.004f},
      {4, 2, true, TouchPhase::Began, {900, 100}, {0, 0}, 0},
      {5, 1, true, TouchPhase::Stationary, {110, 190}, {0, 0}, kFrame},
      {29, 1, true, TouchPhase::Stationary, {110, 190}, {0, 0}, kFrame},
      {30, 1, true, TouchPhase::Ended, {110, 190}, {0, 0}, kFrame},
      {31, 1, false, {}, {}, {}, 0},
      {31, 2, true, TouchPhase::Stationary, {900, 100}, {0, 0}, kFrame},
  };
  for (const Expect& e : table) {
    p.stepTo(e.frame);
    const Touch* t = p.state().findTouch(e.finger);
    ASSERT_EQ(t != nullptr, e.present) << "frame " << e.frame << " finger " << e.finger;
    // In rows where the finger should be absent there is nothing more to compare, and t is null.
    if (!t) continue;
    EXPECT_EQ(t->phase, e.phase) << "frame " << e.frame << ": " << touchPhaseName(t->phase);
    EXPECT_EQ(t->position, e.position) << "frame " << e.frame;
    EXPECT_EQ(t->deltaPosition, e.delta) << "frame " << e.frame;
    EXPECT_FLOAT_EQ(t->deltaTime, e.deltaTime) << "frame " << e.frame;
  }
  // Finger 2 is still down here, so finished() means that no event is left to play, not that every
  // finger has been lifted.
  EXPECT_TRUE(p.source().finished());
}

TEST(ScriptedInput, PressAndReleaseInOneFrameAreSpreadOverTwo) {
  // The state sees one set of held inputs per frame, so a press and a release in the same frame
  // would leave no edge for the game to read. The source holds the second change back by a frame.
  Player p(
      parseOk("frame 1 touch 5 tap 40 40\n"
              "frame 1 key tap Space\n"
              "frame 3 touch 6 down 1 1\n"
              "frame 3 touch 6 up\n"
              "frame 3 touch 6 down 2 2\n"  // waits for the release, then goes down again
              "time 0.1 key down B\n"       // frame 6: due in the same frame as the next line,
              "frame 6 key up B\n"));       // which comes after it in the file
  p.stepTo(1);
  ASSERT_NE(p.state().findTouch(5), nullptr);
  EXPECT_EQ(p.state().findTouch(5)->phase, TouchPhase::Began);
  EXPECT_TRUE(p.state().keyDown(Key::Space));
  // All frame 1 lines have come due, but the releases of the two taps are still waiting, so the
  // script is not over.
  EXPECT_FALSE(p.source().finished());
  p.stepTo(2);
  EXPECT_EQ(p.state().findTouch(5)->phase, TouchPhase::Ended);
  EXPECT_EQ(p.state().findTouch(5)->position, (Vector2{40, 40}));
  EXPECT_TRUE(p.state().keyUp(Key::Space));

  // Finger 6 has three changes due in frame 3. They are played one per frame in file order: down
  // in 3, up in 4 and down again, at 2,2, in 5.
  p.stepTo(3);
  EXPECT_EQ(p.state().findTouch(6)->phase, TouchPhase::Began);
  p.stepTo(4);
  EXPECT_EQ(p.state().findTouch(6)->phase, TouchPhase::Ended);
  p.stepTo(5);
  ASSERT_NE(p.state().findTouch(6), nullptr);
  EXPECT_EQ(p.state().findTouch(6)->phase, TouchPhase::Began);
  EXPECT_EQ(p.state().findTouch(6)->position, (Vector2{2, 2}));
  p.stepTo(6);
  // 0.1 seconds is six steps of 1/60, so both B lines fall on frame 6. The press comes first in
  // the file and is played; the release moves on to frame 7.
  EXPECT_TRUE(p.state().keyDown(Key::B));
  p.stepTo(7);
  EXPECT_TRUE(p.state().keyUp(Key::B));
  EXPECT_TRUE(p.source().finished());
}

TEST(ScriptedInput, DragsAndAxisRampsMoveEvenlyAndLandExactly) {
  Player p(
      parseOk("frame 10 to 20 touch 3 drag 100 100 300 50\n"
              "frame 25 touch 3 up\n"
              "time 1 to 2 axis \"Joystick Move Y\" 0 1\n"
              "frame 0 axis Throttle -1\n"));
  struct Expect {
    std::int64_t frame;
    TouchPhase phase;
    Vector2 position;
  };
  // The drag puts the finger down at its start and covers a tenth of the way in each of ten
  // frames. Frame 11 is at 100 + 200/10 = 120 and 100 - 50/10 = 95, frame 15 is halfway at 200,75,
  // and frame 20 is at the end point, where the finger then rests until it is lifted.
  const Expect drag[] = {
      {10, TouchPhase::Began, {100, 100}},     {11, TouchPhase::Moved, {120, 95}},
      {15, TouchPhase::Moved, {200, 75}},      {20, TouchPhase::Moved, {300, 50}},
      {21, TouchPhase::Stationary, {300, 50}}, {25, TouchPhase::Ended, {300, 50}},
  };
  for (const Expect& e : drag) {
    p.stepTo(e.frame);
    const Touch* t = p.state().findTouch(3);
    ASSERT_NE(t, nullptr) << "frame " << e.frame;
    EXPECT_EQ(t->phase, e.phase) << "frame " << e.frame;
    EXPECT_NEAR(t->position.x, e.position.x, 1e-3f) << "frame " << e.frame;
    EXPECT_NEAR(t->position.y, e.position.y, 1e-3f) << "frame " << e.frame;
  }
  const struct {
    std::int64_t frame;
    // The ramp runs from 1 to 2 seconds, frames 60 to 120, so frame 90 reads 0.5. Before it the
    // axis reads 0, and after it the end value stays, as frame 200 shows.
    float value;
  } ramp[] = {{59, 0}, {60, 0}, {90, 0.5f}, {120, 1}, {200, 1}};
  for (const auto& r : ramp) {
    p.stepTo(r.frame);
    EXPECT_NEAR(p.state().axis(axes::kMoveY), r.value, 1e-4f) << "frame " << r.frame;
    // One line in frame 0 set this axis, and it must hold through all the rows: an axis keeps its
    // scripted value until another line changes it.
    EXPECT_FLOAT_EQ(p.state().axis("Throttle"), -1.0f);
  }
  EXPECT_TRUE(p.source().finished());
}

TEST(ScriptedInput, LiftingAFingerEndsItsDrag) {
  Player p(
      parseOk("frame 0 to 10 touch 1 drag 0 0 100 0\n"
              "frame 5 touch 1 up\n"
              "frame 6 touch 1 down 500 500\n"));
  p.stepTo(6);
  // Had the drag gone on, it would have pulled the finger to 80,0 by frame 8. Staying at 500,500
  // and Stationary shows that the lift in frame 5 ended it, even though the same finger id is down
  // again.
  p.stepTo(8);
  ASSERT_NE(p.state().findTouch(1), nullptr);
  EXPECT_EQ(p.state().findTouch(1)->position, (Vector2{500, 500}));
  EXPECT_EQ(p.state().findTouch(1)->phase, TouchPhase::Stationary);
}

// Frame-by-frame equality of everything a source reports.
void expectSameFrame(const InputFrame& a, const InputFrame& b, std::int64_t frame) {
  // The sizes are asserted first because the loop indexes both lists with the same i. A failed
  // ASSERT leaves this helper but not the test that called it, so later frames are still compared.
  ASSERT_EQ(a.touches.size(), b.touches.size()) << "frame " << frame;
  for (std::size_t i = 0; i < a.touches.size(); ++i) {
    EXPECT_EQ(a.touches[i].fingerId, b.touches[i].fingerId) << "frame " << frame;
    EXPECT_EQ(a.touches[i].kind, b.touches[i].kind) << "frame " << frame;
    EXPECT_EQ(a.touches[i].position, b.touches[i].position) << "frame " << frame;
    // Floats are compared exactly here and below, with no tolerance: a recording has to read back
    // as the very same values.
    EXPECT_EQ(a.touches[i].deltaTime, b.touches[i].deltaTime) << "frame " << frame;
  }
  ASSERT_EQ(a.axes.size(), b.axes.size()) << "frame " << frame;
  for (std::size_t i = 0; i < a.axes.size(); ++i) {
    EXPECT_EQ(a.axes[i].name, b.axes[i].name) << "frame " << frame;
    EXPECT_EQ(a.axes[i].value, b.axes[i].value) << "frame " << frame;
  }
  EXPECT_EQ(a.keys, b.keys) << "frame " << frame;
  EXPECT_EQ(a.mouseButtons, b.mouseButtons) << "frame " << frame;
  EXPECT_EQ(a.mousePosition, b.mousePosition) << "frame " << frame;
  EXPECT_EQ(a.mouseMotion, b.mouseMotion) << "frame " << frame;
  EXPECT_EQ(a.wheel, b.wheel) << "frame " << frame;
  EXPECT_EQ(a.padButtons, b.padButtons) << "frame " << frame;
  EXPECT_EQ(a.hasGyro, b.hasGyro) << "frame " << frame;
  EXPECT_EQ(a.gyro, b.gyro) << "frame " << frame;
  EXPECT_EQ(a.device, b.device) << "frame " << frame;
  EXPECT_EQ(a.focusLost, b.focusLost) << "frame " << frame;
  EXPECT_EQ(a.focusGained, b.focusGained) << "frame " << frame;
}

// Touches of every kind, keys, mouse, pad, axes, gyro and focus overlap here, by frame and by
// time. Values such as 10.3 and 0.0071 have no exact binary form, so a recorder that wrote too few
// digits would fail the exact comparison. The last line to end is the axis ramp at 0.45 seconds,
// frame 27, well inside the 40 frames that the tests play.
constexpr const char* kBusyScript =
    "frame 1 touch 1 down 10.3 20.7\n"
    "frame 2 to 14 touch 2 drag 600 300 640.1 333.3\n"
    "time 0.1 touch 1 move 11 21 dt 0.0071\n"
    "time 0.2 to 0.45 axis \"Joystick Look X\" -0.3 0.77\n"
    "frame 9 key tap A\n"
    "frame 9 mouse down right 5 6\n"
    "frame 12 mouse move 7 8\n"
    "frame 15 touch 2 cancel\n"
    "frame 16 touch 1 up 12 22\n"
    "frame 17 mouse up right\n"
    "frame 18 touch 1 tap 3 3\n"
    "frame 3 to 6 mouse motion 2.5 -1.1\n"
    "frame 4 mouse wheel -2\n"
    "frame 5 pad tap A\n"
    "frame 7 pad down RightShoulder\n"
    "frame 8 axis \"Pad Right Trigger\" 0.6\n"
    "time 0.15 gyro 0.5 -1.25 0.001\n"
    "frame 19 gyro none\n"
    "frame 20 pad up RightShoulder\n"
    "frame 21 focus lost\n"
    "frame 22 focus gained\n";

TEST(ScriptedInput, MouseMotionWheelPadGyroAndFocusByFrame) {
  Player p(
      parseOk("frame 2 to 4 mouse motion 3 -1\n"
              "frame 3 mouse motion 1 1\n"
              "frame 3 mouse wheel 1\n"
              "frame 3 mouse wheel 0.5\n"
              "frame 5 pad tap Start\n"
              "frame 6 gyro 0 2 0\n"
              "frame 8 gyro none\n"
              "frame 9 focus lost\n"));
  struct Expect {
    Vector2 motion;
    float wheel;
    bool startDown, startUp;
    bool hasGyro;
    bool focusLost;
  };
  // The row number is the frame. Motion and wheel steps due in the same frame add up: in frame 3
  // the motion is 3,-1 plus 1,1, which makes 4,0, and the wheel is 1 + 0.5. The gyro rate holds
  // from frame 6 until "none" in frame 8, while the loss of focus shows in frame 9 alone.
  const Expect frames[] = {
      {{0, 0}, 0, false, false, false, false},  {{0, 0}, 0, false, false, false, false},
      {{3, -1}, 0, false, false, false, false}, {{4, 0}, 1.5f, false, false, false, false},
      {{3, -1}, 0, false, false, false, false}, {{0, 0}, 0, true, false, false, false},
      {{0, 0}, 0, false, true, true, false},    {{0, 0}, 0, false, false, true, false},
      {{0, 0}, 0, false, false, false, false},  {{0, 0}, 0, false, false, false, true},
      {{0, 0}, 0, false, false, false, false},
  };
  for (std::size_t f = 0; f < std::size(frames); ++f) {
    p.step();
    const Expect& e = frames[f];
    EXPECT_EQ(p.state().mouseMotion(), e.motion) << "frame " << f;
    EXPECT_FLOAT_EQ(p.state().wheel(), e.wheel) << "frame " << f;
    EXPECT_EQ(p.state().padButtonDown(PadButton::Start), e.startDown) << "frame " << f;
    EXPECT_EQ(p.state().padButtonUp(PadButton::Start), e.startUp) << "frame " << f;
    EXPECT_EQ(p.state().hasGyro(), e.hasGyro) << "frame " << f;
    // With no gyro present the rate must read 0, not the last value of 2.
    EXPECT_EQ(p.state().gyroRate().y, e.hasGyro ? 2.0f : 0.0f) << "frame " << f;
    EXPECT_EQ(p.state().focusLost(), e.focusLost) << "frame " << f;
  }
  EXPECT_TRUE(p.source().finished());
}

TEST(ScriptedInput, TheLastDeviceIsTheLastEventsUnlessDeviceLinesSayIt) {
  const char* events =
      "frame 1 touch 1 tap 5 5\n"
      "frame 3 key tap R\n"
      "frame 5 axis \"Pad Left X\" 0.5\n"
      "frame 6 axis \"Joystick Move X\" 0.5\n"  // a name any control may write: no device
      "frame 7 mouse motion 1 0\n";
  // One entry per frame. Frames 2 and 4 hold the releases of the taps and keep the device of the
  // press; frame 6 stays on Pad because its axis name says nothing about a device.
  const InputDevice inferred[] = {InputDevice::None,     InputDevice::Touch,    InputDevice::Touch,
                                  InputDevice::Keyboard, InputDevice::Keyboard, InputDevice::Pad,
                                  InputDevice::Pad,      InputDevice::Mouse};
  Player p(parseOk(events));
  for (std::size_t f = 0; f < std::size(inferred); ++f) {
    p.step();
    EXPECT_EQ(p.state().lastDevice(), inferred[f]) << "frame " << f;
  }
  // A recording of a mouse that clicks as a finger says so, and only its lines count.
  Player q(parseOk(std::string(events) + "frame 1 device mouse\n"));
  for (std::size_t f = 0; f < std::size(inferred); ++f) {
    q.step();
    // The device line stands last in the file but is due in frame 1. From there Mouse must hold
    // against the later key and pad events, so a single such line turns off the guessing for the
    // whole script.
    EXPECT_EQ(q.state().lastDevice(), f == 0 ? InputDevice::None : InputDevice::Mouse) << f;
  }
}

TEST(ScriptedInput, SameFileSameInput) {
  Player a(parseOk(kBusyScript));
  Player b(parseOk(kBusyScript));
  // Each player returns a reference to its own frame, so the two sides are separate objects and
  // may be stepped within one call.
  for (std::int64_t f = 0; f < 40; ++f) expectSameFrame(a.step(), b.step(), f);
}

TEST(ScriptedInput, RecordingPlaysBackWhatWasRecorded) {
  // Record what a script produced, write it to a file, load that file and play it.
  Player original(parseOk(kBusyScript));
  InputScriptRecorder recorder;
  std::vector<InputFrame> frames;
  for (int f = 0; f < 40; ++f) {
    // The clock is copied before the step, which moves it on; recording with the later clock would
    // shift every line by one frame.
    const InputClock clock = original.clock();
    // push_back copies the frame. The reference from step() is refilled on the next call and could
    // not serve for the comparison later.
    frames.push_back(original.step());
    recorder.record(clock, frames.back());
  }
  const test_support::TempDir tmp;
  const std::filesystem::path path = tmp / "recorded.input";
  {
    // The inner block closes the stream, so the whole text is written out before the file is
    // loaded.
    std::ofstream out(path);
    out << recorder.text();
  }
  InputScriptParse loaded = loadInputScript(path.string());
  ASSERT_TRUE(loaded.script.has_value()) << loaded.error << "\n" << recorder.text();
  // The script is moved out of the parse result, which is safe to read because the assertion above
  // has stopped the test if there was none.
  Player replay(std::move(*loaded.script));
  for (std::int64_t f = 0; f < 40; ++f)
    expectSameFrame(frames[static_cast<std::size_t>(f)], replay.step(), f);
}

TEST(ScriptedInput, RecorderTurnsAMissingFingerIntoACancel) {
  InputScriptRecorder r;
  InputFrame f;
  // Finger 4 is down in frame 0 and simply absent from frame 1, without an Up or Cancel report.
  // InputState treats such a finger as cancelled, so the recorder has to write the cancel;
  // otherwise playback would go on holding the finger down.
  f.touches = {{4, TouchReport::Kind::Down, {1, 2}}};
  // The three values are the frame number, the time at its start and the frame's length.
  r.record({0, 0, kFrame}, f);
  f.touches.clear();
  r.record({1, kFrame, kFrame}, f);
  EXPECT_NE(r.text().find("frame 0 touch 4 down 1 2\n"), std::string::npos) << r.text();
  EXPECT_NE(r.text().find("frame 1 touch 4 cancel\n"), std::string::npos) << r.text();
}

}  // namespace
}  // namespace engine
