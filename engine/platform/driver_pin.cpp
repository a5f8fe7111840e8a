/*
 * Tries the full path, then the bare name; RTLD_NODELETE keeps the library mapped, and failure of
 * both is silent.
 */
#include "engine/platform/driver_pin.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <initializer_list>
#endif

namespace engine {

void pinGraphicsDriverForLeakChecks() {
#if defined(__SANITIZE_ADDRESS__)
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "swrast_dri.so"})
    if (dlopen(path, RTLD_NOW | RTLD_NODELETE)) return;
#endif
}

}  // namespace engine
