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

// A chance (0..1) against a uniform draw in 0..1: 0 never hits, 1 always does.
constexpr bool chanceHits(float draw, float chance) { return chance >= 1 || draw < chance; }

}  // namespace kestrel
