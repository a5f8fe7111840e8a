/*
 * Turns the weapon list in JSON into StoreWeapon records and collects a message for each entry it
 * rejects. loadWeaponCatalogue reads the file and hands the text to parseWeaponCatalogue, which
 * runs readEntry on each element; readEntry checks the entry's own fields first and then takes the
 * combat stats from the template it names. Problems travel as strings, where an empty one means
 * success, and one bad entry does not stop the others.
 */
#include "store/weapon_catalogue.h"

#include <array>

#include "engine/scene/json_convert.h"
#include "engine/scene/scene_file.h"
#include "store/json_fields.h"

namespace kestrel {
namespace {

using engine::Value;

using store_json::member;
using store_json::readInt;
using store_json::readText;

// The three stats the showcase shows, from the template's weapon component as
// a build of it would set them (along its derivation).
std::string readTemplateStats(StoreWeapon& w) {
  const engine::TemplateFields t =
      engine::resolvedTemplateFields(w.weaponTemplate, "WeaponBehavior");
  if (!t.ok) return t.error;
  // A template without the component is an error and not a weapon with zero stats, so the entry is
  // left out of the store.
  if (!t.found) return "template '" + w.weaponTemplate + "' has no WeaponBehavior";
  const std::array<std::pair<const char*, int32_t*>, 3> stats = {
      {{"damage", &w.weaponDamage},
       {"bulletsPerClip", &w.weaponClipSize},
       {"range", &w.weaponRange}}};
  // A stat the template does not give as a number keeps its default of 0. Fractions are cut off,
  // not rounded: a range of 27.9 is shown as 27.
  for (const auto& [name, target] : stats)
    if (auto v = t.fields.find(name); v != t.fields.end() && v->second.isNumber())
      *target = static_cast<int32_t>(v->second.asNumber());
  return {};
}

// Returns the first problem found, or an empty string. The name is stored before the other checks
// so that the caller can quote it in the message, which means w may be half filled after a failure
// and must then be dropped.
std::string readEntry(const Value& e, StoreWeapon& w) {
  const Value* name = member(e, "weaponName");
  if (!name || !name->isString() || name->asString().empty()) return "no weaponName";
  w.weaponName = name->asString();
  // The name doubles as the profile key for ownership. A weapon called "gold" would have its owned
  // mark written over the player's gold.
  if (isReservedProfileKey(w.weaponName))
    return "weaponName '" + w.weaponName + "' is a profile key the game already uses";
  const Value* tmpl = member(e, "template");
  if (!tmpl || !tmpl->isString()) return "no template";
  w.weaponTemplate = tmpl->asString();
  const Value* index = member(e, "weaponIndex");
  if (!index || !readInt(*index, w.weaponIndex) || w.weaponIndex < 0)
    return "weaponIndex must be a whole number of 0 or more";
  // Optional: when it is absent or not a boolean, the weapon stays purchaseable. A wrong
  // purchaseType or weaponPrice, by contrast, rejects the entry.
  if (const Value* p = member(e, "isWeaponPurchaseable"); p && p->isBool())
    w.isWeaponPurchaseable = p->asBool();
  if (const Value* t = member(e, "purchaseType")) {
    if (!t->isString() || (t->asString() != "Cash" && t->asString() != "Gold"))
      return "purchaseType must be \"Cash\" or \"Gold\"";
    w.purchaseType = t->asString() == "Gold" ? PurchaseType::Gold : PurchaseType::Cash;
  }
  if (const Value* price = member(e, "weaponPrice")) {
    if (!readInt(*price, w.weaponPrice)) return "weaponPrice must be a whole number";
    if (w.weaponPrice < 0) return "weaponPrice is below 0";
  }
  // Left for last because it needs weaponTemplate, and so that no template is looked up for an
  // entry that already failed.
  return readTemplateStats(w);
}

}  // namespace

// Compares exactly, with case, which is why both "sound" and "Sound" are listed. A new profile key
// of the game belongs in this list too, or a weapon could take its name.
bool isReservedProfileKey(std::string_view key) {
  static constexpr std::string_view kKeys[] = {"default",
                                               "sound",
                                               "music",
                                               "Dollars",
                                               "gold",
                                               "energy",
                                               "playerLevel",
                                               "playerXP",
                                               "selectedWeapon",
                                               "heali",
                                               "isSavedGame",
                                               "playerName",
                                               "profileIcon",
                                               "selectedHelmet",
                                               "cutScene",
                                               "SelectedLevel",
                                               "Sensitivity",
                                               "TotalLevelClear",
                                               "LevelsCleared",
                                               "MySliderValue",
                                               "Sound",
                                               "isManualShoot",
                                               "Grenades",
                                               "Flashbang",
                                               "isLevel5FailedOnce",
                                               "Game Type",
                                               "firsttime",
                                               "panel_open",
                                               "FirstTimeDailyBonus",
                                               "isPlayedOnce",
                                               "isRated",
                                               "RateUsClicked",
                                               "IPPermission",
                                               "UserConsent",
                                               "ConsentReceived",
                                               "PolicyAgreed",
                                               "pack1",
                                               "pack2",
                                               "pack3",
                                               "Animation",
                                               "storePending"};
  for (std::string_view k : kKeys)
    if (k == key) return true;
  // The level items' unlock keys: "level1", "level2", ...
  if (key.size() > 5 && key.substr(0, 5) == "level")
    return key.find_first_not_of("0123456789", 5) == std::string_view::npos;
  return false;
}

WeaponCatalogue parseWeaponCatalogue(std::string_view json, std::string_view source) {
  WeaponCatalogue out;
  Value root;
  std::string error;
  if (!engine::parseJson(json, root, error)) {
    out.errors.push_back(std::string(source) + ": " + error);
    return out;
  }
  const Value* weapons = member(root, "weapons");
  // A missing list is an error, but an empty one is valid and gives a catalogue with no weapons
  // and no errors.
  if (!weapons || !weapons->isList()) {
    out.errors.push_back(std::string(source) + ": no \"weapons\" list");
    return out;
  }
  for (size_t i = 0; i < weapons->asList().size(); ++i) {
    StoreWeapon w;
    const std::string problem = readEntry(weapons->asList()[i], w);
    if (!problem.empty()) {
      // The index counts entries in the JSON, rejected ones included, so it points at the right
      // place in the file. A third entry without a template reads "weapons[2] 'Rifle': no
      // template"; without a name the quoted part is dropped.
      const std::string named = w.weaponName.empty() ? "" : " '" + w.weaponName + "'";
      out.errors.push_back(std::string(source) + ": weapons[" + std::to_string(i) + "]" + named +
                           ": " + problem);
      continue;
    }
    out.weapons.push_back(std::move(w));
  }
  return out;
}

WeaponCatalogue loadWeaponCatalogue(const std::filesystem::path& file) {
  std::string text;
  // An unreadable file comes back as an empty catalogue with one error, so callers handle it like
  // any other catalogue problem.
  if (!readText(file, text)) {
    WeaponCatalogue out;
    out.errors.push_back(file.string() + ": cannot read the file");
    return out;
  }
  return parseWeaponCatalogue(text, file.string());
}

}  // namespace kestrel
