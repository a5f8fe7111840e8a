/*
 * Turns the catalogue's JSON into categories with items and a list of cash packs, collecting
 * problems as texts. The file is read whole and parsed, then the entries are checked one by one;
 * an entry with a problem is left out and reported with its place in the file, while the others
 * still load. The small readers return an empty string for success and the reason otherwise.
 */
#include "store/store_catalogue.h"

#include "engine/scene/json_convert.h"
#include "store/json_fields.h"

namespace kestrel {
namespace {

using engine::Value;
using store_json::member;
using store_json::readInt;

// A missing, empty or non-string member gives the same message. Unlike store_json::readText, this
// reads a map member, not a file.
std::string readText(const Value& e, const char* key, std::string& out) {
  const Value* v = member(e, key);
  if (!v || !v->isString() || v->asString().empty()) return std::string("no ") + key;
  out = v->asString();
  return {};
}

std::string readCount(const Value& e, const char* key, int32_t& out) {
  const Value* v = member(e, key);
  // A missing count is an error too; 0 is accepted.
  if (!v || !readInt(*v, out)) return std::string(key) + " must be a whole number";
  if (out < 0) return std::string(key) + " is below 0";
  return {};
}

// The item key receives the quantity; only the two currencies may be bought
// among the keys the game already uses.
std::string checkItemKey(const std::string& key) {
  if (key == "Dollars" || key == "gold") return {};
  if (isReservedProfileKey(key))
    return "itemKey '" + key + "' is a profile key the game already uses";
  return {};
}

std::string readItem(const Value& e, SubCategoryAttributes& item) {
  // All four reads run, in this order, when the list is built; the loop then returns the first
  // error, so an item with two bad fields reports one.
  for (std::string error :
       {readText(e, "itemName", item.itemName), readText(e, "itemKey", item.itemKey),
        readCount(e, "itemQuantity", item.itemQuantity), readCount(e, "itemPrice", item.itemPrice)})
    if (!error.empty()) return error;
  // Optional: without it the item keeps the default of its struct, but a wrong value is an error.
  if (const Value* t = member(e, "purchaseType")) {
    if (!t->isString() || (t->asString() != "Cash" && t->asString() != "Gold"))
      return "purchaseType must be \"Cash\" or \"Gold\"";
    item.purchaseType = t->asString() == "Gold" ? PurchaseType::Gold : PurchaseType::Cash;
  }
  if (const Value* s = member(e, "itemSprite"); s && s->isString()) item.itemSprite = s->asString();
  return checkItemKey(item.itemKey);
}

std::string readPack(const Value& e, CashPack& pack) {
  for (std::string error :
       {readText(e, "counterKey", pack.counterKey), readCount(e, "threshold", pack.threshold),
        readCount(e, "cash", pack.cash)})
    if (!error.empty()) return error;
  return {};
}

const Value* list(const Value& root, const char* key) {
  const Value* v = member(root, key);
  // Null for a missing key or another type, which makes the callers' loops run zero times.
  return v && v->isList() ? v : nullptr;
}

}  // namespace

StoreCatalogue parseStoreCatalogue(std::string_view json, std::string_view source) {
  StoreCatalogue out;
  const std::string file(source);
  Value root;
  std::string error;
  if (!engine::parseJson(json, root, error)) {
    out.errors.push_back(file + ": " + error);
    return out;
  }
  const Value* categories = list(root, "categories");
  for (size_t c = 0; categories && c < categories->asList().size(); ++c) {
    const Value& e = categories->asList()[c];
    const std::string where = file + ": categories[" + std::to_string(c) + "]";
    StoreCategory category;
    if (std::string problem = readText(e, "category", category.category); !problem.empty()) {
      out.errors.push_back(where + ": " + problem);
      // The category's items are skipped with it and go unreported.
      continue;
    }
    if (const Value* h = member(e, "haveSubCategories"); h && h->isBool())
      category.haveSubCategories = h->asBool();
    const Value* items = list(e, "subCategories");
    for (size_t i = 0; items && i < items->asList().size(); ++i) {
      SubCategoryAttributes item;
      if (std::string problem = readItem(items->asList()[i], item); !problem.empty()) {
        out.errors.push_back(where + " '" + category.category + "' subCategories[" +
                             std::to_string(i) + "]: " + problem);
        // Only this item is dropped; the category stays, even if it ends up with no items.
        continue;
      }
      category.subCategories.push_back(std::move(item));
    }
    out.categories.push_back(std::move(category));
  }
  const Value* packs = list(root, "cashPacks");
  for (size_t p = 0; packs && p < packs->asList().size(); ++p) {
    CashPack pack;
    if (std::string problem = readPack(packs->asList()[p], pack); !problem.empty()) {
      out.errors.push_back(file + ": cashPacks[" + std::to_string(p) + "]: " + problem);
      // Later packs move up one place, so their position in cashPacks can differ from the index in
      // the messages.
      continue;
    }
    out.cashPacks.push_back(std::move(pack));
  }
  return out;
}

StoreCatalogue loadStoreCatalogue(const std::filesystem::path& file) {
  std::string text;
  if (!store_json::readText(file, text)) {
    // An unreadable file gives an empty catalogue with this one error.
    StoreCatalogue out;
    out.errors.push_back(file.string() + ": cannot read the file");
    return out;
  }
  return parseStoreCatalogue(text, file.string());
}

}  // namespace kestrel
