#pragma once
// Where thrown projectiles (grenades, flash-bangs) come from: the scene's
// object pool, unless a scene publishes another source on the Runtime.

#include "engine/core/math.h"

namespace engine {
class GameObject;
class Runtime;
}  // namespace engine

namespace kestrel {

struct ProjectileRequest {
  int poolIndex = 0;
  engine::Vector3 position;
  engine::Quaternion rotation;
  float fuseTime = 0;  // s; 0 for projectiles without a fuse
};

class ProjectileSource {
 public:
  virtual ~ProjectileSource() = default;
  // A ready object at the place asked for with its fuse armed, or null. The
  // thrower then launches its body.
  virtual engine::GameObject* takeProjectile(const ProjectileRequest& request) = 0;
};

// `runtime`'s source, or null.
ProjectileSource* projectileSource(engine::Runtime& runtime);

}  // namespace kestrel
