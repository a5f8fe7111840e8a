// The weapon screen of the shipped menu: the catalogue, browsing, buying,
// equipping, and the weapon in hand when the mission starts.
#include "store/weapon_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "mission/game_controller.h"
#include "player/weapons/player_weapons.h"
#include "player/weapons/weapon_behavior.h"
#include "store/weapon_catalogue.h"
#include "tests/menus/menu_fixture.h"

namespace kestrel::test {
namespace {

using GC = GameConfiguration;
const std::string kScreen = "MenuRoot/WeaponSelectionScreen/";

// Reads the shipped data file, so a change to the weapon list or to a template's figures has to be
// matched here.
TEST(WeaponCatalogueFile, ShipsEveryCarriedWeaponWithTheTemplatesFigures) {
  const WeaponCatalogue c = loadWeaponCatalogue(engine::dataPath("store/weapons.json"));
  // The streamed message is evaluated only when the check fails, so front() is not called after a
  // good load.
  ASSERT_TRUE(c.ok()) << c.errors.front();
  // Fatal, because the lines below index entries 0 and 6.
  ASSERT_EQ(c.weapons.size(), 7u);
  const StoreWeapon& pistol = c.weapons[0];
  EXPECT_EQ(pistol.weaponName, "Pistol");
  EXPECT_EQ(pistol.weaponIndex, 1) << "the profile's default main gun comes first";
  EXPECT_FALSE(pistol.isWeaponPurchaseable);
  EXPECT_EQ(pistol.weaponDamage, 20);
  EXPECT_EQ(pistol.weaponClipSize, 12);
  EXPECT_EQ(pistol.weaponRange, 60);
  EXPECT_EQ(c.weapons[6].weaponDamage, 100) << "sniper";
}

// Each bad entry goes in front of the same good one. That fixes the expected position at
// weapons[0] and shows that parsing carries on past an error. A weapon's name doubles as the
// profile key that records ownership, as the purchase test below reads it, so a name like
// "Dollars" would overwrite a balance.
TEST(WeaponCatalogueFile, BadEntriesAreNamedAndLeftOut) {
  struct Case {
    std::string entry, error;
  };
  const std::vector<Case> cases = {
      {R"({"weaponName": "A", "template": "templates/weapons/smg.json", "weaponIndex": 2,
           "weaponPrice": -5})",
       "weapons[0] 'A': weaponPrice is below 0"},
      {R"({"weaponName": "Dollars", "template": "templates/weapons/smg.json", "weaponIndex": 2})",
       "weapons[0] 'Dollars': weaponName 'Dollars' is a profile key the game already uses"},
      {R"({"weaponName": "level3", "template": "templates/weapons/smg.json", "weaponIndex": 2})",
       "is a profile key"},
      {R"({"weaponName": "A", "template": "templates/weapons/smg.json", "weaponIndex": 2,
           "purchaseType": "Gems"})",
       "purchaseType must be"},
      {R"({"weaponName": "A", "template": "templates/weapons/none.json", "weaponIndex": 2})",
       "cannot read template 'templates/weapons/none.json'"},
      {R"({"weaponName": "A", "template": "templates/weapons/smg.json", "weaponIndex": -1})",
       "weaponIndex must be"},
      {R"({"template": "templates/weapons/smg.json", "weaponIndex": 2})", "no weaponName"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const std::string good =
        R"({"weaponName": "Good", "template": "templates/weapons/smg.json", "weaponIndex": 2})";
    const WeaponCatalogue w =
        parseWeaponCatalogue("{\"weapons\": [" + c.entry + ", " + good + "]}", "shop.json");
    // Exactly one error: the bad entry is reported once and the good entry adds none.
    ASSERT_EQ(w.errors.size(), 1u);
    EXPECT_NE(w.errors[0].find("shop.json: weapons[0]"), std::string::npos) << w.errors[0];
    // A substring match, so a case may give just the telling part of the message.
    EXPECT_NE(w.errors[0].find(c.error), std::string::npos) << w.errors[0];
    ASSERT_EQ(w.weapons.size(), 1u) << "the good entry still loads";
    EXPECT_EQ(w.weapons[0].weaponName, "Good");
  }
}

// Drives the real menu by pressing objects by path, then reads the result from the widgets, the
// store and the profile.
class WeaponScreen : public MenuFixture {
 protected:
  void open() {
    boot();
    pressAndSettle("MenuRoot/MainMenuScreen/Play");
    ASSERT_EQ(manager().getActiveScreen(), UIScreenType::WeaponSelection);
  }
  WeaponStore& store() { return the<WeaponStore>(); }
  // Browses forward to the weapon with this name.
  void browseTo(const std::string& name) {
    // The name is checked before each press, so a list of n weapons is covered in one lap from
    // wherever browsing stands, and nothing is pressed if the weapon is already shown.
    for (size_t n = 0; n < store().weapons().size(); ++n) {
      if (store().weapons()[static_cast<size_t>(store().shownIndex())].weaponName == name) return;
      press(kScreen + "NextWeapon");
    }
    FAIL() << name;
  }
  // The path is relative to the weapon screen and must name an object with a Text, as both lookups
  // are used straight away.
  std::string text(const std::string& path) {
    return rt->find(kScreen + path)->getComponent<engine::Text>()->text;
  }
  bool interactable(const std::string& path) {
    return rt->find(kScreen + path)->getComponent<engine::Button>()->interactable;
  }
};

// Starts on the equipped pistol at index 0, steps back to n - 1, then forward to 0 again, so both
// ends of the list are crossed.
TEST_F(WeaponScreen, BrowsingWrapsOverTheWholeListAndShowsOneModel) {
  open();
  const int n = static_cast<int>(store().weapons().size());
  EXPECT_EQ(text("WeaponName"), "Pistol");
  EXPECT_EQ(text("Stats/Damage"), "20");
  EXPECT_EQ(text("Stats/Clip"), "12");
  EXPECT_EQ(text("Stats/Range"), "60");
  EXPECT_EQ(text("Price/Value"), "Equipped");
  EXPECT_TRUE(interactable("Next"));
  press(kScreen + "Previous");
  EXPECT_EQ(store().shownIndex(), n - 1) << "back from the first shows the last";
  EXPECT_EQ(text("WeaponName"), "Sniper Rifle");
  EXPECT_FALSE(interactable("Next")) << "only the equipped weapon lets the player go on";
  // Pressed while not interactable; settling gives a wrongly started screen change time to show
  // up.
  pressAndSettle(kScreen + "Next");
  EXPECT_EQ(manager().getActiveScreen(), UIScreenType::WeaponSelection)
      << "a touch on it does nothing";
  press(kScreen + "NextWeapon");
  EXPECT_EQ(store().shownIndex(), 0) << "forward from the last shows the first";
  for (int i = 0; i < n; ++i) {
    engine::GameObject* m = store().model(i);
    ASSERT_TRUE(m) << i;
    // Index 0 is shown again by now, so its model alone may be active, though every weapon has
    // one.
    EXPECT_EQ(m->activeSelf(), i == 0) << i;
    EXPECT_TRUE(m->getComponentInChildren<engine::Component>(true)) << "a model was built";
  }
  // Nothing of the carried weapon runs in the menu.
  EXPECT_EQ(rt->findObjectOfType<PlayerWeapons>(true), nullptr);
  EXPECT_EQ(rt->findObjectOfType<WeaponBehavior>(true), nullptr);
}

// Each row starts from a new profile and presses Select once. On an unowned weapon that press
// tries to buy, and on an owned one it equips without charge. The rows sit on both sides of the
// price: 899 cash is refused for the 900 SMG, 900 leaves 0 and 5000 leaves 4100; for the 15 gold
// rifle, 14 is refused and 40 leaves 25.
TEST_F(WeaponScreen, PurchasesChargeOnlyWhatIsThereAndBuyingDoesNotEquip) {
  struct Case {
    std::string weapon, currency;
    int balance;
    bool owned;
    int balanceAfter;
    std::string priceAfter;
    bool popup;
  };
  // SMG 900 cash, Assault Rifle 15 gold.
  const std::vector<Case> cases = {
      {"SMG", "Dollars", 899, false, 899, "900", true},
      {"SMG", "Dollars", 900, false, 0, "Equip", false},
      {"SMG", "Dollars", 5000, false, 4100, "Equip", false},
      {"SMG", "Dollars", 5000, true, 5000, "Equipped", false},
      {"Assault Rifle", "gold", 14, false, 14, "15", true},
      {"Assault Rifle", "gold", 15, false, 0, "Equip", false},
      {"Assault Rifle", "gold", 40, false, 25, "Equip", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon + " " + std::to_string(c.balance) + (c.owned ? " owned" : ""));
    // The profile is cleared before the restart so that the new run does not begin with the
    // previous row's weapons and balances.
    Profile::reset();
    restart();
    // Balance and ownership are written before the menu opens, so the screen is built from them.
    GC::setIntegerGameKeyValue(c.currency, c.balance);
    if (c.owned) GC::setIntegerGameKeyValue(c.weapon, 1);
    open();
    browseTo(c.weapon);
    press(kScreen + "Select");
    EXPECT_EQ(GC::getIntegerGameKeyValue(c.currency), c.balanceAfter);
    EXPECT_EQ(text("Price/Value"), c.priceAfter);
    // The popup appears just for a refused purchase; buying and equipping both leave it closed.
    EXPECT_EQ(store().popup->activeSelf(), c.popup);
    if (c.popup) {
      const std::string kind = c.currency == "gold" ? "Gold" : "Cash";
      EXPECT_EQ(store().txtPopupText->text,
                "You don't have enough " + kind + " to purchase this weapon.");
      EXPECT_EQ(GC::getIntegerGameKeyValue(c.weapon), 0);
    } else {
      EXPECT_EQ(GC::getIntegerGameKeyValue(c.weapon), 1);
    }
    EXPECT_EQ(interactable("Next"), c.owned) << "equipped only by a press on an owned weapon";
    // The cash label is compared with the stored cash in the gold rows too, where the purchase
    // must leave it alone.
    EXPECT_EQ(manager().txtCashValue->text, std::to_string(GC::getIntegerGameKeyValue("Dollars")));
  }
}

// Follows one weapon from purchase to mission: the first Select buys, the second equips, and Next
// then opens the level screen. The choice travels through the profile as selectedWeapon.
TEST_F(WeaponScreen, ABoughtAndEquippedWeaponIsTheOneInHandAtMissionStart) {
  open();
  browseTo("SMG");
  press(kScreen + "Select");  // buys
  // A new profile holds 1800 cash, and the SMG costs 900.
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 900);
  press(kScreen + "Select");  // equips
  // This is the catalogue's weaponIndex, not the position in the list: the pistol is at position 0
  // but has weaponIndex 1.
  EXPECT_EQ(GC::getIntegerGameKeyValue("selectedWeapon"), 2);
  EXPECT_EQ(text("Price/Value"), "Equipped");
  ASSERT_TRUE(interactable("Next"));
  pressAndSettle(kScreen + "Next");
  ASSERT_EQ(manager().getActiveScreen(), UIScreenType::LevelSelection);
  pressAndSettle("MenuRoot/LevelSelectionScreen/Next");
  // Loading takes a varying number of frames, so this polls up to 600 and stops as soon as the
  // scene changes; the check below reports a timeout.
  for (int i = 0; i < 600 && rt->activeScene().name() != "Gameplay"; ++i) frames(1);
  ASSERT_EQ(rt->activeScene().name(), "Gameplay");
  // Gives the mission a second of play before its weapon is looked up.
  seconds(1);
  PlayerWeapons* weapons = PlayerWeapons::current(*rt);
  ASSERT_TRUE(weapons);
  EXPECT_EQ(weapons->currentWeapon, 2) << "the SMG's slot";
}

}  // namespace
}  // namespace kestrel::test
