/*
 * Traces a shot with one ray and, if that meets water, a second from the surface onward, so both
 * share one range.
 */
#include "combat/shot_cast.h"

namespace kestrel {

bool isWater(const engine::GameObject& object) { return object.compareTag("Water"); }

ShotHits castShot(engine::Physics& physics, engine::Vector3 origin, engine::Vector3 direction,
                  float range, engine::LayerMask mask, engine::LayerMask liquidMask) {
  ShotHits out;
  if (!(range > 0) || direction.sqrMagnitude() <= engine::math::kEpsilon) return out;
  const engine::Vector3 dir = direction.normalized();
  out.first = physics.raycast(origin, dir, range, mask);
  if (!out.first || !out.first->gameObject || !isWater(*out.first->gameObject)) return out;
  // With a range of 100 and water at 30, 70 is left below the surface.
  const float rest = range - out.first->distance;
  if (!(rest > 0)) return out;
  for (auto& hit : physics.raycastAll(out.first->point, dir, rest, liquidMask)) {
    // The second ray starts on the surface itself, so that collider may turn up again.
    if (hit.collider == out.first->collider) continue;
    out.belowWater = hit;
    break;
  }
  return out;
}

}  // namespace kestrel
