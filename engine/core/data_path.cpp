#include "engine/core/data_path.h"

#include <cstdlib>

namespace engine {

// Absolute, so that a path this made once is never put under the folder again.
std::filesystem::path dataDirectory() {
  std::error_code ignored;
  if (const char* dir = std::getenv("KESTREL_DATA_DIR"); dir && *dir)
    return std::filesystem::absolute(dir, ignored);
#ifdef KESTREL_SOURCE_DIR
  return std::filesystem::absolute(std::filesystem::path(KESTREL_SOURCE_DIR) / "data", ignored);
#else
  return std::filesystem::absolute("data", ignored);
#endif
}

std::filesystem::path dataPath(std::string_view relative) {
  const std::filesystem::path p(relative);
  return p.is_absolute() ? p : dataDirectory() / p;
}

}  // namespace engine
