/*
 * Hands the weapon component types to the engine's global type registry in one call, so a caller
 * can register them without including the headers that define them.
 */
#include "player/weapons/weapon_types.h"

#include "engine/core/reflection.h"
#include "player/weapons/ironsights.h"
#include "player/weapons/player_weapons.h"
#include "player/weapons/shell_ejection.h"
#include "player/weapons/weapon_behavior.h"

namespace kestrel {

void registerWeaponTypes() {
  auto& registry = engine::TypeRegistry::global();
  registry.ensure<PlayerWeapons>();
  registry.ensure<WeaponBehavior>();
  registry.ensure<Ironsights>();
  registry.ensure<GunSway>();
  registry.ensure<WeaponPivot>();
  registry.ensure<CamAndWeapAnims>();
  registry.ensure<ShellEjection>();
}

}  // namespace kestrel
