/*
 * Numbers blasts from one static counter, starting at 1.
 */
#include "combat/damage_hit.h"

namespace kestrel {

uint64_t nextBlastId() {
  static uint64_t last = 0;
  return ++last;
}

}  // namespace kestrel
