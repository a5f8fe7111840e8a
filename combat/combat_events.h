#pragma once
// What combat tells the rest of the game. Combat knows characters, props and
// blasts, not the mission or the player's body above it: the mission
// implements these and publishes them on the Runtime; with none published
// (a bare test scene) the events go nowhere.

#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace engine {
class Runtime;
}

namespace kestrel {

class CombatEvents {
 public:
  virtual ~CombatEvents() = default;

  // A player hit on a head part.
  virtual void headShot() = 0;
  // A character died (once per character).
  virtual void characterKilled(engine::GameObject& character) = 0;
  // A blast on the player's body; true when the player's vitals took it.
  virtual bool playerHurt(engine::GameObject& body, float damage) = 0;
  // Bullet time for `seconds`; `player` is the player the character knew, or null.
  virtual void bulletTime(engine::GameObject* player, float seconds) = 0;
  // A flash-bang went off: whoever sees `position` within `radius` is blinded.
  virtual void flashBang(engine::Vector3 position, float radius) = 0;
};

// The events of `runtime`'s game, or null.
CombatEvents* combatEvents(engine::Runtime& runtime);

}  // namespace kestrel
