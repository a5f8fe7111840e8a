#pragma once
// The bomb prop lying in a bomb level: the player touching it picks it up.
#include "engine/core/component.h"

namespace kestrel {

class BombCollisionController : public engine::Component {
  KESTREL_COMPONENT(BombCollisionController)

 public:
  void onCollisionEnter(const engine::Collision& collision) override;
  void onTriggerEnter(engine::Collider& other) override;

  static void reflect(engine::TypeBuilder& t);

 private:
  void touchedBy(const engine::GameObject& other);
};

}  // namespace kestrel
