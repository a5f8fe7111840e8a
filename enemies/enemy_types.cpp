/*
 * Enters the enemy component types into the engine's global type registry: the terrorist
 * characters and their helpers, the framework characters with their spawning and waypoints, and
 * the scripted enemies. The list is kept by hand, so a new enemy component needs its own line here
 * to be registered by this call.
 */
#include "enemies/enemy_types.h"

#include "enemies/framework/framework_ai.h"
#include "enemies/framework/move_trigger.h"
#include "enemies/framework/npc_attack.h"
#include "enemies/framework/npc_registry.h"
#include "enemies/framework/npc_spawner.h"
#include "enemies/framework/waypoint_group.h"
#include "enemies/scripted/enemy_base.h"
#include "enemies/scripted/enemy_controller.h"
#include "enemies/terrorist/enemy_bullet.h"
#include "enemies/terrorist/enemy_locator.h"
#include "enemies/terrorist/strix_damage_manager.h"
#include "enemies/terrorist/terrorist_controller.h"
#include "enemies/terrorist/terrorist_material.h"
#include "engine/core/reflection.h"

namespace kestrel {

void registerEnemyTypes() {
  // Held by reference so that the entries go into the one shared registry and not into a copy.
  auto& types = engine::TypeRegistry::global();
  types.ensure<TerroristController>();
  types.ensure<StrixDamageManager>();
  types.ensure<EnemyBullet>();
  types.ensure<EnemyLocator>();
  types.ensure<TerroristMaterial>();
  types.ensure<EnemyGunMuzzleController>();
  types.ensure<FrameworkAi>();
  types.ensure<NpcAttack>();
  types.ensure<NpcRegistry>();
  types.ensure<NpcSpawner>();
  types.ensure<WaypointGroup>();
  types.ensure<MoveTrigger>();
  types.ensure<EnemyBase>();
  types.ensure<EnemyStationary>();
  types.ensure<EnemyStrafer>();
  types.ensure<EnemyRunner>();
  types.ensure<EnemyHider>();
  types.ensure<EnemyController>();
  types.ensure<EnemyMovementController>();
  types.ensure<EnemyRunningController>();
}

}  // namespace kestrel
