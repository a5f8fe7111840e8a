/*
 * Turns each message into one escaped, prefixed line and hands it to the innermost LogCapture, to
 * stderr, or to both. Captures form a stack linked through g_capture and previous_, and no lock
 * guards it. Captured lines hold the same text that would be printed, prefix included, and that is
 * what count and contains search.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace engine {

namespace {
LogCapture* g_capture = nullptr;

const char* prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "";
    case LogLevel::Warning:
      return "warning: ";
    case LogLevel::Error:
      return "error: ";
  }
  return "";
}
}  // namespace

std::string escapeForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto escape = [&](unsigned char c) { out += fmt::format("\\x{:02x}", c); };
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r') {
      out += ' ';
      ++i;
    } else if (c < 0x20 || c == 0x7f) {
      if (c == '\t')
        out += c;
      else
        escape(c);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      // A whole, shortest-form UTF-8 sequence outside the C1 controls is kept.
      const size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
      // Lead bytes 0x80 to 0xc1 have length 0 and fail here, as does a sequence cut off by the end
      // of the text; the size test also keeps text[i + k] in range.
      bool valid = length > 0 && c < 0xf5 && i + length <= text.size();
      for (size_t k = 1; valid && k < length; ++k)
        valid = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
      if (valid) {
        const auto c1 = static_cast<unsigned char>(text[i + 1]);
        if ((c == 0xe0 && c1 < 0xa0) || (c == 0xf0 && c1 < 0x90) || (c == 0xf4 && c1 >= 0x90) ||
            (c == 0xed && c1 >= 0xa0) || (c == 0xc2 && c1 < 0xa0))
          valid = false;  // overlong, beyond U+10FFFF, a surrogate, or a C1 control
      }
      if (!valid) {
        // Escapes the lead byte alone and resumes at the next one, so 0xc3 followed by 'A' becomes
        // \xc3A.
        escape(c);
        ++i;
        continue;
      }
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

void logLine(LogLevel level, std::string_view message) {
  const std::string line = prefix(level) + escapeForTerminal(message);
  if (g_capture) {
    g_capture->lines_.push_back(line);
    if (!g_capture->echo_) return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

LogCapture::LogCapture(bool echo) : echo_(echo), previous_(g_capture) { g_capture = this; }

// Reinstates the capture that was active at construction, so captures must be destroyed in reverse
// order of creation.
LogCapture::~LogCapture() { g_capture = previous_; }

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

size_t LogCapture::count(std::string_view text) const {
  size_t n = 0;
  for (const std::string& l : lines_)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace engine
