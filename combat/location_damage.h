#pragma once
// A body-part collider of a character: turns a hit on the part into a hit on
// the character, scales player damage by the part's multiplier and counts
// player hits on a head as head shots.

#include "combat/character_brain.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/physics/physics.h"

namespace kestrel {

class LocationDamage : public engine::Component {
  KESTREL_COMPONENT(LocationDamage)

 public:
  engine::Ref<CharacterBrain> AIComponent;
  float damageMultiplier = 1;
  float damageForce = 2.75f;
  engine::AudioClipPtr headShot;
  bool headShotState = false;
  float sloMoKillChance = 0;  // 0..1
  float sloMoTime = 0.9f;     // s
  engine::Transform* myTransform = nullptr;
  engine::Ref<engine::Rigidbody> thisRigidBody;
  bool isHeadShot = false;

  void applyDamage(float damage, engine::Vector3 attackDir, engine::Vector3 attackerPos,
                   engine::GameObject* attacker, bool isPlayer, bool isExplosion,
                   bool isMelee = false);

  void onCollisionEnter(const engine::Collision& collision) override;
  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;
};

}  // namespace kestrel
