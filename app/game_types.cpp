/*
 * Gathers the type registration of the engine and game modules behind one call, engine modules
 * first. DemoCamera is not among them: runGame calls registerAppTypes() for it right after this.
 */
#include "app/game_types.h"

#include "ads/ads_types.h"
#include "combat/combat_types.h"
#include "engine/anim/animation_system.h"
#include "engine/audio/audio_system.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"
#include "enemies/enemy_types.h"
#include "hud/hud_types.h"
#include "menus/menu_types.h"
#include "mission/mission_types.h"
#include "player/body/body_types.h"
#include "player/weapons/weapon_types.h"
#include "profile/profile_types.h"
#include "store/store_types.h"

namespace kestrel {

void registerGameTypes() {
  engine::registerAnimTypes();
  engine::registerAudioTypes();
  engine::registerNavTypes();
  engine::registerPhysicsTypes();
  engine::registerRenderTypes();
  engine::registerUiTypes();
  registerProfileTypes();
  registerCombatTypes();
  registerPlayerBodyTypes();
  registerWeaponTypes();
  registerEnemyTypes();
  registerHudTypes();
  // Runs with or without KESTREL_NO_ADS; in a build without ads AdsManager is still registered,
  // and its awake() returns early.
  registerAdsTypes();
  registerMenuTypes();
  registerStoreTypes();
  registerMissionTypes();
}

}  // namespace kestrel
