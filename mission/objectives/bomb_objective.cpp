/*
 * Moves the bomb through its states, each guarded by the one before: a second explode() or a
 * plant() away from the site returns false.
 */
#include "mission/objectives/bomb_objective.h"

namespace kestrel {

bool BombObjective::pickUp() {
  if (state_ != BombState::OnGround) return false;
  state_ = BombState::Carried;
  return true;
}

bool BombObjective::plant() {
  if (!canPlant()) return false;
  state_ = BombState::Planted;
  return true;
}

bool BombObjective::explode() {
  if (state_ != BombState::Planted) return false;
  state_ = BombState::Exploded;
  return true;
}

}  // namespace kestrel
