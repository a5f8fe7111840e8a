#pragma once
// The menu scene's screen manager: one screen shown at a time, cross-faded
// (the old one fades out before the new one fades in), a history for going
// back, the shared popup over a dimming overlay, and the cash and gold header.
// Its direct children are the screens (UIScreen) and the popup (UIPopup).
#include <map>
#include <string>
#include <vector>

#include "menus/menu_fade.h"
#include "menus/singleton.h"
#include "menus/ui_popup.h"
#include "menus/ui_screen.h"
#include "menus/ui_screen_type.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace kestrel {

class MenuFade;
class UIScreen;

class UIManager : public Singleton<UIManager> {
  KESTREL_COMPONENT(UIManager)

 public:
  static constexpr int32_t kFirstRunCash = 1800;
  static constexpr int32_t kDeveloperCash = 1000000;
  static constexpr float kDimTime = 0.15f;  // s

  engine::Ref<engine::Button> btnCash, btnGold;
  engine::Ref<engine::Text> txtCashValue, txtGoldValue;
  engine::Ref<engine::GameObject> weaponShowCase;
  engine::Ref<engine::GameObject> cashPopup, cashStore;
  engine::Ref<engine::Text> screenName;

  void goToScreen(UIScreenType type);
  void goBack();
  void showScreen(UIScreenType type);
  void hideScreen(UIScreenType type);
  void showPopup(PopupInEffects effect, UIPopupType type, const std::string& title,
                 const std::string& description, const PopupButtons& buttons);
  void showPopup(UIPopupType type, const std::string& title, const std::string& description,
                 const PopupButtons& buttons);
  void dismissPopup();
  void updateValues();
  UIScreenType getActiveScreen() const;
  bool hasActiveScreen() const { return activeScreen_.get() != nullptr; }
  void setWeaponSelection(bool val);
  static std::string getName(UIScreenType type) { return screenDisplayName(type); }
  void goToStore() { goToScreen(UIScreenType::Store); }
  void onCash() {}
  void onGold() {}
  // Cross-promotion: the map selection, and a choice made there.
  void openMoreGames();
  void moreGamesGame(int choice);

  UIScreen* screen(UIScreenType type) const;
  UIPopup* popup() const { return popup_.get(); }
  MenuFade* fade() const { return fade_.get(); }
  const std::vector<UIScreenType>& history() const { return historyStack_; }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void update() override;

 private:
  void registerChildren();

  std::map<UIScreenType, engine::Ref<UIScreen>> screenRefs_;
  engine::Ref<UIPopup> popup_;
  engine::Ref<UIScreen> activeScreen_;
  std::vector<UIScreenType> historyStack_;
  engine::Ref<MenuFade> fade_;
};

}  // namespace kestrel
