/*
 * Adds the effect component types, such as the object pool, decals, explosives and shells, to the
 * global type registry in a single pass. The list is explicit, so a new effect type needs its own
 * line.
 */
#include "player/effects/effect_types.h"

#include "engine/core/reflection.h"
#include "player/effects/explosives.h"
#include "player/effects/object_pool.h"
#include "player/effects/shell_ejection.h"
#include "player/effects/weapon_effects.h"

namespace kestrel {

void registerEffectTypes() {
  auto& registry = engine::TypeRegistry::global();
  registry.ensure<BrelObjectPool>();
  registry.ensure<TempAudioTimer>();
  registry.ensure<WeaponEffects>();
  registry.ensure<FadeOutDecals>();
  registry.ensure<ExplosiveObject>();
  registry.ensure<GrenadeObject>();
  registry.ensure<MineExplosion>();
  registry.ensure<BreakableObject>();
  registry.ensure<ShellEjection>();
  registry.ensure<AppleFall>();
}

}  // namespace kestrel
