/*
 * Runs the weapon screen: browsing, buying and equipping. awake loads the catalogue, marks free
 * weapons as owned and wires the buttons; start then builds the models and shows the first weapon.
 * Every change of weapon or ownership ends in currentWeaponDetail, which redraws texts, price
 * icon, model and buttons from the weapon at i_ and the profile. Ownership and the equipped slot
 * live in the profile and are read afresh each time, while weapons_ and models_ run in parallel,
 * one model slot per weapon.
 */
#include "store/weapon_store.h"

#include "engine/core/data_path.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_file.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "profile/game_configuration.h"
#include "store/purchase.h"

namespace kestrel {

using GC = GameConfiguration;

namespace {

// A button that cannot be pressed also looks it: its image fades.
void setUsable(engine::Button* button, bool usable) {
  // Buttons are optional in the scene, so a missing one is passed over here and the callers need
  // not check.
  if (!button) return;
  button->interactable = usable;
  if (auto* image = button->gameObject().getComponent<engine::Image>())
    image->color.a = usable ? 1.0f : 0.45f;
}

}  // namespace

// Scene files refer to these strings, not to the C++ names, and the two differ in places: "PreBtn"
// calls preBtn and "btn_Next" fills btnNext. Keep the strings when renaming members.
void WeaponStore::reflect(engine::TypeBuilder& t) {
  t.field("catalogue", &WeaponStore::catalogue)
      .field("weaponShowCase", &WeaponStore::weaponShowCase)
      .field("menuManager", &WeaponStore::menuManager)
      .field("txt_WeaponName", &WeaponStore::txtWeaponName)
      .field("txt_WeaponDamage", &WeaponStore::txtWeaponDamage)
      .field("txt_WeaponClip", &WeaponStore::txtWeaponClip)
      .field("txt_WeaponRange", &WeaponStore::txtWeaponRange)
      .field("txt_WeaponPrice", &WeaponStore::txtWeaponPrice)
      .field("txt_SelectLabel", &WeaponStore::txtSelectLabel)
      .field("txt_PopupText", &WeaponStore::txtPopupText)
      .field("img_WeaponPriceIcon", &WeaponStore::imgWeaponPriceIcon)
      .field("spr_Cash", &WeaponStore::sprCash)
      .field("spr_Gold", &WeaponStore::sprGold)
      .field("btn_SelectWeapon", &WeaponStore::btnSelectWeapon)
      .field("btn_Next", &WeaponStore::btnNext)
      .field("btn_BrowseNext", &WeaponStore::btnBrowseNext)
      .field("btn_BrowsePrevious", &WeaponStore::btnBrowsePrevious)
      .field("btn_PopupCancel", &WeaponStore::btnPopupCancel)
      .field("popup", &WeaponStore::popup)
      .operation("nextBtn", &WeaponStore::nextBtn)
      .operation("PreBtn", &WeaponStore::preBtn)
      .operation("CurrentWeaponDetail", &WeaponStore::currentWeaponDetail)
      .operation("OnSelectWeapon2", &WeaponStore::onSelectWeapon2)
      .operation("OnNext", &WeaponStore::onNext)
      .operation("ShowPopup", &WeaponStore::showPopup)
      .operation("DismissPopup", &WeaponStore::dismissPopup);
}

void WeaponStore::awake() {
  // Comes before the ownership reads below, so that they see the profile as this call leaves it.
  finishPendingPurchase();
  WeaponCatalogue loaded = loadWeaponCatalogue(engine::dataPath(catalogue));
  for (const std::string& e : loaded.errors) engine::logError("weapon store: {}", e);
  weapons_ = std::move(loaded.weapons);
  // Free weapons are owned from the moment the store lists them.
  for (const StoreWeapon& w : weapons_)
    if (!w.isWeaponPurchaseable && GC::getIntegerGameKeyValue(w.weaponName) != 1)
      GC::setIntegerGameKeyValue(w.weaponName, 1);
  if (btnSelectWeapon) btnSelectWeapon->onClick.addListener([this] { onSelectWeapon2(); });
  if (btnBrowseNext) btnBrowseNext->onClick.addListener([this] { nextBtn(); });
  if (btnBrowsePrevious) btnBrowsePrevious->onClick.addListener([this] { preBtn(); });
  if (btnPopupCancel) btnPopupCancel->onClick.addListener([this] { dismissPopup(); });
  // The popup may be saved as active in the scene; hiding it here makes sure the screen opens
  // without it.
  if (popup) popup->setActive(false);
}

void WeaponStore::start() {
  // The models must exist before the first weapon is shown, since showModel can only switch on
  // slots already in models_.
  buildShowcase();
  currentWeaponDetail(0);
}

void WeaponStore::buildShowcase() {
  // Without a showcase object no models are made and the rest of the screen works on: models_
  // stays empty, model returns null and showModel has nothing to switch.
  if (built_ || !weaponShowCase) return;
  built_ = true;
  engine::Scene& scene = gameObject().scene();
  // Built asleep: the instance's weapon components never wake here.
  engine::GameObject& holder = scene.createObject("ShowcaseBuild");
  holder.setActive(false);
  for (const StoreWeapon& w : weapons_) {
    engine::GameObject& slot = scene.createObject(w.weaponName);
    slot.transform().setParent(&weaponShowCase->transform(), false);
    slot.setActive(false);
    // The slot is stored before its template is built, so a weapon whose template fails still
    // takes its place in models_ and later indices stay matched with weapons_. That weapon just
    // shows an empty slot.
    models_.push_back(&slot);
    engine::BuildResult built =
        engine::instantiateTemplate(scene, engine::dataPath(w.weaponTemplate), &holder.transform());
    if (!built.ok) {
      engine::logError("weapon store: '{}': {}", w.weaponName, built.error);
      continue;
    }
    // Only the "Model" child moves into the slot; the rest of the instance stays under the holder
    // and goes with it at the end. The position is reset because the offset it had inside the
    // weapon means nothing here.
    if (engine::Transform* model = built.root->transform().find("Model")) {
      model->setParent(&slot.transform(), false);
      model->setLocalPosition({0, 0, 0});
    }
  }
  engine::destroy(&holder);
}

engine::GameObject* WeaponStore::model(int index) const {
  if (index < 0 || index >= static_cast<int>(models_.size())) return nullptr;
  return models_[static_cast<size_t>(index)].get();
}

// Turns on the slot at index and turns off all others, so at most one model is active.
void WeaponStore::showModel(int index) {
  for (size_t m = 0; m < models_.size(); ++m)
    if (models_[m]) models_[m]->setActive(static_cast<int>(m) == index);
}

// A free weapon counts as owned whatever the profile says, so this answer does not depend on awake
// having written its key.
bool WeaponStore::isOwned(const StoreWeapon& w) {
  return !w.isWeaponPurchaseable || GC::getIntegerGameKeyValue(w.weaponName) == 1;
}

// The equipped weapon is matched by weaponIndex, the inventory slot, not by its place in the
// catalogue. Ownership is checked first: a weapon not owned is for sale even if its slot is the
// selected one.
StoreOffer WeaponStore::state(const StoreWeapon& w) const {
  if (!isOwned(w)) return StoreOffer::ForSale;
  return GC::getIntegerGameKeyValue(GC::gameSelectedWeapon) == w.weaponIndex ? StoreOffer::Equipped
                                                                             : StoreOffer::Owned;
}

void WeaponStore::nextBtn() {
  if (weapons_.empty()) return;
  currentWeaponDetail((i_ + 1) % static_cast<int>(weapons_.size()));
}

void WeaponStore::preBtn() {
  if (weapons_.empty()) return;
  const int n = static_cast<int>(weapons_.size());
  // Adding n first keeps the left side from going below 0, because % in C++ keeps the sign. With
  // three weapons, going back from 0 gives (0 + 3 - 1) % 3 = 2, the last one.
  currentWeaponDetail((i_ + n - 1) % n);
}

void WeaponStore::currentWeaponDetail(int index) {
  if (index < 0 || index >= static_cast<int>(weapons_.size())) return;
  i_ = index;
  showModel(index);
  const StoreWeapon& w = weapons_[static_cast<size_t>(index)];
  if (txtWeaponName) txtWeaponName->text = w.weaponName;
  if (txtWeaponDamage) txtWeaponDamage->text = std::to_string(w.weaponDamage);
  if (txtWeaponClip) txtWeaponClip->text = std::to_string(w.weaponClipSize);
  if (txtWeaponRange) txtWeaponRange->text = std::to_string(w.weaponRange);
  // Worked out once so that the price, label, icon and both buttons agree. The price field holds a
  // number only for a weapon on sale, and the icon is hidden otherwise, as there is no price to
  // mark.
  const StoreOffer s = state(w);
  if (txtWeaponPrice)
    txtWeaponPrice->text = s == StoreOffer::Equipped ? "Equipped"
                           : s == StoreOffer::Owned  ? "Equip"
                                                     : std::to_string(w.weaponPrice);
  if (txtSelectLabel)
    txtSelectLabel->text = s == StoreOffer::ForSale ? "BUY"
                           : s == StoreOffer::Owned ? "EQUIP"
                                                    : "EQUIPPED";
  if (imgWeaponPriceIcon) {
    const bool gold = w.purchaseType == PurchaseType::Gold;
    imgWeaponPriceIcon->gameObject().setActive(s == StoreOffer::ForSale);
    imgWeaponPriceIcon->sprite = gold ? sprGold : sprCash;
    imgWeaponPriceIcon->color = gold ? goldColor : cashColor;
  }
  // The two buttons are opposites: the select button works until the shown weapon is equipped, the
  // continue button only from then on.
  setUsable(btnSelectWeapon.get(), s != StoreOffer::Equipped);
  setUsable(btnNext.get(), s == StoreOffer::Equipped);
}

void WeaponStore::onSelectWeapon2() {
  if (i_ < 0 || i_ >= static_cast<int>(weapons_.size())) return;
  const StoreWeapon& w = weapons_[static_cast<size_t>(i_)];
  if (isOwned(w)) {
    // Equipping stores the inventory slot, so state then reports Equipped for this weapon.
    GC::setIntegerGameKeyValue(GC::gameSelectedWeapon, w.weaponIndex);
  } else if (!purchase(w)) {
    showPopup(w.purchaseType == PurchaseType::Gold ? "Gold" : "Cash");
  }
  // Redraws after every outcome. A successful purchase turns the label from "BUY" to "EQUIP",
  // ready for the second press.
  currentWeaponDetail(i_);
  if (GameConfiguration* gc = runtime().findObjectOfType<GameConfiguration>())
    gc->playButtonSound();
}

// Buying does not equip: a second press does.
bool WeaponStore::purchase(const StoreWeapon& w) {
  Purchase p;
  p.currencyKey = w.purchaseType == PurchaseType::Gold ? GC::gameGoldKey : GC::gameCashKey;
  p.price = w.weaponPrice;
  // The weapon's name is the key isOwned reads, so a finished purchase shows up as ownership
  // without any further step here.
  p.itemKey = w.weaponName;
  p.setItem = true;
  if (!buy(p)) return false;
  // Sent only after a successful purchase, so that the menu can show the new balance.
  if (menuManager) menuManager->sendMessage("UpdateValues");
  return true;
}

void WeaponStore::onNext() {
  // Plays the click sound and no more; this method does not itself leave the screen.
  if (GameConfiguration* gc = runtime().findObjectOfType<GameConfiguration>())
    gc->playButtonSound();
}

void WeaponStore::showPopup(const std::string& currency) {
  const std::string text = "You don't have enough " + currency + " to purchase this weapon.";
  engine::logInfo("{}", text);
  if (txtPopupText) txtPopupText->text = text;
  if (popup) popup->setActive(true);
}

void WeaponStore::dismissPopup() {
  if (popup) popup->setActive(false);
}

// The models show only while the screen does.
void WeaponStore::update() {
  if (!weaponShowCase) return;
  const auto* group = gameObject().getComponent<engine::CanvasGroup>();
  // A screen without a CanvasGroup counts as visible. The alpha is compared with a small margin,
  // so a fade that ends just above 0 still hides the models.
  const bool visible = !group || group->alpha > 0.01f;
  // Runs every frame, so the active flag is set only when it has to change.
  if (weaponShowCase->activeSelf() != visible) weaponShowCase->setActive(visible);
}

}  // namespace kestrel
