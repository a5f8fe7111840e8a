#pragma once
// What the damage code tells the rest of the game: head shots and kills to
// the mission, bullet time and blast damage to the player's vitals. Each is
// skipped when its receiver is not in the scene.

#include "engine/core/game_object.h"

namespace kestrel {

// A player hit on a head part: the mission controller counts it.
void reportHeadShot();
// A character died: the level being played counts the kill.
void reportKill(engine::GameObject& character);
// Bullet time of `seconds` on the player's vitals (the scene's player when
// `player` is null or carries none).
void startBulletTime(engine::Runtime& runtime, engine::GameObject* player, float seconds);
// A blast on the player's body (the vitals on it or above it). False when
// there are none.
bool hurtPlayer(engine::GameObject& body, float damage);

// A chance (0..1) against a uniform draw in 0..1: 0 never hits, 1 always does.
constexpr bool chanceHits(float draw, float chance) { return chance >= 1 || draw < chance; }

}  // namespace kestrel
