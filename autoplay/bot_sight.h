#pragma once
// What the bot may know of the characters: who still fights, where the level's map marks
// them, and whether a line through the world is open, as a player judges it by eye.

#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace kestrel::bot {

// The characters that fight the player and still stand, in the scene's order.
std::vector<engine::GameObject*> hostiles(engine::Runtime& runtime);
// Where the level's map marks an enemy: at his feet.
std::vector<engine::Vector3> markedEnemies(engine::Runtime& runtime);
bool belongsTo(const engine::GameObject* part, const engine::GameObject* character);
// What stops the eye: everything but the player's own body, his weapons and the unseen zones.
engine::LayerMask sightLayers();
// True when nothing stands between `from` and `to`.
bool openLine(engine::Runtime& runtime, engine::Vector3 from, engine::Vector3 to);

}  // namespace kestrel::bot
