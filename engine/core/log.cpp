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

void logLine(LogLevel level, std::string_view message) {
  std::string line = prefix(level);
  line.reserve(line.size() + message.size());
  for (char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
  if (g_capture) {
    g_capture->lines_.push_back(line);
    if (!g_capture->echo_) return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

LogCapture::LogCapture(bool echo) : echo_(echo), previous_(g_capture) { g_capture = this; }

LogCapture::~LogCapture() { g_capture = previous_; }

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

size_t LogCapture::count(std::string_view text) const {
  size_t n = 0;
  for (const std::string& l : lines_)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace engine
