#include "store/store_types.h"

namespace kestrel {

// Nothing of this folder is placed in scenes yet.
void registerStoreTypes() {}

}  // namespace kestrel
