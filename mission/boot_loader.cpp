/*
 * Asks the scene manager for the configured scene on start and logs an error naming it if the
 * request fails.
 */
#include "mission/boot_loader.h"

#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"

namespace kestrel {

void BootLoader::reflect(engine::TypeBuilder& t) { t.field("scene", &BootLoader::scene); }

void BootLoader::start() {
  if (!runtime().system<engine::SceneManager>().loadScene(scene))
    engine::logError("BootLoader '{}': no scene '{}' in the build list", name(), scene);
}

}  // namespace kestrel
