#pragma once
// One numbered button of a level map: shown up to the next mission not yet
// cleared ("LevelsCleared" + 1), which it marks and hands to the mission.
#include <cstdint>

#include "engine/core/component.h"

namespace kestrel {

class LevelBtnController : public engine::Component {
  KESTREL_COMPONENT(LevelBtnController)

 public:
  int32_t levelNumber = 1;  // 1-based
  engine::Ref<engine::GameObject> selectedCircle;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;
};

}  // namespace kestrel
