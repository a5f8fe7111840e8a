#pragma once
// The one hitscan cast every gun uses: the first hit along the shot, and
// when that is a water surface, what lies below it along the same line.

#include <optional>

#include "combat/damage_hit.h"
#include "engine/physics/physics.h"

namespace kestrel {

// A water surface: tagged "Water" (the volume lies on layer 18).
bool isWater(const engine::GameObject& object);

// The first hit against `mask` and, when that is a water surface, the next
// hit below it against `liquidMask` within the rest of the range (the surface
// itself is skipped). A zero direction or a range that is not positive hits
// nothing.
struct ShotHits {
  std::optional<engine::RaycastHit> first;
  std::optional<engine::RaycastHit> belowWater;
};
ShotHits castShot(engine::Physics& physics, engine::Vector3 origin, engine::Vector3 direction,
                  float range, engine::LayerMask mask, engine::LayerMask liquidMask);

// The mask a shot uses below a water surface: `bulletMask` without layer 18.
constexpr engine::LayerMask liquidMaskOf(engine::LayerMask bulletMask) {
  return bulletMask & ~engine::layerBit(kLayerWater);
}

}  // namespace kestrel
