/*
 * Shows the name of the weapon slot stored in the profile, read again on each refresh.
 */
#include "menus/weapon_preview.h"

#include "engine/ui/graphic.h"
#include "profile/game_configuration.h"

namespace kestrel {

void WeaponPreview::reflect(engine::TypeBuilder& t) {
  t.field("txt_Weapon", &WeaponPreview::txtWeapon)
      .field("slotNames", &WeaponPreview::slotNames)
      .operation("Refresh", &WeaponPreview::refresh);
}

std::string WeaponPreview::equippedName() const {
  const int slot = GameConfiguration::getIntegerGameKeyValue(GameConfiguration::gameSelectedWeapon);
  // Slots without a usable name fall back to their number: with three names listed, slot 4 gives
  // "Weapon 4", as an empty entry would for its own slot.
  if (slot >= 0 && slot < static_cast<int>(slotNames.size()) &&
      !slotNames[static_cast<size_t>(slot)].empty())
    return slotNames[static_cast<size_t>(slot)];
  return "Weapon " + std::to_string(slot);
}

void WeaponPreview::refresh() {
  if (txtWeapon) txtWeapon->text = equippedName();
}

}  // namespace kestrel
