/*
 * Gathers the parts of a character that the damage code works on, and gives it a way to halt the
 * character and find the player's body. References that are already set when awake() runs are
 * kept, and only empty ones are looked up on the object.
 */
#include "combat/character_brain.h"

#include "engine/core/runtime.h"
#include "combat/character_damage.h"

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
  if (!CharacterDamageComponent) CharacterDamageComponent = getComponent<CharacterDamage>();
  if (!AnimatorComponent) AnimatorComponent = getComponent<engine::Animator>();
  if (!agent) agent = getComponent<engine::NavAgent>();
  // The whole list is skipped if it has even one entry, so a list filled by hand must be complete.
  if (colliders.empty())
    for (auto* c : gameObject().getComponentsInChildren<engine::Collider>(true))
      colliders.emplace_back(c);
}

void CharacterBrain::stopBehaviour() {
  stopAllRoutines();
  cancelCalls();
}

// The tag lookup is not stored in playerObj, so it is repeated while that stays empty. Callers
// must handle a null result.
engine::Collider* CharacterBrain::playerCapsule() const {
  engine::GameObject* player = playerObj.get();
  if (!player) player = runtime().findWithTag("Player");
  return player ? player->getComponentInChildren<engine::CapsuleCollider>() : nullptr;
}

}  // namespace kestrel
