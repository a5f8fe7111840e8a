#pragma once
// Framework characters from the shipped template on a flat yard with a
// navigation mesh, the scene's "NPC Manager" with its registry, the player's
// vitals with a body capsule, and the mission that counts kills.

#include <functional>

#include "combat/shot_noise.h"
#include "enemies/framework/framework_ai.h"
#include "enemies/framework/npc_attack.h"
#include "enemies/framework/npc_registry.h"
#include "enemies/framework/npc_spawner.h"
#include "enemies/framework/waypoint_group.h"
#include "engine/nav/nav_system.h"
#include "tests/combat/damage_scene.h"

namespace kestrel::test {

class FrameworkScene : public DamageScene {
 protected:
  using Tweak = std::function<void(FrameworkAi&)>;

  FrameworkScene() {
    box("Ground", {0, -0.5f, 0}, {120, 1, 120});
    capsule = &player->gameObject().addComponent<engine::CapsuleCollider>();
    registry = &scene().createObject("NPC Manager").addComponent<NpcRegistry>();
    EXPECT_TRUE(rt.system<engine::NavSystem>().rebuild().ok);
  }

  // A character at `at` facing `yaw`; `tweak` sets its level-design fields
  // before its first frame.
  FrameworkAi& character(engine::Vector3 at, float yaw = 0, const Tweak& tweak = {}) {
    engine::GameObject& root = spawn("templates/enemies/framework_character.json", at,
                                     engine::Quaternion::euler(0, yaw, 0));
    FrameworkAi& ai = *root.getComponent<FrameworkAi>();
    if (tweak) tweak(ai);
    return ai;
  }

  WaypointGroup& route(std::initializer_list<engine::Vector3> at) {
    engine::GameObject& group = scene().createObject("Route");
    for (engine::Vector3 p : at) {
      engine::GameObject& w = scene().createObject("Waypoint");
      w.transform().setParent(&group.transform(), false);
      w.transform().setPosition(p);
    }
    return group.addComponent<WaypointGroup>();
  }

  void playerShot(bool silent) {
    reportShotNoise(rt, player->transform().position(), rt.time().time(), silent);
  }
  void movePlayer(engine::Vector3 to) { player->transform().setPosition(to); }
  float health() const { return player->hitPoints; }

  engine::CapsuleCollider* capsule = nullptr;
  NpcRegistry* registry = nullptr;
};

}  // namespace kestrel::test
