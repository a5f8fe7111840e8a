#pragma once
// The scene's roster of framework characters, on the object named
// "NPC Manager": every living brain in registration order, the target search
// over them and the player's move order for followers.

#include <vector>

#include "engine/core/component.h"

namespace kestrel {

class FrameworkAi;

class NpcRegistry : public engine::Component {
  KESTREL_COMPONENT_NAMED(NpcRegistry, "NPCRegistry")

 public:
  std::vector<engine::Ref<FrameworkAi>> Npcs;
  engine::Ref<engine::GameObject> playerObj;

  void registerNpc(FrameworkAi& npc);
  void unregisterNpc(FrameworkAi& npc);
  // Sets `searcher`'s target to the nearest enemy within `distance`: a
  // character of a faction it fights, or the player (nearer within a
  // crouching player's shorter range). Disabled or inactive brains are
  // passed over. Leaves the target as it was when nothing is found.
  void findClosestTarget(FrameworkAi& searcher, engine::Vector3 myPos, float distance,
                         int myFaction);
  // The player's order to move to a point: every following or ordered
  // friendly character goes there.
  void moveFolowingNpcs(engine::Vector3 position);
  // The same order reached by message: the point is the object's position.
  void moveFolowingNpcsTo(engine::Ref<engine::GameObject> point);

  static NpcRegistry* find(engine::Runtime& runtime);
  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
};

}  // namespace kestrel
