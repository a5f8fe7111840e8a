/*
 * Checks each frame whether another character is due and, if so, builds one from the template at
 * the spawner's own place. The new character gets its spawner, route and hunting flag before
 * spawnNpc() runs, and only then its first destination. Npcs limits how many exist at once, while
 * spawnedNpcAmt counts attempts and is not lowered when a character leaves.
 */
#include "enemies/framework/npc_spawner.h"

#include <algorithm>

#include "enemies/framework/framework_ai.h"
#include "enemies/framework/waypoint_group.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_file.h"

namespace kestrel {

void NpcSpawner::reflect(engine::TypeBuilder& t) {
  t.field("NPCPrefab", &NpcSpawner::NPCPrefab)
      .field("spawnDelay", &NpcSpawner::spawnDelay)
      .field("waypointGroup", &NpcSpawner::waypointGroup)
      .field("firstWaypoint", &NpcSpawner::firstWaypoint)
      .field("unlimitedSpawning", &NpcSpawner::unlimitedSpawning)
      .field("huntPlayer", &NpcSpawner::huntPlayer)
      .field("maxActiveNpcs", &NpcSpawner::maxActiveNpcs)
      .field("NpcsToSpawn", &NpcSpawner::NpcsToSpawn)
      .field("pauseSpawning", &NpcSpawner::pauseSpawning);
}

bool NpcSpawner::maySpawn(float now) const {
  // A spawnTime of -1024 makes the first character due at once: at time 0 with a delay of 30, 0 >
  // -994. After a spawn at time 0 the next must wait until the clock passes 30. Unlimited spawning
  // lifts the total only; maxActiveNpcs still holds.
  return !pauseSpawning && static_cast<int>(Npcs.size()) < maxActiveNpcs &&
         (unlimitedSpawning || spawnedNpcAmt < NpcsToSpawn) && now > spawnTime + spawnDelay;
}

void NpcSpawner::update() {
  if (!NPCPrefab.empty() && maySpawn(time().time())) spawn();
}

FrameworkAi* NpcSpawner::spawn() {
  if (NPCPrefab.empty()) return nullptr;
  // Count the attempt first: a template that fails to load must not be retried every frame.
  spawnTime = time().time();
  // A failed attempt therefore also uses up one of NpcsToSpawn.
  ++spawnedNpcAmt;
  auto built = engine::instantiateTemplate(gameObject().scene(), engine::dataPath(NPCPrefab),
                                           transform().position(), transform().rotation());
  if (!built.ok) {
    engine::logError("NPCSpawner '{}': {}", name(), built.error);
    return nullptr;
  }
  NPCInstance = built.root;
  FrameworkAi* npc = built.root->getComponent<FrameworkAi>();
  if (!npc) {
    engine::logError("NPCSpawner '{}': template '{}' has no AI", name(), NPCPrefab);
    return nullptr;
  }
  Npcs.emplace_back(npc);
  npc->NPCSpawnerComponent = this;
  // The flag is only ever raised, so a template that hunts by itself keeps doing so; the
  // destination below therefore asks the character and not the spawner.
  if (huntPlayer) npc->huntPlayer = true;
  npc->spawned = true;
  npc->waypointGroup = waypointGroup;
  npc->firstWaypoint = firstWaypoint;
  npc->standWatch = false;
  npc->walkOnPatrol = false;
  npc->spawnNpc();
  engine::Vector3 destination = transform().position();
  if (npc->huntPlayer) {
    if (engine::GameObject* player = npc->player()) destination = player->transform().position();
  } else if (WaypointGroup* route = waypointGroup.get(); route && route->count() > 0) {
    // The waypoint after the one the brain starts from, kept on the route.
    const int index = std::clamp(firstWaypoint, 0, route->count() - 1);
    // The count() > 0 test keeps the clamp's upper bound from falling below zero. On a route of
    // four, a firstWaypoint of 1 gives the second waypoint and 9 gives index 3, the last.
    destination = route->at(index)->transform().position();
  }
  npc->goToPosition(destination, true);
  return npc;
}

void NpcSpawner::unregisterSpawnedNpc(FrameworkAi& npc) {
  // Removing the entry frees a place under maxActiveNpcs, so update() can spawn a successor once
  // the delay has passed.
  std::erase_if(Npcs, [&](const engine::Ref<FrameworkAi>& n) { return !n || n.get() == &npc; });
}

}  // namespace kestrel
