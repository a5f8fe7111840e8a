#include "engine/core/data_path.h"

#include <cstdlib>

namespace engine {

std::filesystem::path dataDirectory() {
  if (const char* dir = std::getenv("KESTREL_DATA_DIR"); dir && *dir) return dir;
#ifdef KESTREL_SOURCE_DIR
  return std::filesystem::path(KESTREL_SOURCE_DIR) / "data";
#else
  return "data";
#endif
}

std::filesystem::path dataPath(std::string_view relative) {
  const std::filesystem::path p(relative);
  return p.is_absolute() ? p : dataDirectory() / p;
}

}  // namespace engine
