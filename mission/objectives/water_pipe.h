#pragma once
// A water pipe of a hostage level: the player's shot on it breaks the pipes.
// The pipe's collider sits on the characters' layer so weapon rays reach it.
#include "combat/damage_hit.h"
#include "engine/core/component.h"

namespace kestrel {

class WaterPipe : public engine::Component, public DamageReceiver {
  KESTREL_COMPONENT(WaterPipe)

 public:
  bool receiveHit(const DamageHit& hit, engine::GameObject& hitObject) override;

  static void reflect(engine::TypeBuilder& t);
};

}  // namespace kestrel
