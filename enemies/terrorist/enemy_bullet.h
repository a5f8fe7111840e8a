#pragma once
// The bullet a terrorist fires: flies straight along its forward axis and
// hurts the player on contact. It sweeps its path each frame, so a fast
// bullet never passes through a thin body; trigger zones and the colliders of
// its own shooter are not contacts.

#include "engine/core/component.h"

namespace kestrel {

class EnemyBullet : public engine::Component {
  KESTREL_COMPONENT_NAMED(EnemyBullet, "bulletNormal")

 public:
  float LifeTime = 2;  // s
  float Damage = 5;
  float speed = 100;  // m/s
  engine::Ref<engine::GameObject> shooter;
  // Whether the last contact went to the player's vitals.
  bool hurtPlayer = false;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void start() override;
  void update() override;

 private:
  void move(float dt);
  void contact(engine::GameObject& other);
};

}  // namespace kestrel
