#include "engine/core/assert.h"

#include <cstdio>
#include <cstdlib>

namespace engine::detail {

// Straight to stderr, past any log capture: the process ends here.
void assertFailed(const char* file, int line, const char* condition, const char* message) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, message, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace engine::detail
