#pragma once
// An escort trigger: when the player steps in, the leading character sets
// off for this leg's end and the next leg's trigger wakes; on arrival the
// character turns to the player and this trigger goes to sleep.

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"

namespace kestrel {

class FrameworkAi;

class MoveTrigger : public engine::Component {
  KESTREL_COMPONENT(MoveTrigger)

 public:
  engine::Ref<FrameworkAi> npcToMove;
  engine::Ref<engine::GameObject> movePosition;
  bool runToGoal = false;
  bool moved = false;
  bool rotated = false;
  engine::Ref<MoveTrigger> nextMoveTrigger;
  bool isStartingTrigger = false;
  std::vector<engine::AudioClipPtr> followSnds;
  float followVol = 0.7f;

  void onTriggerStay(engine::Collider& other) override;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void start() override;
  void update() override;
};

}  // namespace kestrel
