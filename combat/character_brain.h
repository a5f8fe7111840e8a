#pragma once
// What the damage code needs of a character's brain: the fields it reads and
// writes when a character is wounded or dies, and hooks for what the brain
// owns (its registry, its attack, the player it knows). The level roster's
// brain derives from it; a plain CharacterBrain is a target that only stands.

#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/physics.h"

namespace kestrel {

class CharacterDamage;

class CharacterBrain : public engine::Component {
  KESTREL_COMPONENT(CharacterBrain)

 public:
  engine::Ref<CharacterDamage> CharacterDamageComponent;
  bool damaged = false;
  bool huntPlayer = false;
  int factionNum = 1;
  engine::Ref<engine::GameObject> target;
  engine::Ref<CharacterBrain> TargetAIComponent;
  float targetEyeHeight = 0;  // m
  float eyeHeight = 1.6f;     // m
  bool ignoreFriendlyFire = false;
  engine::Ref<engine::GameObject> playerObj;
  bool playerAttacked = false;
  bool playerIsBehind = false;
  float attackedTime = 0;  // s of game time
  engine::Ref<engine::AudioSource> vocalFx;
  bool spawned = false;
  engine::Ref<engine::NavAgent> agent;
  engine::Ref<engine::Animator> AnimatorComponent;
  std::vector<engine::Ref<engine::Collider>> colliders;

  // Stop every routine and pending call of the brain.
  virtual void stopBehaviour();
  // Leave the scene's registry and spawner.
  virtual void unregisterCharacter() {}
  // Hide the muzzle flash and switch the attack off.
  virtual void disableAttack() {}
  // The player's body collider (the walker's capsule): by default the
  // capsule on `playerObj` or on the object tagged "Player".
  virtual engine::Collider* playerCapsule() const;
  // Whether the player's use press gives this character orders; the player
  // shows the pick-up sprite over one that does.
  virtual bool followsOnUse() const { return false; }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
};

}  // namespace kestrel
