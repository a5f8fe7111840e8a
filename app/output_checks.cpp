/*
 * Asks the file system why a path could not serve as a file and answers in words, empty for no
 * objection; the output check adds folder and permission tests to the one on what already stands
 * there.
 */
#include "app/output_checks.h"

#include <unistd.h>

#include <filesystem>

namespace kestrel {

namespace fs = std::filesystem;

namespace {
std::string existingFileProblem(const fs::path& file) {
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (fs::is_directory(status)) return "is a folder, not a file";
  // A path where nothing stands yet passes both tests.
  if (fs::exists(status) && !fs::is_regular_file(status)) return "is not a regular file";
  return {};
}
}  // namespace

std::string outputFileProblem(const std::string& path) {
  const fs::path file(path);
  if (std::string problem = existingFileProblem(file); !problem.empty()) return problem;
  // A bare name such as "out.png" has no parent path, so the current folder is tested for it.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return "the folder " + folder.string() + " does not exist";
  if (::access(folder.c_str(), W_OK) != 0) return "the folder " + folder.string() + " is read-only";
  if (fs::exists(file, ec) && ::access(file.c_str(), W_OK) != 0) return "the file is read-only";
  return {};
}

std::string profileFileProblem(const std::string& path) {
  return existingFileProblem(fs::path(path));
}

}  // namespace kestrel
