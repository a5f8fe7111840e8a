#pragma once
// Connects the player's weapons to this folder: their ray hits go through the
// hit dispatch, their impacts to the scene's WeaponEffects, and their thrown
// projectiles come from the object pool.

namespace kestrel {

// Installs the three routes (once is enough; installing again replaces them).
void installWeaponRoutes();

}  // namespace kestrel
