/*
 * Points the stderr descriptor itself at a temporary file, so that writes which bypass stdio are
 * caught too, and later puts the saved descriptor back and returns the text.
 */
#include "app/stderr_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kestrel {

StderrCapture::StderrCapture() {
  std::fflush(stderr);
  char name[] = "/tmp/kestrel-stderr-XXXXXX";
  file_ = mkstemp(name);
  if (file_ < 0) return;  // then nothing is held back
  // The open descriptor keeps the file alive without its name, so nothing is left in /tmp even
  // after a crash.
  unlink(name);
  saved_ = dup(STDERR_FILENO);
  if (saved_ < 0 || dup2(file_, STDERR_FILENO) < 0) {
    close(file_);
    file_ = -1;
  }
}

StderrCapture::~StderrCapture() { release(); }

std::string StderrCapture::release() {
  std::string text;
  // Also the way out for a second call, such as the destructor's after an explicit release.
  if (file_ < 0) return text;
  // Text still buffered belongs in the file; flushed after the dup2 it would reach the terminal.
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  char buffer[4096];
  ssize_t n;
  // The writes through stderr moved the file offset both descriptors share, so pread names its
  // own, from 0. Reading stops once 64 KiB are held.
  for (off_t at = 0; (n = pread(file_, buffer, sizeof buffer, at)) > 0 && text.size() < (1 << 16);
       at += n)
    text.append(buffer, static_cast<size_t>(n));
  close(file_);
  file_ = -1;
  return text;
}

}  // namespace kestrel
