#pragma once
// Makes framework characters from a template at its own place, at most
// `maxActiveNpcs` living at once and, unless unlimited, `NpcsToSpawn` in all.

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace kestrel {

class FrameworkAi;
class WaypointGroup;

class NpcSpawner : public engine::Component {
  KESTREL_COMPONENT_NAMED(NpcSpawner, "NPCSpawner")

 public:
  std::string NPCPrefab;  // template, relative to data/
  float spawnDelay = 30;  // s
  float spawnTime = -1024;
  engine::Ref<engine::GameObject> NPCInstance;
  std::vector<engine::Ref<FrameworkAi>> Npcs;
  engine::Ref<WaypointGroup> waypointGroup;
  int firstWaypoint = 1;
  bool unlimitedSpawning = true;
  bool huntPlayer = false;
  int maxActiveNpcs = 3;
  int NpcsToSpawn = 5;
  int spawnedNpcAmt = 0;
  bool pauseSpawning = false;

  bool maySpawn(float now) const;
  FrameworkAi* spawn();
  void unregisterSpawnedNpc(FrameworkAi& npc);

  static void reflect(engine::TypeBuilder& t);

 protected:
  void start() override { spawnTime = -1024; }
  void update() override;
};

}  // namespace kestrel
