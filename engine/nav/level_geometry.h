#pragma once
// The level as navigation sees it: every enabled, solid collider that does not
// move by physics (no rigid body, or a kinematic one) and is not part of an
// object that walks by a NavAgent.

#include "engine/nav/nav_system.h"

namespace engine {

NavBuildInput navInputFromStaticColliders(Scene& scene);

}  // namespace engine
