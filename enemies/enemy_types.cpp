#include "enemies/enemy_types.h"

namespace kestrel {

// Nothing of this folder is placed in scenes yet.
void registerEnemyTypes() {}

}  // namespace kestrel
