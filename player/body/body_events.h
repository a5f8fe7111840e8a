#pragma once
// What the player's body tells the mission above it. The mission implements
// these and publishes them on the Runtime; with none published (the range,
// a bare test rig) the events go nowhere.

namespace engine {
class Runtime;
}

namespace kestrel {

class BodyEvents {
 public:
  virtual ~BodyEvents() = default;
  // The player died (once).
  virtual void playerDied() = 0;
  // The player walked up to the next station: the level's enemies notice.
  virtual void playerArrived() = 0;
};

// The events of `runtime`'s game, or null.
BodyEvents* bodyEvents(engine::Runtime& runtime);

}  // namespace kestrel
