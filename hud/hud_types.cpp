#include "hud/hud_types.h"

#include "engine/core/reflection.h"
#include "hud/ui_controller.h"

namespace kestrel {

void registerHudTypes() { engine::TypeRegistry::global().ensure<UIController>(); }

}  // namespace kestrel
