#pragma once
// The weapon screen on the way into a mission: browse the store's weapons with
// their model turning in the showcase, buy one with cash or gold, equip it.
// The equipped weapon ("selectedWeapon") is the one the player holds when the
// mission starts; the continue button works only while it is the one shown.
//
// The showcase models are the "Model" part of the very templates the player
// carries, built under an inactive holder so that none of the weapon's
// player-side components ever wake in the menu.
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "store/weapon_catalogue.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace kestrel {

enum class StoreOffer { Equipped, Owned, ForSale };

class WeaponStore : public engine::Component {
  KESTREL_COMPONENT(WeaponStore)

 public:
  std::string catalogue = "store/weapons.json";
  engine::Ref<engine::GameObject> weaponShowCase;  // 3D: the models go under it
  engine::Ref<engine::GameObject> menuManager;     // takes "UpdateValues" after a purchase
  engine::Ref<engine::Text> txtWeaponName, txtWeaponDamage, txtWeaponClip, txtWeaponRange,
      txtWeaponPrice, txtSelectLabel, txtPopupText;
  engine::Ref<engine::Image> imgWeaponPriceIcon;
  // The header's coin, tinted as the header tints cash and gold.
  std::string sprCash = "coin", sprGold = "coin";
  engine::Color cashColor{0.227f, 0.769f, 0.478f, 1}, goldColor{0.941f, 0.706f, 0.161f, 1};
  engine::Ref<engine::Button> btnSelectWeapon, btnNext, btnBrowseNext, btnBrowsePrevious,
      btnPopupCancel;
  engine::Ref<engine::GameObject> popup;  // the not-enough-money message

  void nextBtn();
  void preBtn();
  // Shows weapon `index` of the catalogue (out of range: nothing).
  void currentWeaponDetail(int index);
  // Equips the shown weapon when owned, otherwise buys it.
  void onSelectWeapon2();
  void onNext();
  void showPopup(const std::string& currency);
  void dismissPopup();

  const std::vector<StoreWeapon>& weapons() const { return weapons_; }
  int shownIndex() const { return i_; }
  StoreOffer state(const StoreWeapon& w) const;
  static bool isOwned(const StoreWeapon& w);
  // The model shown for weapon `index`, or null.
  engine::GameObject* model(int index) const;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void start() override;
  void update() override;

 private:
  void buildShowcase();
  bool purchase(const StoreWeapon& w);
  void showModel(int index);

  std::vector<StoreWeapon> weapons_;
  std::vector<engine::Ref<engine::GameObject>> models_;
  int i_ = 0;
  bool built_ = false;
};

}  // namespace kestrel
