/*
 * Reads a whole regular file into a string under a size limit, and tests whether one path lies
 * under another. The reader opens first and then inspects the open descriptor, so the checks and
 * the reads concern the same file. Failures come back as false with a short reason that leaves out
 * the path.
 */
#include "engine/core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {
// Owns the descriptor, so each early return in the reader closes it; copying is deleted because
// two owners would close it twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Whole mebibytes are shortened: 16777216 gives "16 MiB", while 1500000 gives "1500000 bytes".
std::string sizeText(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}
}  // namespace

bool readRegularFile(const std::filesystem::path& file, std::string& out, std::string& error,
                     std::size_t maxBytes) {
  // Non-blocking, so that opening a FIFO with no writer returns at once; the
  // type is checked on the open file, not on a name that could change.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return error = std::strerror(errno), false;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return error = std::strerror(errno), false;
  if (S_ISDIR(info.st_mode)) return error = "is a folder, not a file", false;
  if (!S_ISREG(info.st_mode)) return error = "is not a regular file", false;
  // Tested before the reserve below, so an oversized file costs no allocation.
  if (static_cast<std::size_t>(info.st_size) > maxBytes)
    return error = "is larger than " + sizeText(maxBytes), false;
  out.clear();
  out.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    // A signal interrupted the read before any data arrived; nothing is lost by trying again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return error = std::strerror(errno), false;
    if (n == 0) return true;
    // The file may grow while it is read.
    if (out.size() + static_cast<std::size_t>(n) > maxBytes)
      return error = "is larger than " + sizeText(maxBytes), false;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

bool isInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder) {
  std::error_code ec;
  const std::filesystem::path f = std::filesystem::weakly_canonical(file, ec);
  if (ec) return false;
  std::filesystem::path d = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return false;
  // A trailing slash leaves an empty last element, which would match no element of the file's
  // path.
  if (d.has_relative_path() && d.filename().empty()) d = d.parent_path();  // "data/"
  // Compares whole path elements, not characters, so "/a/data2/x" is not inside "/a/data". The
  // folder itself counts as inside.
  auto fi = f.begin();
  for (auto di = d.begin(); di != d.end(); ++di, ++fi)
    if (fi == f.end() || *fi != *di) return false;
  return true;
}

}  // namespace engine
