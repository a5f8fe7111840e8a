/*
 * Passes the player's entry into the volume on to the enclosing level, choosing one reaction by
 * the first flag that applies. The receiver is looked up among the parents at each event, and
 * without one nothing happens.
 */
#include "mission/objectives/player_trigger_controller.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "mission/level_controller.h"
#include "mission/objectives/hostage_level_controller.h"

namespace kestrel {

namespace {

bool isPlayer(const engine::Collider& other) { return other.gameObject().compareTag("Player"); }

}  // namespace

void PlayerTriggerController::reflect(engine::TypeBuilder& t) {
  t.field("isHostageLevel", &PlayerTriggerController::isHostageLevel)
      .field("isPlantBombLevel", &PlayerTriggerController::isPlantBombLevel)
      .field("isSpecialTrigger", &PlayerTriggerController::isSpecialTrigger)
      .field("enemiesToActivate", &PlayerTriggerController::enemiesToActivate);
}

LevelController* PlayerTriggerController::level() const {
  return gameObject().getComponentInParent<LevelController>();
}

void PlayerTriggerController::onTriggerEnter(engine::Collider& other) {
  if (!isPlayer(other)) return;
  // Returns even when no hostage controller is found, so the other flags have no effect on a
  // hostage trigger.
  if (isHostageLevel) {
    if (auto* hostages = gameObject().getComponentInParent<HostageLevelController>())
      hostages->fireMolotove();
    return;
  }
  LevelController* owner = level();
  if (!owner) return;
  // The special trigger passes on only the number of its enemies, not the list: three entries give
  // 3, an empty list 0.
  if (isPlantBombLevel)
    owner->enablePlantBomb();
  else if (isSpecialTrigger)
    owner->activateCertainEnemies(&other.gameObject(), static_cast<int>(enemiesToActivate.size()));
  else
    owner->playerEnterInRange(&other.gameObject());
}

// Undoes the entry made through enablePlantBomb; isBombSite applies the same precedence as
// onTriggerEnter, so other kinds of trigger ignore exits.
void PlayerTriggerController::onTriggerExit(engine::Collider& other) {
  // A bullet, a corpse or a thrown grenade passing out of the site is not the player leaving.
  if (!isBombSite() || !isPlayer(other)) return;
  if (LevelController* owner = level()) owner->leavePlantSite();
}

}  // namespace kestrel
