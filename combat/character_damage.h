#pragma once
// A character's health and what follows a hit: the first-wound reaction, the
// backstab, the one kill report, slow-motion kills, and the ragdoll or
// corpse that replaces a dead character. RemoveBody takes corpses away.

#include <string>
#include <vector>

#include "combat/character_brain.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/binding.h"
#include "engine/core/component.h"
#include "engine/physics/physics.h"

namespace kestrel {

class RemoveBody : public engine::Component {
  KESTREL_COMPONENT(RemoveBody)

 public:
  float startTime = 0;      // s of game time, at the first run
  float bodyStayTime = 15;  // s after startTime
  engine::Ref<engine::GameObject> GunPickup;

  // The first run is the first physics step in which it is enabled.
  bool hasStarted() const { return started_; }
  static void reflect(engine::TypeBuilder& t);

 protected:
  void fixedUpdate() override;

 private:
  bool started_ = false;
};

class CharacterDamage : public engine::Component {
  KESTREL_COMPONENT(CharacterDamage)

 public:
  std::vector<engine::OperationBinding> onDie;
  engine::Ref<CharacterBrain> AIComponent;
  engine::Ref<RemoveBody> RemoveBodyComponent;
  float hitPoints = 100;
  float initialHitPoints = 0;
  float attackForce = 2.75f;
  engine::Ref<engine::GameObject> gunItem;
  engine::Ref<engine::GameObject> gunObj;
  engine::Ref<engine::GameObject> gunInst;
  engine::Vector3 gunItemRotation{0, 180, 180};
  std::vector<engine::Ref<engine::Rigidbody>> bodies;
  bool ragdollActive = false;
  bool ragdollState = false;
  std::string deadReplacement;  // corpse template, relative to data/
  engine::Ref<engine::GameObject> dead;
  engine::AudioClipPtr dieSound;
  bool notParent = false;
  bool removeBody = false;
  float bodyStayTime = 15;  // s
  float gunStayTime = -1;
  float sloMoDeathChance = 0;  // 0..1
  bool sloMoBackstab = true;
  float sloMoDeathTime = 0.9f;     // s
  float sloMoBackstabTime = 0.9f;  // s
  engine::Vector3 attackerPos2;
  engine::Vector3 attackDir2;
  bool explosionCheck = false;
  engine::LayerMask raymask = engine::layerBit(13);
  bool isFriendlyWolf = false;

  // A hit on the character; `hitBody` is the part that was hit, or null.
  // `isMelee`: a swing, which wounds a character from behind 32 times over.
  void applyDamage(float damage, engine::Vector3 attackDir, engine::Vector3 attackerPos,
                   engine::GameObject* attacker, bool isPlayer, bool isExplosion,
                   engine::Rigidbody* hitBody, float bodyForce, bool isMelee = false);
  bool isDead() const { return hitPoints <= 0; }

  void ragdollDie(engine::Rigidbody* hitBody, float bodyForce);
  void die();
  engine::TimedRoutine applyForce(engine::Ref<engine::Rigidbody> body, float force);
  static void copyTransformsRecurse(engine::Transform& src, engine::Transform& dst);

  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;
  void update() override;

 private:
  void stopAndUnregister(CharacterBrain* brain);
  void armRemover(RemoveBody* remover);
  void pushCorpse(engine::GameObject& corpse);
};

}  // namespace kestrel
