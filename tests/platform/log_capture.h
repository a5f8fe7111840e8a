#pragma once
// Collects what the platform code logs while alive.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace platform_test {

class LogLines {
 public:
  LogLines() { testing::internal::CaptureStderr(); }
  ~LogLines() {
    if (!done_) testing::internal::GetCapturedStderr();
  }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  // Stops capturing and returns the lines.
  const std::vector<std::string>& finish() {
    if (!done_) {
      done_ = true;
      const std::string text = testing::internal::GetCapturedStderr();
      size_t start = 0;
      while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines_.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
    return lines_;
  }
  size_t count(std::string_view part) {
    const auto& lines = finish();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(part) != std::string::npos;
    }));
  }

 private:
  bool done_ = false;
  std::vector<std::string> lines_;
};

}  // namespace platform_test
