/*
 * Looks up the published weapon afresh on each call and falls back to a default state when there
 * is none.
 */
#include "player/body/weapon_in_hand.h"

#include "engine/core/runtime.h"

namespace kestrel {

WeaponInHand* weaponInHand(engine::Runtime& runtime) { return runtime.published<WeaponInHand>(); }

WeaponInHandState weaponInHandState(engine::Runtime& runtime) {
  const WeaponInHand* weapons = weaponInHand(runtime);
  return weapons ? weapons->weaponInHandState() : WeaponInHandState{};
}

}  // namespace kestrel
