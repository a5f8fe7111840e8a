/*
 * Hands one material to a corpse's listed renderers, and times the switch-off of a muzzle flash.
 */
#include "enemies/terrorist/terrorist_material.h"

namespace kestrel {

void TerroristMaterial::reflect(engine::TypeBuilder& t) {
  t.field("AllMat", &TerroristMaterial::AllMat);
}

void TerroristMaterial::MaterialChange(const engine::Material& mat) {
  for (const auto& renderer : AllMat)
    if (renderer) renderer->setMaterial(mat);
}

void EnemyGunMuzzleController::reflect(engine::TypeBuilder& t) {
  t.operation("disableObj", &EnemyGunMuzzleController::disableObj);
}

void EnemyGunMuzzleController::onEnable() {
  // Without this, the call pending from an earlier shot would cut the new flash short.
  cancelCalls();
  callLater("disableObj", 0.1f);
}

}  // namespace kestrel
