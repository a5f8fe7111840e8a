#pragma once
// The store's catalogue and cash packs, from data/store/catalogue.json.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/weapon_catalogue.h"

namespace kestrel {

struct SubCategoryAttributes {
  std::string itemName;
  PurchaseType purchaseType = PurchaseType::Cash;
  int32_t itemQuantity = 0;
  std::string itemSprite;
  int32_t itemPrice = 0;
  std::string itemKey;
};

struct StoreCategory {
  std::string category;
  bool haveSubCategories = false;
  std::vector<SubCategoryAttributes> subCategories;
};

// Paid when its counter of watched videos reaches (or has passed) the threshold.
struct CashPack {
  std::string counterKey;
  int32_t threshold = 0;
  int32_t cash = 0;
};

struct StoreCatalogue {
  std::vector<StoreCategory> categories;
  std::vector<CashPack> cashPacks;
  std::vector<std::string> errors;  // each names the file and the entry; the entry is left out
  bool ok() const { return errors.empty(); }
};

StoreCatalogue parseStoreCatalogue(std::string_view json, std::string_view source);
StoreCatalogue loadStoreCatalogue(const std::filesystem::path& file);

}  // namespace kestrel
