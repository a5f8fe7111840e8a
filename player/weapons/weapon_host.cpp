#include "player/weapons/weapon_host.h"

#include "engine/core/game_object.h"

namespace kestrel {

// The body's components fill these in once they are linked into the game.
bool syncWeaponHostFromBody(WeaponHost&, engine::GameObject*) { return false; }

void syncWeaponHostToBody(const WeaponHost&, engine::GameObject*) {}

}  // namespace kestrel
