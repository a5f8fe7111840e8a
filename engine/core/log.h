#pragma once
// One line per message, to stderr by default; tests capture the lines instead.

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// Every line is made safe for a terminal first (escapeForTerminal).
void logLine(LogLevel level, std::string_view message);

// `text` with control characters, C1 controls and bytes that are not UTF-8
// written as \xNN, so a name from a hostile file cannot drive the terminal
// (escape sequences) or cut a line short (NUL). Line breaks become blanks.
std::string escapeForTerminal(std::string_view text);

template <class... A>
void logInfo(fmt::format_string<A...> f, A&&... args) {
  logLine(LogLevel::Info, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
void logWarning(fmt::format_string<A...> f, A&&... args) {
  logLine(LogLevel::Warning, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
void logError(fmt::format_string<A...> f, A&&... args) {
  logLine(LogLevel::Error, fmt::format(f, std::forward<A>(args)...));
}

// While alive, log lines are collected here (and not printed unless `echo`).
// Captures nest; the innermost one receives the lines.
class LogCapture {
 public:
  explicit LogCapture(bool echo = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(std::string_view text) const;
  size_t count(std::string_view text) const;
  void clear() { lines_.clear(); }

 private:
  friend void logLine(LogLevel, std::string_view);
  std::vector<std::string> lines_;
  bool echo_;
  LogCapture* previous_;
};

}  // namespace engine
