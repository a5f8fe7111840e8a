/*
 * Enters the navigation, render and UI types and then GameConfiguration in the global type
 * registry, so one call makes them available together.
 */
#include "mission/game_types.h"

#include "engine/core/reflection.h"
#include "engine/nav/nav_system.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"
#include "mission/game_configuration.h"

namespace kestrel {

void registerGameTypes() {
  engine::registerNavTypes();
  engine::registerRenderTypes();
  engine::registerUiTypes();
  auto& r = engine::TypeRegistry::global();
  r.ensure<GameConfiguration>();
}

}  // namespace kestrel
