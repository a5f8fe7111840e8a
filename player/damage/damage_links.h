#pragma once
// Calls out of the damage code into the mission and the player vitals.
// Each is empty until its owner fills it in (the mission controller, the
// level controller, the player's vitals); an empty link is skipped.

#include <functional>

#include "engine/core/game_object.h"

namespace kestrel {

struct DamageLinks {
  // A player hit on a head part.
  std::function<void()> addHeadShot;
  // A character died: counts towards the level's enemy total.
  std::function<void(engine::Transform& character)> enemyKilled;
  // Bullet time of the given length (s) on the player.
  std::function<void(float seconds)> activateBulletTime;
  // A blast reached the player body.
  std::function<void(float damage, engine::GameObject* attacker)> damagePlayer;

  static DamageLinks& get() {
    static DamageLinks links;
    return links;
  }
  static void reset() { get() = DamageLinks{}; }
};

}  // namespace kestrel
