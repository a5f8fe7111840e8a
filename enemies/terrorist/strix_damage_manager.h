#pragma once
// The bridge on each hit collider of a terrorist body: a hit that the combat
// dispatch routes here reaches the terrorist scaled by this part's
// multiplier. The head part is tagged "EnemyHead" and counts head shots.

#include "combat/damage_hit.h"
#include "engine/core/component.h"

namespace kestrel {

class TerroristController;

class StrixDamageManager : public engine::Component, public DamageReceiver {
  KESTREL_COMPONENT_NAMED(StrixDamageManager, "Strix_DamageManager")

 public:
  float damageMultiplier = 1;
  engine::Ref<TerroristController> damageManager;

  void ApplyDamage(float damage, engine::Vector3 attackDir, engine::Vector3 attackerPos,
                   engine::GameObject* attacker, bool isPlayer, bool isExplosion, bool isHead);
  bool receiveHit(const DamageHit& hit, engine::GameObject& hitObject) override;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;
};

}  // namespace kestrel
