#include "menus/menu_types.h"

namespace kestrel {

// Nothing of this folder is placed in scenes yet.
void registerMenuTypes() {}

}  // namespace kestrel
