/*
 * Holds the list of characters that others search and command. A character's target search walks
 * the list once for the nearest foe, weighs that foe against the player, and writes the outcome
 * straight into the searcher instead of returning it. The player's move order walks the same list
 * and picks out friendly followers; the message form only turns an object into a position first.
 * Entries are references that can become null, so each of these walks tests them before use.
 */
#include "enemies/framework/npc_registry.h"

#include <algorithm>

#include "enemies/framework/framework_ai.h"
#include "engine/core/runtime.h"

namespace kestrel {

// The relation is not symmetric. Faction 3 fights every number but its own, so (3, 0) is true
// while (0, 3) falls to the default and is false.
bool factionMayTarget(int mine, int theirs) {
  switch (mine) {
    case 1:
      return theirs == 2 || theirs == 3;
    case 2:
      return theirs == 1 || theirs == 3;
    case 3:
      return theirs != 3;
    default:
      return false;
  }
}

void NpcRegistry::reflect(engine::TypeBuilder& t) {
  t.field("Npcs", &NpcRegistry::Npcs)
      .field("playerObj", &NpcRegistry::playerObj)
      .operation("MoveFolowingNpcs", &NpcRegistry::moveFolowingNpcsTo);
}

void NpcRegistry::awake() {
  if (!playerObj) playerObj = runtime().findWithTag("Player");
}

NpcRegistry* NpcRegistry::find(engine::Runtime& runtime) {
  engine::GameObject* manager = runtime.find("NPC Manager");
  return manager ? manager->getComponent<NpcRegistry>() : nullptr;
}

void NpcRegistry::registerNpc(FrameworkAi& npc) {
  for (auto& n : Npcs)
    if (n.get() == &npc) return;
  Npcs.emplace_back(&npc);
}

void NpcRegistry::unregisterNpc(FrameworkAi& npc) {
  // Null references are swept out along with the character, so the list sheds stale entries
  // whenever anyone leaves.
  std::erase_if(Npcs, [&](const engine::Ref<FrameworkAi>& n) { return !n || n.get() == &npc; });
}

void NpcRegistry::findClosestTarget(FrameworkAi& searcher, engine::Vector3 myPos, float distance,
                                    int myFaction) {
  engine::GameObject* player = searcher.player();
  float nearestNpcDist = distance;
  const float playerDist = player ? engine::Vector3::distance(myPos, player->transform().position())
                                  : engine::math::kInfinity;
  float playerDistMod = distance;
  // Crouching shortens the range for the player alone, and only while unheard: with a distance of
  // 20 and a sneakRangeMod of 0.5 the player must be within 10, other characters still within 20.
  if (!searcher.heardPlayer && searcher.playerCrouched()) playerDistMod *= searcher.sneakRangeMod;
  FrameworkAi* best = nullptr;
  for (auto& ref : Npcs) {
    FrameworkAi* npc = ref.get();
    // A disabled or inactive character is no target, however near.
    if (!npc || npc == &searcher || !npc->isActiveAndEnabled()) continue;
    const float npcDist = engine::Vector3::distance(myPos, npc->transform().position());
    // Strict comparisons leave out a character exactly at the limit, and of two equally near the
    // earlier registered one stays.
    if (npcDist < distance && npcDist < nearestNpcDist &&
        factionMayTarget(myFaction, npc->factionNum)) {
      best = npc;
      nearestNpcDist = npcDist;
    }
  }
  // Faction 1 does not target the player here. For the others the player must be nearer than the
  // best character: with that one at 12 and the player at 9 the player is taken, at 15 the
  // character is.
  if (player && myFaction != 1 && playerDist < playerDistMod && playerDist < nearestNpcDist) {
    searcher.target = player;
    searcher.TargetAIComponent = nullptr;
    searcher.targetEyeHeight = searcher.playerAimHeight();
  } else if (!searcher.huntPlayer && best) {
    searcher.TargetAIComponent = best;
    searcher.targetEyeHeight = best->eyeHeight;
    searcher.target = &best->gameObject();
    searcher.lastVisibleTargetPosition =
        best->transform().position() + best->transform().up() * best->eyeHeight;
  }
}

void NpcRegistry::moveFolowingNpcs(engine::Vector3 position) {
  bool answered = false;
  for (auto& ref : Npcs) {
    FrameworkAi* npc = ref.get();
    if (!npc || npc->leadPlayer || npc->factionNum != 1) continue;
    if (!npc->followPlayer && !npc->orderedMove) continue;
    npc->goToPosition(position, true);
    // From here on a later order reaches this character only through orderedMove, unless
    // followPlayer is set again.
    npc->followPlayer = false;
    // One voice answers for the group, heard wherever the player is.
    if (!answered) answered = npc->playReply(npc->moveToFx1, npc->moveToFx2, 0);
  }
}

void NpcRegistry::moveFolowingNpcsTo(engine::Ref<engine::GameObject> point) {
  if (engine::GameObject* p = point.get()) moveFolowingNpcs(p->transform().position());
}

}  // namespace kestrel
