#pragma once
// Holds what third-party libraries write straight to the terminal (stderr)
// while a device opens, so the program can decide whether it is worth showing.

#include <string>

namespace kestrel {

class StderrCapture {
 public:
  StderrCapture();   // from here on stderr goes to a temporary file
  ~StderrCapture();  // restores stderr (what was caught is dropped)
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Restores stderr and returns what was written meanwhile.
  std::string release();

 private:
  int saved_ = -1;
  int file_ = -1;
};

}  // namespace kestrel
