/*
 * Puts the component types of combat into the global type registry in one call.
 */
#include "combat/combat_types.h"

#include "combat/character_brain.h"
#include "combat/character_damage.h"
#include "combat/explosives.h"
#include "combat/location_damage.h"
#include "combat/object_pool.h"
#include "combat/weapon_effects.h"
#include "engine/core/reflection.h"

namespace kestrel {

// A component class added to combat needs its own line here, or this call leaves it out of the
// registry. The order of the lines carries no dependency visible in this function.
void registerCombatTypes() {
  auto& registry = engine::TypeRegistry::global();
  registry.ensure<CharacterBrain>();
  registry.ensure<CharacterDamage>();
  registry.ensure<LocationDamage>();
  registry.ensure<RemoveBody>();
  registry.ensure<ObjectPool>();
  registry.ensure<TempAudioTimer>();
  registry.ensure<WeaponEffects>();
  registry.ensure<FadeOutDecals>();
  registry.ensure<ExplosiveObject>();
  registry.ensure<GrenadeObject>();
  registry.ensure<MineExplosion>();
  registry.ensure<BreakableObject>();
  registry.ensure<AppleFall>();
}

}  // namespace kestrel
