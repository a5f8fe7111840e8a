#pragma once
// Carries what combat and the player's body report up to the mission: kills
// to the level being played, head shots and the player's death to the mission
// controller, blasts and bullet time to the player's vitals. The mission
// controller brings one along; a scene without a mission (the range) places
// its own so blasts still hurt the player there.

#include "combat/combat_events.h"
#include "engine/core/component.h"
#include "player/body/body_events.h"

namespace kestrel {

class MissionRelay : public engine::Component, public CombatEvents, public BodyEvents {
  KESTREL_COMPONENT(MissionRelay)

 public:
  void headShot() override;
  void characterKilled(engine::GameObject& character) override;
  bool playerHurt(engine::GameObject& body, float damage) override;
  void bulletTime(engine::GameObject* player, float seconds) override;
  // Blinds the terrorists that see it (the mission's whiteout follows the throw itself).
  void flashBang(engine::Vector3 position, float radius) override;

  void playerDied() override;
  void playerArrived() override;

  static void reflect(engine::TypeBuilder&) {}

 protected:
  void awake() override;
  void onDestroy() override;
};

}  // namespace kestrel
