/*
 * Holds the links between a character's brain and its damage component, animator, agent and
 * colliders, and answers questions about the player's melee state and capsule. awake fills in the
 * links; the hit code then goes through CharacterDamageComponent to reach a character's damage.
 */
#include "player/damage/character_brain.h"

#include "engine/core/runtime.h"
#include "player/damage/character_damage.h"
#include "player/weapons/player_weapons.h"
#include "player/weapons/weapon_behavior.h"

namespace kestrel {

void CharacterBrain::reflect(engine::TypeBuilder& t) {
  t.field("CharacterDamageComponent", &CharacterBrain::CharacterDamageComponent)
      .field("damaged", &CharacterBrain::damaged)
      .field("huntPlayer", &CharacterBrain::huntPlayer)
      .field("factionNum", &CharacterBrain::factionNum)
      .field("eyeHeight", &CharacterBrain::eyeHeight)
      .field("ignoreFriendlyFire", &CharacterBrain::ignoreFriendlyFire)
      .field("playerObj", &CharacterBrain::playerObj)
      .field("vocalFx", &CharacterBrain::vocalFx)
      .field("spawned", &CharacterBrain::spawned)
      .field("agent", &CharacterBrain::agent)
      .field("AnimatorComponent", &CharacterBrain::AnimatorComponent)
      .field("colliders", &CharacterBrain::colliders);
}

void CharacterBrain::awake() {
  // Links that are already set are kept, and the lookups only fill gaps. For the colliders below,
  // a single preset entry is enough to skip the search of the children.
  if (!CharacterDamageComponent) CharacterDamageComponent = getComponent<CharacterDamage>();
  if (!AnimatorComponent) AnimatorComponent = getComponent<engine::Animator>();
  if (!agent) agent = getComponent<engine::NavAgent>();
  if (colliders.empty())
    for (auto* c : gameObject().getComponentsInChildren<engine::Collider>(true))
      colliders.emplace_back(c);
}

void CharacterBrain::stopBehaviour() {
  stopAllRoutines();
  cancelCalls();
}

bool CharacterBrain::playerMeleeAttack() const {
  PlayerWeapons* inventory = PlayerWeapons::instance.get();
  WeaponBehavior* weapon = inventory ? inventory->CurrentWeaponBehaviorComponent.get() : nullptr;
  // A positive swing delay is enough by itself, so such a weapon answers true between swings too.
  return weapon && (weapon->meleeSwingDelay > 0 || weapon->meleeActive);
}

engine::Collider* CharacterBrain::playerCapsule() const {
  engine::GameObject* player = playerObj.get();
  // The player found here is not stored in playerObj, so while that is empty each call searches by
  // tag again.
  if (!player) player = runtime().findWithTag("Player");
  return player ? player->getComponentInChildren<engine::CapsuleCollider>() : nullptr;
}

}  // namespace kestrel
