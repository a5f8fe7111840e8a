/*
 * Ties a folder's lifetime to an object, which creates it on construction and deletes it with its
 * contents on destruction.
 */
#pragma once
// A fresh folder under the system's temporary directory, removed afterwards.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern must be writable and holds the real name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    // With ec, a failed removal is ignored instead of throwing from the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  // A copy's destructor would delete the folder still in use by the other.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
