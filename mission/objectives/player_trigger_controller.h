#pragma once
// A trigger volume inside a level that reacts to the player stepping in: it
// starts the hostage sequence, marks the bomb site, hands a group of enemies
// to the level, or wakes the level's enemy zone, in that order of precedence.
#include <vector>

#include "engine/core/component.h"

namespace kestrel {

class LevelController;

class PlayerTriggerController : public engine::Component {
  KESTREL_COMPONENT(PlayerTriggerController)

 public:
  bool isHostageLevel = false;
  bool isPlantBombLevel = false;
  bool isSpecialTrigger = false;
  std::vector<engine::Ref<engine::GameObject>> enemiesToActivate;

  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

  static void reflect(engine::TypeBuilder& t);

 private:
  // The site only when nothing above it in precedence claims the trigger.
  bool isBombSite() const { return isPlantBombLevel && !isHostageLevel; }
  LevelController* level() const;
};

}  // namespace kestrel
