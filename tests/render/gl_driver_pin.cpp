// Under the leak checker only: keeps Mesa's software GL driver loaded for the
// whole run. SDL unloads it when the last window closes, and memory the
// driver still holds then shows up as leaks with no module to blame. Pinned,
// the driver's own allocations stay reachable and real leaks stay visible.

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <initializer_list>

namespace {

const bool g_pinned = [] {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "swrast_dri.so"}) {
    if (dlopen(path, RTLD_NOW | RTLD_NODELETE)) return true;
  }
  return false;
}();

}  // namespace
#endif
