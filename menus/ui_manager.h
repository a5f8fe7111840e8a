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

  engine::Ref<engine::Button> btn_Cash, btn_Gold;
  engine::Ref<engine::Text> txt_CashValue, txt_GoldValue;
  engine::Ref<engine::GameObject> weaponShowCase;
  engine::Ref<engine::GameObject> Cashpopup, cashstore;
  engine::Ref<engine::Text> screenName;

  void GoToScreen(UIScreenType type);
  void GoBack();
  void ShowScreen(UIScreenType type);
  void HideScreen(UIScreenType type);
  void ShowPopup(PopupInEffects effect, UIPopupType type, const std::string& title,
                 const std::string& description, const PopupButtons& buttons);
  void ShowPopup(UIPopupType type, const std::string& title, const std::string& description,
                 const PopupButtons& buttons);
  void DismissPopup();
  void UpdateValues();
  UIScreenType GetActiveScreen() const;
  bool hasActiveScreen() const { return activeScreen_.get() != nullptr; }
  void SetWeaponSelection(bool val);
  static std::string GetName(UIScreenType type) { return screenDisplayName(type); }
  void GoToStore() { GoToScreen(UIScreenType::Store); }
  void OnCash() {}
  void OnGold() {}
  // Cross-promotion: the map selection, and a choice made there.
  void OpenMoreGames();
  void MoreGamesGame(int choice);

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
