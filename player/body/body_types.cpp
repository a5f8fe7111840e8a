/*
 * Enters the player body's component types in the global type registry. Several of them have no
 * header of their own name among the includes, so a new component needs its own line in the list.
 */
#include "player/body/body_types.h"

#include "engine/core/reflection.h"
#include "player/body/footsteps.h"
#include "player/body/fps_player.h"
#include "player/body/fps_rigid_body_walker.h"
#include "player/body/input_control.h"
#include "player/body/smooth_mouse_look.h"

namespace kestrel {

void registerPlayerBodyTypes() {
  auto& types = engine::TypeRegistry::global();
  types.ensure<InputControl>();
  types.ensure<InputAutoWalk>();
  types.ensure<InputDeviceLook>();
  types.ensure<FPSPlayer>();
  types.ensure<FPSRigidBodyWalker>();
  types.ensure<LadderOld>();
  types.ensure<EdgeClimbTriggerActivate>();
  types.ensure<SmoothMouseLook>();
  types.ensure<Footsteps>();
  types.ensure<CameraControl>();
}

}  // namespace kestrel
