/*
 * Adds the store's four component types to the engine's global type registry, so that scene files
 * can name them.
 */
#include "store/store_types.h"

#include "engine/core/reflection.h"
#include "store/cash_packs.h"
#include "store/rotate.h"
#include "store/ui_store.h"
#include "store/weapon_store.h"

namespace kestrel {

void registerStoreTypes() {
  engine::TypeRegistry& types = engine::TypeRegistry::global();
  types.ensure<WeaponStore>();
  types.ensure<Rotate>();
  types.ensure<CashPacks>();
  types.ensure<UIStore>();
}

}  // namespace kestrel
