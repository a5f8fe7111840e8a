#include "enemies/terrorist/strix_damage_manager.h"

#include "enemies/terrorist/terrorist_controller.h"

namespace kestrel {

void StrixDamageManager::reflect(engine::TypeBuilder& t) {
  t.field("damageMultiplier", &StrixDamageManager::damageMultiplier)
      .field("damageManager", &StrixDamageManager::damageManager);
}

void StrixDamageManager::onEnable() {
  if (!damageManager) damageManager = gameObject().getComponentInParent<TerroristController>();
}

void StrixDamageManager::ApplyDamage(float damage, engine::Vector3 attackDir,
                                     engine::Vector3 attackerPos, engine::GameObject* attacker,
                                     bool, bool isExplosion, bool isHead) {
  TerroristController* character = damageManager.get();
  if (!character) {
    engine::logWarning("Strix_DamageManager on '{}': no TerroristController above it", name());
    return;
  }
  character->damageHit(damage * damageMultiplier, attackDir, attackerPos, attacker, false,
                       isExplosion, isHead);
}

bool StrixDamageManager::receiveHit(const DamageHit& hit, engine::GameObject&) {
  if (!damageManager) damageManager = gameObject().getComponentInParent<TerroristController>();
  TerroristController* character = damageManager.get();
  if (!character) return false;
  // One blast reaches several parts of a body: the character takes it once.
  if (hit.blastId != 0) {
    if (character->lastBlastId == hit.blastId) return true;
    character->lastBlastId = hit.blastId;
  }
  // A head shot is the player's: a blast or a fellow's bullet on the head is not one.
  const bool head = gameObject().compareTag("EnemyHead") && hit.isPlayer && !hit.isExplosion;
  ApplyDamage(hit.damage, hit.direction, hit.attackerPosition, hit.attacker.get(), hit.isPlayer,
              hit.isExplosion, head);
  return true;
}

}  // namespace kestrel
