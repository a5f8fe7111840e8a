/*
 * Turns the command-line words into an AppOptions, or into one line saying why they do not fit. A
 * single pass fills the options and stops at the first error. The rules on combinations are
 * checked after it, because the words may come in any order. When error is set the options may be
 * half filled, so a caller looks at error first, as main does.
 */
#include "app/options.h"

#include <charconv>

namespace kestrel {

namespace {
template <class T>
bool parseNumber(const std::string& text, T& out) {
  // from_chars stops at the first character it cannot use, so p must reach the end: "12x" fails.
  // Empty text and a number too large for T come back as an error code.
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end;
}
}  // namespace

ParseResult parseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  AppOptions& o = r.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next word as the value of option a and moves i past it, so the loop does not read
    // it as an option too.
    auto value = [&](std::string& out) {
      // A following word that begins with two dashes counts as a missing value: "--scene
      // --headless" is an error, not a scene of that name. One dash passes, so "--frames -5" gets
      // as far as the number check.
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        r.error = a + " needs a value";
        return false;
      }
      if (args[i + 1].empty()) {
        r.error = a + " needs a value, not an empty text";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--headless")
      o.headless = true;
    else if (a == "--scene") {
      if (!value(o.scene)) return r;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return r;
    } else if (a == "--profile") {
      if (!value(o.profile)) return r;
    } else if (a == "--input") {
      if (!value(o.input)) return r;
    } else if (a == "--record") {
      if (!value(o.record)) return r;
    } else if (a == "--trace-state") {
      if (!value(o.traceState)) return r;
    } else if (a == "--frames") {
      if (!value(v)) return r;
      int64_t n = 0;
      // The comma in the return sets the error first and then yields r, the result handed back.
      if (!parseNumber(v, n) || n < 0)
        return r.error = "--frames takes a whole number of frames, not '" + v + "'", r;
      o.frames = n;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--mission") {
      if (!value(v)) return r;
      // The number lands in o.mission even when it is out of range; only the error tells. A given
      // 0 is refused, which leaves 0 free to mean that no mission was named.
      if (!parseNumber(v, o.mission) || o.mission < 1 || o.mission > 10)
        return r.error = "--mission takes a mission number from 1 to 10, not '" + v + "'", r;
    } else if (a == "--seed") {
      if (!value(v)) return r;
      // The seed is unsigned, so from_chars takes no minus sign and "-1" is refused.
      if (!parseNumber(v, o.seed))
        return r.error = "--seed takes a whole number, not '" + v + "'", r;
    } else {
      r.error = "unknown option '" + a + "'";
      return r;
    }
  }
  if (o.autoplay && o.mission == 0)
    return r.error = "--autoplay and --mission N go together: the bot plays mission N", r;
  if (o.mission != 0 && !o.autoplay && o.input.empty())
    return r.error = "--mission N is played by --autoplay, or replayed from --input FILE", r;
  if (o.autoplay && !o.input.empty())
    return r.error = "--autoplay plays by itself: it takes no --input", r;
  // An unset frames does not compare equal to 0, so this catches only a 0 that was typed.
  if (!o.screenshot.empty() && o.frames == 0)
    r.error = "--frames 0 draws no frame, so --screenshot would write nothing";
  return r;
}

std::string usageText() {
  return "usage: kestrel [options]\n"
         "  --headless          run without a window (fixed 60 Hz frames)\n"
         "  --scene NAME        start in this scene instead of the boot scene\n"
         "  --frames N          stop after N frames (headless default: 600; a --mission plays "
         "to its end)\n"
         "  --seed S            seed of the random numbers (default 1)\n"
         "  --screenshot PATH   save the last frame as a PNG (frames then have a fixed 60 Hz "
         "length)\n"
         "  --profile PATH      profile database (default: the user's data folder)\n"
         "  --input FILE        replay a scripted input file\n"
         "  --record FILE       write the play's input, frame by frame, as a script for --input\n"
         "  --trace-state FILE  write each frame's clocks and state hash, and the objects that "
         "changed\n"
         "  --autoplay          the bot plays --mission N (1-10); exit 0 on a win, 1 on a loss\n"
         "  --mission N         the mission the bot plays, or an --input recording replays\n"
         "  --help              this text\n";
}

}  // namespace kestrel
