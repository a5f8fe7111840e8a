#include "player/weapons/weapon_types.h"

#include "engine/core/reflection.h"

namespace kestrel {

void registerWeaponTypes() {}

}  // namespace kestrel
