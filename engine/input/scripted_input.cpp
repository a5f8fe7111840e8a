/*
 * Turns the text of an input script into timed events, plays such events back as an input source,
 * and writes polled input out as a script again. Each line goes through a LineParser to parseWhen
 * and then to the parser for its kind of input; the first error ends the parse. The source queues
 * events by frame and by time, and each poll applies those that are due to the held state, moves
 * running ranges on and copies the result into the frame. Its queue positions only move forward,
 * so polls must come with a rising clock. The recorder compares each frame with the previous one
 * and writes the differences in the syntax the parser reads.
 */
#include "engine/input/scripted_input.h"

#include "engine/core/file_read.h"
#include "engine/core/log.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

// Times are compared with a little slack so that "time 0.5" at 60 frames a second lands
// on frame 30 although the summed frame times fall a hair short of 0.5.
constexpr double kTimeSlack = 1e-6;

using Op = InputScriptEvent::Op;

// `quoted` is kept so that a quoted "to" or "dt" is plain text and not a keyword to peekWord.
struct Token {
  std::string text;
  bool quoted = false;
};

// Reads one line token by token. A reader moves pos_ only past a token it accepted; otherwise it
// stores a message through fail and returns false, so callers can chain readers with || and &&.
// The origin is held as a view and must outlive the parser.
class LineParser {
 public:
  LineParser(std::string_view origin, int line) : origin_(origin), line_(line) {}

  // Splits on blanks; "double quoted" tokens may hold blanks; '#' starts a comment.
  bool tokenize(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
      } else if (c == '#') {
        break;
      } else if (c == '"') {
        // There is no escape: the next quote ends the name, and whatever follows it starts a new
        // token. An empty pair of quotes still makes a token, with empty text.
        const std::size_t close = text.find('"', i + 1);
        if (close == std::string_view::npos) return fail("a quoted name has no closing quote");
        tokens_.push_back({std::string(text.substr(i + 1, close - i - 1)), true});
        i = close + 1;
      } else {
        // A bare token also stops at '#', so "up#late" gives "up" and a comment.
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\r' &&
               text[j] != '#') {
          ++j;
        }
        tokens_.push_back({std::string(text.substr(i, j - i)), false});
        i = j;
      }
    }
    return true;
  }

  bool empty() const { return tokens_.empty(); }
  bool atEnd() const { return pos_ >= tokens_.size(); }
  // Looks without consuming, and is false at the end of the line, so optional parts can be tested
  // without a check of atEnd.
  bool peekWord(std::string_view word) const {
    return !atEnd() && !tokens_[pos_].quoted && tokens_[pos_].text == word;
  }

  bool word(std::string& out, std::string_view what) {
    if (atEnd()) return fail(fmt::format("expected {}", what));
    out = tokens_[pos_++].text;
    return true;
  }
  bool expectWord(std::string_view word) {
    if (!peekWord(word)) {
      // got() reads the current token, so it may be called only when there is one.
      return fail(fmt::format("expected '{}'{}", word, atEnd() ? "" : got()));
    }
    ++pos_;
    return true;
  }
  // Floats are read as floats directly, so that recorded values come back bit for bit.
  template <class T>
  bool number(T& out, std::string_view what) {
    if (atEnd()) return fail(fmt::format("expected {}", what));
    // The whole token has to be used up: "12px" stops at 'p' and is refused. from_chars ignores
    // the locale and accepts "inf" and "nan", which is why the result is also tested for being
    // finite.
    const std::string& s = tokens_[pos_].text;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    if (ec != std::errc{} || ptr != end || !std::isfinite(out)) {
      return fail(fmt::format("expected {}, got '{}'", what, s));
    }
    ++pos_;
    return true;
  }
  bool integer(std::int64_t& out, std::string_view what) {
    if (atEnd()) return fail(fmt::format("expected {}", what));
    // "3.5" stops at the dot and is refused, and a number too big for 64 bits comes back as an
    // error in ec.
    const std::string& s = tokens_[pos_].text;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    if (ec != std::errc{} || ptr != end) {
      return fail(fmt::format("expected {} (a whole number), got '{}'", what, s));
    }
    ++pos_;
    return true;
  }
  bool point(Vector2& out) { return number(out.x, "x (pixels)") && number(out.y, "y (pixels)"); }

  bool fail(std::string message) {
    error_ = fmt::format("{}:{}: {}", origin_, line_, message);
    return false;
  }
  // Like current(), needs a token at pos_; check atEnd first.
  std::string got() const { return fmt::format(", got '{}'", tokens_[pos_].text); }
  const std::string& current() const { return tokens_[pos_].text; }
  const std::string& error() const { return error_; }

 private:
  std::string_view origin_;
  int line_;
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  std::string error_;
};

// Reads the moment or range that opens a line. "frame 10" gives start 10 and end 10; "frame 10 to
// 20" gives start 10, end 20 and sets `ranged`. Frame numbers are stored as doubles like the
// times, so sorting and progress work the same way for both.
bool parseWhen(LineParser& p, InputScriptEvent& e) {
  std::string kind;
  if (!p.word(kind, "'frame' or 'time'")) return false;
  if (kind == "frame") {
    std::int64_t a = 0, b = 0;
    if (!p.integer(a, "a frame number")) return false;
    if (a < 0) return p.fail(fmt::format("frame {} is negative", a));
    b = a;
    if (p.peekWord("to")) {
      p.expectWord("to");
      if (!p.integer(b, "the last frame number")) return false;
      if (b < a) return p.fail(fmt::format("frame range {} to {} runs backwards", a, b));
      // Set even when both ends are equal: "frame 5 to 5" is a range one frame long, and so is
      // accepted where a range is required.
      e.ranged = true;
    }
    e.start = static_cast<double>(a);
    e.end = static_cast<double>(b);
  } else if (kind == "time") {
    e.byTime = true;
    if (!p.number(e.start, "a time (seconds)")) return false;
    if (e.start < 0) return p.fail(fmt::format("time {} is negative", e.start));
    e.end = e.start;
    if (p.peekWord("to")) {
      p.expectWord("to");
      if (!p.number(e.end, "the end time (seconds)")) return false;
      if (e.end < e.start) {
        return p.fail(fmt::format("time range {} to {} runs backwards", e.start, e.end));
      }
      e.ranged = true;
    }
  } else {
    return p.fail(fmt::format("a line starts with 'frame' or 'time', not '{}'", kind));
  }
  return true;
}

bool parseDeltaTime(LineParser& p, InputScriptEvent& e) {
  // The time is optional; without it e.deltaTime keeps the value it had.
  if (!p.peekWord("dt")) return true;
  p.expectWord("dt");
  if (!p.number(e.deltaTime, "the report time after 'dt' (seconds)")) return false;
  if (e.deltaTime < 0) return p.fail("the report time after 'dt' is negative");
  return true;
}

// Called by each parser whose action can't be spread over a range, before the event is added to
// the list.
bool notRanged(LineParser& p, const InputScriptEvent& e, std::string_view what) {
  if (e.ranged) return p.fail(fmt::format("'{}' happens at one moment; it takes no range", what));
  return true;
}

// touch F down|move X Y [dt S] | up [X Y] [dt S] | cancel | tap X Y | drag X0 Y0 X1 Y1
bool parseTouch(LineParser& p, InputScriptEvent& e, std::vector<InputScriptEvent>& out) {
  std::int64_t finger = 0;
  if (!p.integer(finger, "a finger id")) return false;
  // The limits keep the 64-bit number well inside an int for the cast below.
  if (finger < -1000000 || finger > 1000000) return p.fail("finger id out of range");
  e.id = static_cast<int>(finger);
  std::string verb;
  if (!p.word(verb, "down, move, up, cancel, tap or drag")) return false;
  if (verb == "down" || verb == "move") {
    e.op = verb == "down" ? Op::TouchDown : Op::TouchMove;
    e.hasPosition = true;
    if (!notRanged(p, e, verb) || !p.point(e.a) || !parseDeltaTime(p, e)) return false;
  } else if (verb == "up") {
    e.op = Op::TouchUp;
    if (!notRanged(p, e, verb)) return false;
    // Anything after "up" other than "dt" must be a position. Without one the finger lifts from
    // where it last was.
    if (!p.atEnd() && !p.peekWord("dt")) {
      e.hasPosition = true;
      if (!p.point(e.a)) return false;
    }
    if (!parseDeltaTime(p, e)) return false;
  } else if (verb == "cancel") {
    e.op = Op::TouchCancel;
    if (!notRanged(p, e, verb)) return false;
  } else if (verb == "tap") {
    // A tap becomes two events with the same start and position: the press is added here, the
    // release by the shared push_back at the end. Their order in the list is what later keeps the
    // press first.
    if (!notRanged(p, e, verb) || !p.point(e.a)) return false;
    e.op = Op::TouchDown;
    e.hasPosition = true;
    out.push_back(e);
    e.op = Op::TouchUp;  // the source spreads the pair over two frames
  } else if (verb == "drag") {
    // The range supplies the time over which the finger travels from the first point to the
    // second, so a single moment isn't enough.
    if (!e.ranged) return p.fail("'drag' needs a range, as in 'frame 10 to 20 touch 1 drag ...'");
    e.op = Op::TouchDrag;
    e.hasPosition = true;
    if (!p.point(e.a) || !p.point(e.b)) return false;
  } else {
    return p.fail(fmt::format("unknown touch action '{}'", verb));
  }
  out.push_back(e);
  return true;
}

bool checkAxisValue(LineParser& p, float v) {
  if (v < -1 || v > 1) return p.fail(fmt::format("axis value {} is outside -1..1", v));
  return true;
}

// axis NAME V | (ranged) axis NAME V0 V1
bool parseAxis(LineParser& p, InputScriptEvent& e, std::vector<InputScriptEvent>& out) {
  e.op = Op::Axis;
  if (!p.word(e.axis, "an axis name")) return false;
  if (e.axis.empty()) return p.fail("the axis name is empty");
  if (!p.number(e.value, "an axis value") || !checkAxisValue(p, e.value)) return false;
  // A single moment has the same value at both ends. With a range, "frame 0 to 10" and the values
  // 0 and 1 give 0.5 at frame 5.
  e.valueEnd = e.value;
  if (e.ranged) {
    if (!p.number(e.valueEnd, "the axis value at the end of the range") ||
        !checkAxisValue(p, e.valueEnd)) {
      return false;
    }
  }
  out.push_back(e);
  return true;
}

// key down|up|tap NAME
bool parseKey(LineParser& p, InputScriptEvent& e, std::vector<InputScriptEvent>& out) {
  std::string verb, name;
  if (!p.word(verb, "down, up or tap") || !notRanged(p, e, "key")) return false;
  if (!p.word(name, "a key name")) return false;
  const std::optional<Key> key = keyFromName(name);
  if (!key) return p.fail(fmt::format("unknown key '{}'", name));
  // The enumerator's value travels in `id` and later serves as the bit index in the set of held
  // keys.
  e.id = static_cast<int>(*key);
  if (verb == "down" || verb == "tap") {
    e.op = Op::KeyDown;
    // As with a touch tap, the press goes out first and the same event is then reused as the
    // release.
    if (verb == "tap") {
      out.push_back(e);
      e.op = Op::KeyUp;
    }
  } else if (verb == "up") {
    e.op = Op::KeyUp;
  } else {
    return p.fail(fmt::format("unknown key action '{}'", verb));
  }
  out.push_back(e);
  return true;
}

// mouse down|up BUTTON [X Y] | move X Y | motion DX DY | wheel N
bool parseMouse(LineParser& p, InputScriptEvent& e, std::vector<InputScriptEvent>& out) {
  std::string verb;
  if (!p.word(verb, "down, up, move, motion or wheel")) return false;
  // Handled ahead of the range check because motion is the one mouse action that may run over a
  // range.
  if (verb == "motion") {
    e.op = Op::MouseMotion;
    if (!p.number(e.a.x, "dx (pixels)") || !p.number(e.a.y, "dy (pixels)")) return false;
    out.push_back(e);
    return true;
  }
  if (!notRanged(p, e, "mouse " + verb)) return false;
  if (verb == "move") {
    e.op = Op::MouseMove;
    e.hasPosition = true;
    if (!p.point(e.a)) return false;
  } else if (verb == "wheel") {
    e.op = Op::MouseWheel;
    if (!p.number(e.value, "wheel steps")) return false;
  } else if (verb == "down" || verb == "up") {
    e.op = verb == "down" ? Op::MouseDown : Op::MouseUp;
    std::string name;
    if (!p.word(name, "a mouse button (left, right, middle)")) return false;
    const std::optional<MouseButton> button = mouseButtonFromName(name);
    if (!button) return p.fail(fmt::format("unknown mouse button '{}'", name));
    e.id = static_cast<int>(*button);
    // The position is optional; without it the pointer stays where it was when the button changes.
    if (!p.atEnd()) {
      e.hasPosition = true;
      if (!p.point(e.a)) return false;
    }
  } else {
    return p.fail(fmt::format("unknown mouse action '{}'", verb));
  }
  out.push_back(e);
  return true;
}

// pad down|up|tap BUTTON
bool parsePad(LineParser& p, InputScriptEvent& e, std::vector<InputScriptEvent>& out) {
  std::string verb, name;
  if (!p.word(verb, "down, up or tap") || !notRanged(p, e, "pad")) return false;
  if (!p.word(name, "a pad button name")) return false;
  const std::optional<PadButton> button = padButtonFromName(name);
  if (!button) return p.fail(fmt::format("unknown pad button '{}'", name));
  // Comes from the name table, so it lies below kPadButtonCount and fits the bitset it later
  // indexes.
  e.id = static_cast<int>(*button);
  if (verb == "down" || verb == "tap") {
    e.op = Op::PadDown;
    if (verb == "tap") {
      out.push_back(e);
      e.op = Op::PadUp;
    }
  } else if (verb == "up") {
    e.op = Op::PadUp;
  } else {
    return p.fail(fmt::format("unknown pad action '{}'", verb));
  }
  out.push_back(e);
  return true;
}

// gyro X Y Z | gyro none
bool parseGyro(LineParser& p, InputScriptEvent& e, std::vector<InputScriptEvent>& out) {
  if (!notRanged(p, e, "gyro")) return false;
  if (p.peekWord("none")) {
    p.expectWord("none");
    // Not the same as "gyro 0 0 0", which reports a gyro that is present and at rest.
    e.op = Op::GyroNone;
  } else {
    // Beyond any gyro's range: a typo rather than a turn.
    constexpr float kMostRate = 1000;  // rad/s
    e.op = Op::Gyro;
    if (!p.number(e.rate.x, "the x rate (rad/s)") || !p.number(e.rate.y, "the y rate (rad/s)") ||
        !p.number(e.rate.z, "the z rate (rad/s)"))
      return false;
    for (float v : {e.rate.x, e.rate.y, e.rate.z}) {
      // Exactly 1000 passes. The recorder clamps to this same limit, so the two numbers have to
      // change together or a recording may be refused.
      if (std::fabs(v) > kMostRate)
        return p.fail(
            fmt::format("gyro rate {} is outside -{}..{} rad/s", v, kMostRate, kMostRate));
    }
  }
  out.push_back(e);
  return true;
}

// device touch|mouse|keyboard|pad|none
bool parseDevice(LineParser& p, InputScriptEvent& e, std::vector<InputScriptEvent>& out) {
  std::string name;
  if (!notRanged(p, e, "device") || !p.word(name, "a device (touch, mouse, keyboard, pad)"))
    return false;
  const std::optional<InputDevice> device = inputDeviceFromName(name);
  if (!device) return p.fail(fmt::format("unknown device '{}'", name));
  e.op = Op::Device;
  // noteDevice casts this number back to an InputDevice.
  e.id = static_cast<int>(*device);
  out.push_back(e);
  return true;
}

// focus lost|gained
bool parseFocus(LineParser& p, InputScriptEvent& e, std::vector<InputScriptEvent>& out) {
  std::string verb;
  if (!notRanged(p, e, "focus") || !p.word(verb, "lost or gained")) return false;
  if (verb == "lost") {
    e.op = Op::FocusLost;
  } else if (verb == "gained") {
    e.op = Op::FocusGained;
  } else {
    return p.fail(fmt::format("unknown focus change '{}' (lost or gained)", verb));
  }
  out.push_back(e);
  return true;
}

// Parses one line that has at least one token and appends one event, or two for a tap. The parsers
// share `e`, whose timing is filled in first because several of them check whether it is ranged.
bool parseLine(LineParser& p, std::vector<InputScriptEvent>& out, int line) {
  InputScriptEvent e;
  e.line = line;
  if (!parseWhen(p, e)) return false;
  std::string what;
  if (!p.word(what, "touch, axis, key, mouse, pad, gyro, device or focus")) return false;
  const std::size_t before = out.size();
  bool ok = false;
  if (what == "touch") {
    ok = parseTouch(p, e, out);
  } else if (what == "axis") {
    ok = parseAxis(p, e, out);
  } else if (what == "key") {
    ok = parseKey(p, e, out);
  } else if (what == "mouse") {
    ok = parseMouse(p, e, out);
  } else if (what == "pad") {
    ok = parsePad(p, e, out);
  } else if (what == "gyro") {
    ok = parseGyro(p, e, out);
  } else if (what == "device") {
    ok = parseDevice(p, e, out);
  } else if (what == "focus") {
    ok = parseFocus(p, e, out);
  } else {
    return p.fail(fmt::format(
        "unknown input '{}' (touch, axis, key, mouse, pad, gyro, device or focus)", what));
  }
  // A parser stops after the last token it knows, so leftovers are caught here. By then its events
  // are already in `out`, and the resize takes them back.
  if (ok && !p.atEnd()) ok = p.fail(fmt::format("unexpected '{}' at the end", p.current()));
  if (!ok) out.resize(before);
  return ok;
}

}  // namespace

// All or nothing: the result holds either the whole script or the error of the first bad line,
// since the script is moved into it only after the loop.
InputScriptParse parseInputScript(std::string_view text, std::string_view origin) {
  InputScriptParse result;
  InputScript script;
  script.origin = std::string(origin);
  int line = 0;
  std::size_t begin = 0;
  // With <= the text after the last newline is a line too. "a\nb" has size 3: begin is 0, then 2,
  // then 4, which ends the loop. A final newline just adds one empty line.
  while (begin <= text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    ++line;
    LineParser p(origin, line);
    // Blank lines and lines with only a comment have no tokens and are skipped, but they have been
    // counted, so line numbers in messages match the text.
    if (!p.tokenize(text.substr(begin, end - begin)) ||
        (!p.empty() && !parseLine(p, script.events, line))) {
      result.error = p.error();
      return result;
    }
    begin = end + 1;
  }
  result.script = std::move(script);
  return result;
}

InputScriptParse loadInputScript(const std::string& path) {
  std::string text, reason;
  // A script that can't be read is reported in the same result type as a syntax error; the path
  // takes the place of the origin.
  if (!readRegularFile(path, text, reason)) {
    InputScriptParse result;
    result.error = fmt::format("{}: cannot read the input script: {}", path, reason);
    return result;
  }
  return parseInputScript(text, path);
}

// ---------------------------------------------------------------------------------------

ScriptedInputSource::ScriptedInputSource(InputScript script) : script_(std::move(script)) {
  // Frames and times cannot be compared before playing, so each kind has its own queue in
  // order of when it is due; events due in one frame are applied in file order.
  for (std::size_t i = 0; i < script_.events.size(); ++i) {
    (script_.events[i].byTime ? byTime_ : byFrame_).push_back(i);
    // One device line anywhere in the script turns off guessing for all of it, also for the events
    // before that line.
    if (script_.events[i].op == Op::Device) explicitDevices_ = true;
  }
  // The queues hold indices into script_.events, so the comparison looks up the start times there.
  // The sort must be stable: both halves of a tap have the same start, and the press has to stay
  // ahead of the release.
  auto earlier = [&](std::size_t a, std::size_t b) {
    return script_.events[a].start < script_.events[b].start;
  };
  std::stable_sort(byFrame_.begin(), byFrame_.end(), earlier);
  std::stable_sort(byTime_.begin(), byTime_.end(), earlier);
}

// True once nothing is left to happen: both queues are used up, no event waits for the next frame
// and no range is running. Keys or fingers the script left down are still reported as held.
bool ScriptedInputSource::finished() const {
  return nextFrame_ >= byFrame_.size() && nextTime_ >= byTime_.size() && carried_.empty() &&
         running_.empty();
}

// Uses >= so that an event whose exact moment fell between two polls is still taken at the next
// one. With the slack, a clock at 0.4999999 counts as having reached 0.5.
bool ScriptedInputSource::due(const InputScriptEvent& e, const InputClock& clock) const {
  if (e.byTime) return clock.time + kTimeSlack >= e.start;
  return static_cast<double>(clock.frame) >= e.start;
}

// Counts by the flag and not by the size of the list, because a finger lifted in this frame stays
// listed until the next poll.
std::size_t ScriptedInputSource::fingersDown() const {
  return static_cast<std::size_t>(
      std::count_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.down; }));
}

// Finds the finger or adds it as not yet down; the caller sets position and flag. The reference is
// good only until another finger is added, since the vector may move its elements.
ScriptedInputSource::Finger& ScriptedInputSource::finger(int id) {
  for (Finger& f : fingers_) {
    if (f.id == id) return f;
  }
  fingers_.push_back({id, {}, false});
  return fingers_.back();
}

// An axis stays in the list with its last value and is reported again in each later frame until
// another event changes it.
void ScriptedInputSource::setAxis(const std::string& name, float value) {
  for (AxisValue& a : axes_) {
    if (a.name == name) {
      a.value = value;
      return;
    }
  }
  axes_.push_back({name, value});
}

// Keeps track of the device used last. A device event sets it directly; the others set it by their
// kind, and only in a script that has no device events at all.
void ScriptedInputSource::noteDevice(const InputScriptEvent& e) {
  if (e.op == Op::Device) {
    device_ = static_cast<InputDevice>(e.id);
    return;
  }
  if (explicitDevices_) return;
  switch (e.op) {
    case Op::TouchDown:
    case Op::TouchMove:
    case Op::TouchUp:
    case Op::TouchCancel:
    case Op::TouchDrag:
      device_ = InputDevice::Touch;
      break;
    case Op::KeyDown:
    case Op::KeyUp:
      device_ = InputDevice::Keyboard;
      break;
    case Op::MouseDown:
    case Op::MouseUp:
    case Op::MouseMove:
    case Op::MouseMotion:
    case Op::MouseWheel:
      device_ = InputDevice::Mouse;
      break;
    case Op::PadDown:
    case Op::PadUp:
      device_ = InputDevice::Pad;
      break;
    case Op::Axis:
      // Of the named axes only those starting with "Pad " tell the device, such as "Pad Left X".
      // "Mouse X" or "Joystick Move X" leaves it as it was.
      if (e.axis.starts_with("Pad ")) device_ = InputDevice::Pad;
      break;
    default:  // a gyro may be the device's own; focus is no device
      break;
  }
}

void ScriptedInputSource::apply(const InputScriptEvent& e, std::size_t index) {
  // Ends the finger's drag, if one is running. Without this advanceRunning would go on writing the
  // position of a finger that has been lifted or given a new drag.
  auto dropRunning = [&](int fingerId) {
    std::erase_if(running_, [&](std::size_t r) {
      const InputScriptEvent& d = script_.events[r];
      return d.op == Op::TouchDrag && d.id == fingerId;
    });
  };
  auto noteDeltaTime = [&] {
    if (e.deltaTime >= 0) deltaTimes_.emplace_back(e.id, e.deltaTime);
  };
  // A move or a drag puts a finger down just as a press does, so all three can add one to the
  // count.
  const bool newFinger =
      (e.op == Op::TouchDown || e.op == Op::TouchMove || e.op == Op::TouchDrag) &&
      !std::any_of(fingers_.begin(), fingers_.end(),
                   [&](const Finger& f) { return f.id == e.id && f.down; });
  // With 32 fingers down, one more is turned away before it changes anything, the device included.
  // Its later release finds no such finger and does nothing. The message is logged once for each
  // source, not once for each finger.
  if (newFinger && fingersDown() >= kMaxTouches) {
    if (!reportedTooManyFingers_)
      logError("{}:{}: more than {} fingers down at once; finger {} and any more are ignored",
               script_.origin, e.line, kMaxTouches, e.id);
    reportedTooManyFingers_ = true;
    return;
  }
  noteDevice(e);
  switch (e.op) {
    case Op::TouchDown:
    case Op::TouchMove: {
      Finger& f = finger(e.id);
      f.position = e.a;
      f.down = true;
      noteDeltaTime();
      break;
    }
    case Op::TouchDrag: {
      Finger& f = finger(e.id);
      // The old drag goes before the new one is added, so that at most one drag writes this
      // finger's position in a frame.
      dropRunning(e.id);
      f.position = e.a;
      f.down = true;
      running_.push_back(index);
      break;
    }
    case Op::TouchUp:
    case Op::TouchCancel: {
      auto it = std::find_if(fingers_.begin(), fingers_.end(),
                             [&](const Finger& f) { return f.id == e.id; });
      if (it == fingers_.end() || !it->down) break;  // lifting a finger that is not down
      if (e.hasPosition) it->position = e.a;
      // The finger is only marked here. It stays listed for the rest of this poll so that its
      // release is reported, and the next poll removes it.
      it->down = false;
      // Events are applied before ranges advance, so a drag over frames 10 to 20 that is lifted at
      // frame 20 without a position ends at the point of frame 19.
      dropRunning(e.id);
      lifted_.emplace_back(e.id,
                           e.op == Op::TouchUp ? TouchReport::Kind::Up : TouchReport::Kind::Cancel);
      noteDeltaTime();
      break;
    }
    case Op::Axis:
      // The newest event for an axis takes over: a running ramp of the same name ends here, or it
      // would overwrite this value later in the same poll.
      std::erase_if(running_, [&](std::size_t r) {
        const InputScriptEvent& d = script_.events[r];
        return d.op == Op::Axis && d.axis == e.axis;
      });
      setAxis(e.axis, e.value);
      if (e.ranged) running_.push_back(index);
      break;
    case Op::KeyDown:
      keys_.set(static_cast<std::size_t>(e.id));
      break;
    case Op::KeyUp:
      keys_.reset(static_cast<std::size_t>(e.id));
      break;
    case Op::MouseDown:
    case Op::MouseUp:
      // One call serves both directions: the second argument is true for a press and false for a
      // release.
      buttons_.set(static_cast<std::size_t>(e.id), e.op == Op::MouseDown);
      if (e.hasPosition) mouse_ = e.a;
      break;
    case Op::MouseMove:
      mouse_ = e.a;
      break;
    case Op::MouseMotion:
      // A ranged motion moves in every frame of its range, counted as it runs.
      if (e.ranged)
        running_.push_back(index);
      else
        motion_ += e.a;
      break;
    case Op::MouseWheel:
      wheel_ += e.value;
      break;
    case Op::PadDown:
    case Op::PadUp:
      padButtons_.set(static_cast<std::size_t>(e.id), e.op == Op::PadDown);
      break;
    case Op::Gyro:
      gyro_ = e.rate;
      hasGyro_ = true;
      break;
    case Op::GyroNone:
      // The rates are cleared as well, so a frame without a gyro reports zero turn.
      gyro_ = {};
      hasGyro_ = false;
      break;
    case Op::FocusLost:
      focusLost_ = true;
      break;
    case Op::FocusGained:
      focusGained_ = true;
      break;
    // Already dealt with by noteDevice above.
    case Op::Device:
      break;
  }
}

// Moves each running range to its place for this frame and drops those that have reached their
// end. The predicate does the work and answers whether the range is over; erase_if calls it once
// for each entry, and nothing it calls changes running_.
void ScriptedInputSource::advanceRunning(const InputClock& clock) {
  std::erase_if(running_, [&](std::size_t r) {
    const InputScriptEvent& e = script_.events[r];
    // Progress through the range; a range that started late still ends on time.
    double t = 1;
    if (e.byTime) {
      // The test for end > start avoids dividing by zero; a range of no length keeps t at 1 and is
      // over at once. The slack is added as in due(), or the last step could fall just short of 1
      // and the range would run a frame longer.
      if (e.end > e.start) t = (clock.time + kTimeSlack - e.start) / (e.end - e.start);
    } else if (e.end > e.start) {
      t = (static_cast<double>(clock.frame) - e.start) / (e.end - e.start);
    }
    // A drag over frames 10 to 20 has t 0 at frame 10 and 0.5 at frame 15. A frame past the end
    // would give more than 1 and is held at 1.
    t = std::clamp(t, 0.0, 1.0);
    const float f = static_cast<float>(t);
    if (e.op == Op::MouseMotion) {
      // The full amount is added in every frame, the last one included: "frame 10 to 12 mouse
      // motion 2 0" moves 2 pixels in each of three frames, 6 in total.
      motion_ += e.a;
    } else if (e.op == Op::TouchDrag) {
      // At the end the target itself is used, so rounding in the interpolation can't leave the
      // finger slightly off. The axis below is treated the same way.
      finger(e.id).position = t >= 1 ? e.b : Vector2::lerp(e.a, e.b, f);
    } else {
      setAxis(e.axis, t >= 1 ? e.valueEnd : math::lerp(e.value, e.valueEnd, f));
    }
    return t >= 1;
  });
}

// Plays one frame in a fixed order: forget what belonged to the last frame, collect the due
// events, apply them or put them off, advance the ranges, and copy the state out. Keys, buttons,
// axes and fingers that are down carry over from poll to poll.
void ScriptedInputSource::poll(const InputClock& clock, InputFrame& out) {
  // These hold amounts and edges of a single frame. Left in place, a wheel step or a loss of focus
  // would be reported again.
  deltaTimes_.clear();
  lifted_.clear();
  motion_ = {};
  wheel_ = 0;
  focusLost_ = focusGained_ = false;
  // Fingers lifted in the previous poll have been reported once as Up or Cancel and can go now.
  std::erase_if(fingers_, [](const Finger& f) { return !f.down; });

  // Due events in order: first those carried from the last frame, then the new ones.
  std::vector<std::size_t> dueNow;
  // The swap empties carried_, which then collects the events this frame puts off.
  dueNow.swap(carried_);
  const std::size_t firstNew = dueNow.size();
  while (nextFrame_ < byFrame_.size() && due(script_.events[byFrame_[nextFrame_]], clock)) {
    dueNow.push_back(byFrame_[nextFrame_++]);
  }
  while (nextTime_ < byTime_.size() && due(script_.events[byTime_[nextTime_]], clock)) {
    dueNow.push_back(byTime_[nextTime_++]);
  }
  // An index is the event's place in the file, so this merges the two queues into file order. Only
  // the new part is sorted: with 9 carried over and 7 and 3 newly due, the order is 9, 3, 7.
  std::sort(dueNow.begin() + static_cast<std::ptrdiff_t>(firstNew), dueNow.end());

  // A press and its release in one frame would never be seen: the second of the two,
  // and everything after it for the same finger, key or button, waits for the next frame.
  struct Entity {
    int kind;  // 0 finger, 1 key, 2 mouse button, 3 pad button
    int id;
    bool operator==(const Entity&) const = default;
  };
  // What was pressed, released or put off so far in this poll. The kind is part of the entity, so
  // finger 1 and key number 1 don't block each other.
  std::vector<Entity> pressed, released, deferred;
  // Axes, motion, wheel, gyro, device and focus have no press and release that could hide each
  // other, so they get no entity and are never put off.
  auto entityOf = [](const InputScriptEvent& e) -> std::optional<Entity> {
    switch (e.op) {
      case Op::TouchDown:
      case Op::TouchMove:
      case Op::TouchDrag:
      case Op::TouchUp:
      case Op::TouchCancel:
        return Entity{0, e.id};
      case Op::KeyDown:
      case Op::KeyUp:
        return Entity{1, e.id};
      case Op::MouseDown:
      case Op::MouseUp:
        return Entity{2, e.id};
      case Op::PadDown:
      case Op::PadUp:
        return Entity{3, e.id};
      default:
        return std::nullopt;
    }
  };
  // A touch move or drag counts as a press because it can put the finger down; the frame in which
  // it does so must not also lift it.
  auto isPress = [](Op op) {
    return op == Op::TouchDown || op == Op::TouchMove || op == Op::TouchDrag || op == Op::KeyDown ||
           op == Op::MouseDown || op == Op::PadDown;
  };
  auto contains = [](const std::vector<Entity>& v, const Entity& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
  };
  // Reads the live state, which already includes the events applied earlier in this loop.
  auto isDown = [&](const Entity& x) {
    switch (x.kind) {
      case 0:
        return std::any_of(fingers_.begin(), fingers_.end(),
                           [&](const Finger& f) { return f.id == x.id && f.down; });
      case 1:
        return keys_.test(static_cast<std::size_t>(x.id));
      case 2:
        return buttons_.test(static_cast<std::size_t>(x.id));
      default:
        return padButtons_.test(static_cast<std::size_t>(x.id));
    }
  };

  for (std::size_t index : dueNow) {
    const InputScriptEvent& e = script_.events[index];
    const std::optional<Entity> who = entityOf(e);
    if (who) {
      const bool press = isPress(e.op);
      // Key "down, up, down" due in one frame is spread over three. In the first the press is
      // applied and the other two wait; in the second the release is applied and the last press
      // clashes with it; in the third that press is applied. The test of `deferred` keeps later
      // events from overtaking one that waits.
      const bool clash = contains(deferred, *who) || (press && contains(released, *who)) ||
                         (!press && contains(pressed, *who));
      if (clash) {
        deferred.push_back(*who);
        carried_.push_back(index);
        continue;
      }
      // Asked before apply changes the answer. Only a real change is noted: for a finger already
      // down, a move and a release in the same frame hide nothing and are both applied.
      const bool wasDown = isDown(*who);
      if (press && !wasDown) pressed.push_back(*who);
      if (!press && wasDown) released.push_back(*who);
    }
    apply(e, index);
  }
  // Comes after the events, so a range that starts in this frame already counts in it, and one
  // that was replaced or dropped no longer does.
  advanceRunning(clock);

  auto deltaTimeOf = [&](int id) {
    // Stays at -1, the frame's own time, when no event gave one. If several did, the last one
    // holds.
    float dt = -1;
    for (const auto& [finger, value] : deltaTimes_) {
      if (finger == id) dt = value;
    }
    return dt;
  };
  // Fingers are reported in the order they were added, those lifted in this frame among them.
  for (const Finger& f : fingers_) {
    TouchReport r;
    r.fingerId = f.id;
    r.position = f.position;
    r.deltaTime = deltaTimeOf(f.id);
    r.kind = TouchReport::Kind::Down;
    if (!f.down) {
      // The reason for the lift isn't stored with the finger, so it is looked up in the list apply
      // filled.
      for (const auto& [id, kind] : lifted_) {
        if (id == f.id) r.kind = kind;
      }
    }
    out.touches.push_back(r);
  }
  out.axes = axes_;
  out.keys = keys_;
  out.mouseButtons = buttons_;
  out.mousePosition = mouse_;
  out.mouseMotion = motion_;
  out.wheel = wheel_;
  out.padButtons = padButtons_;
  out.gyro = gyro_;
  out.hasGyro = hasGyro_;
  out.device = device_;
  out.focusLost = focusLost_;
  out.focusGained = focusGained_;
}

// ---------------------------------------------------------------------------------------

namespace {

// Axis names such as "Mouse X" contain blanks; the quotes keep them a single token for the parser.
std::string quotedName(std::string_view name) { return fmt::format("\"{}\"", name); }

}  // namespace

// Appends the lines for one frame. It remembers what the previous frame held and writes a line
// where something differs, since the source keeps state between events. Lines are timed by frame
// number only, so a replay repeats them frame for frame, whatever the time steps are.
void InputScriptRecorder::record(const InputClock& clock, const InputFrame& frame) {
  std::string lines;
  auto emit = [&](const std::string& what) {
    lines += fmt::format("frame {} {}\n", clock.frame, what);
  };
  // The device first: a replay with device lines takes the device from them alone.
  if (frame.device != InputDevice::None && frame.device != device_) {
    emit(fmt::format("device {}", inputDeviceName(frame.device)));
    device_ = frame.device;
  }
  if (frame.focusLost) emit("focus lost");
  if (frame.focusGained) emit("focus gained");
  auto withTime = [](const TouchReport& r) {
    // A negative time means the frame's own and is left out, which the parser accepts. Numbers are
    // written in the shortest form that reads back to the same float.
    return r.deltaTime >= 0 && std::isfinite(r.deltaTime) ? fmt::format(" dt {}", r.deltaTime)
                                                          : std::string{};
  };

  std::vector<TouchReport> now;
  for (const TouchReport& r : frame.touches) {
    auto seen = [&](const std::vector<TouchReport>& v) {
      return std::any_of(v.begin(), v.end(),
                         [&](const TouchReport& x) { return x.fingerId == r.fingerId; });
    };
    if (seen(now)) continue;  // only the first report of a finger counts
    // `fingers_` holds those that were down at the end of the previous frame; it decides whether a
    // report is a press or a move.
    auto was = std::find_if(fingers_.begin(), fingers_.end(),
                            [&](const TouchReport& x) { return x.fingerId == r.fingerId; });
    const bool wasDown = was != fingers_.end();
    switch (r.kind) {
      case TouchReport::Kind::Down:
        if (!wasDown) {
          emit(fmt::format("touch {} down {} {}{}", r.fingerId, r.position.x, r.position.y,
                           withTime(r)));
        } else if (!(was->position == r.position) || r.deltaTime >= 0) {
          emit(fmt::format("touch {} move {} {}{}", r.fingerId, r.position.x, r.position.y,
                           withTime(r)));
        }
        now.push_back(r);
        break;
      case TouchReport::Kind::Up:
        // A lift is written only for a finger known to be down; the source would ignore any other.
        if (wasDown) {
          emit(fmt::format("touch {} up {} {}{}", r.fingerId, r.position.x, r.position.y,
                           withTime(r)));
        }
        break;
      case TouchReport::Kind::Cancel:
        if (wasDown) emit(fmt::format("touch {} cancel", r.fingerId));
        break;
    }
  }
  // A finger that was down and is now missing counts as cancelled. It has to be written, or the
  // replay would hold it down from here on.
  for (const TouchReport& was : fingers_) {
    const bool reported =
        std::any_of(frame.touches.begin(), frame.touches.end(),
                    [&](const TouchReport& r) { return r.fingerId == was.fingerId; });
    if (!reported) emit(fmt::format("touch {} cancel", was.fingerId));
  }
  // Only fingers reported as down were added to `now`, so those lifted are forgotten here.
  fingers_ = std::move(now);

  for (const AxisValue& a : frame.axes) {
    auto was = std::find_if(axes_.begin(), axes_.end(),
                            [&](const AxisValue& x) { return x.name == a.name; });
    const float before = was == axes_.end() ? 0.0f : was->value;
    // The parser refuses values that aren't finite or lie outside -1..1, so they are brought into
    // range before being compared and written.
    const float value = math::clamp(math::finiteOr(a.value, 0.0f), -1.0f, 1.0f);
    // A name seen for the first time is written even at 0, so the replay lists the axis too.
    if (value != before || was == axes_.end()) {
      emit(fmt::format("axis {} {}", quotedName(a.name), value));
    }
  }
  for (const AxisValue& was : axes_) {
    const bool reported = std::any_of(frame.axes.begin(), frame.axes.end(),
                                      [&](const AxisValue& a) { return a.name == was.name; });
    // The source goes on reporting an axis at its last value, so one that disappears is set to 0,
    // the same answer InputState gives for a name nobody reported.
    if (!reported && was.value != 0) emit(fmt::format("axis {} 0", quotedName(was.name)));
  }
  axes_.clear();
  for (const AxisValue& a : frame.axes) {
    const bool dup = std::any_of(axes_.begin(), axes_.end(),
                                 [&](const AxisValue& x) { return x.name == a.name; });
    if (!dup) axes_.push_back({a.name, math::clamp(math::finiteOr(a.value, 0.0f), -1.0f, 1.0f)});
  }

  for (int k = 0; k < kKeyCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // Only changes are written; a held key gives one line when it goes down and one when it comes
    // up.
    if (frame.keys.test(i) != keys_.test(i)) {
      emit(fmt::format("key {} {}", frame.keys.test(i) ? "down" : "up",
                       keyName(static_cast<Key>(k))));
    }
  }
  keys_ = frame.keys;

  if (!(frame.mousePosition == mouse_)) {
    emit(fmt::format("mouse move {} {}", frame.mousePosition.x, frame.mousePosition.y));
    mouse_ = frame.mousePosition;
  }
  for (int b = 0; b < kMouseButtonCount; ++b) {
    const auto i = static_cast<std::size_t>(b);
    if (frame.mouseButtons.test(i) != buttons_.test(i)) {
      // Needs no position: the pointer's place, if it changed, has its own "mouse move" line in
      // the same frame.
      emit(fmt::format("mouse {} {}", frame.mouseButtons.test(i) ? "down" : "up",
                       mouseButtonName(static_cast<MouseButton>(b))));
    }
  }
  buttons_ = frame.mouseButtons;
  const Vector2 motion{math::finiteOr(frame.mouseMotion.x, 0.0f),
                       math::finiteOr(frame.mouseMotion.y, 0.0f)};
  // Motion, like the wheel, is an amount of this frame and not a state, so it is written whenever
  // it isn't zero, even when it equals the last frame's.
  if (!(motion == Vector2{})) emit(fmt::format("mouse motion {} {}", motion.x, motion.y));
  if (const float wheel = math::finiteOr(frame.wheel, 0.0f); wheel != 0)
    emit(fmt::format("mouse wheel {}", wheel));
  for (int b = 0; b < kPadButtonCount; ++b) {
    const auto i = static_cast<std::size_t>(b);
    if (frame.padButtons.test(i) != padButtons_.test(i)) {
      emit(fmt::format("pad {} {}", frame.padButtons.test(i) ? "down" : "up",
                       padButtonName(static_cast<PadButton>(b))));
    }
  }
  padButtons_ = frame.padButtons;
  // Written as the parser will read it back: finite, within any gyro's range.
  auto rateOf = [](float v) { return math::clamp(math::finiteOr(v, 0.0f), -1000.0f, 1000.0f); };
  const Vector3 rate =
      frame.hasGyro ? Vector3{rateOf(frame.gyro.x), rateOf(frame.gyro.y), rateOf(frame.gyro.z)}
                    : Vector3{};
  // The flag is compared as well as the rate: a gyro that appears at rest has rate zero, the same
  // as no gyro, and would otherwise go unnoticed.
  if (frame.hasGyro != hasGyro_ || !(rate == gyro_)) {
    emit(frame.hasGyro ? fmt::format("gyro {} {} {}", rate.x, rate.y, rate.z)
                       : std::string("gyro none"));
    hasGyro_ = frame.hasGyro;
    gyro_ = rate;
  }
  text_ += lines;
}

}  // namespace engine
