/*
 * Makes the damage component types known to the global type registry, then installs the weapon
 * handlers, so one call prepares both the components and the route to them.
 */
#include "player/damage/damage_types.h"

#include "engine/core/reflection.h"
#include "player/damage/character_brain.h"
#include "player/damage/character_damage.h"
#include "player/damage/location_damage.h"
#include "player/damage/weapon_routes.h"

namespace kestrel {

void registerDamageTypes() {
  auto& registry = engine::TypeRegistry::global();
  registry.ensure<CharacterBrain>();
  registry.ensure<CharacterDamage>();
  registry.ensure<LocationDamage>();
  registry.ensure<RemoveBody>();
  installWeaponRoutes();
}

}  // namespace kestrel
