#pragma once
// The weapons the store sells, from data/store/weapons.json. Each entry names
// the template the player carries; damage, clip size and range are read from
// that template, so the store never shows figures the weapon does not have.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

enum class PurchaseType : int32_t { Cash = 0, Gold = 1 };

struct StoreWeapon {
  std::string weaponName;  // display name, and the profile key that holds 1 once owned
  std::string weaponTemplate;
  int32_t weaponIndex = 0;  // the player's inventory slot ("selectedWeapon")
  bool isWeaponPurchaseable = true;
  PurchaseType purchaseType = PurchaseType::Cash;
  int32_t weaponPrice = 0;
  int32_t weaponDamage = 0;
  int32_t weaponClipSize = 0;
  int32_t weaponRange = 0;
};

struct WeaponCatalogue {
  std::vector<StoreWeapon> weapons;
  std::vector<std::string> errors;  // each names the file and the entry
  bool ok() const { return errors.empty(); }
};

// Entries with an error are left out; the rest load.
WeaponCatalogue parseWeaponCatalogue(std::string_view json, std::string_view source);
WeaponCatalogue loadWeaponCatalogue(const std::filesystem::path& file);

// Keys the profile already uses for something else: a catalogue entry named
// after one of them would overwrite it.
bool isReservedProfileKey(std::string_view key);

}  // namespace kestrel
