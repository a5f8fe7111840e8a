#pragma once
// The main menu screen: its buttons, the confirmations before leaving the game
// or opening an outside page, the road into a mission, and the rating prompt
// when the menu opens.
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "menus/ui_screen_type.h"

namespace engine {
class Button;
}

namespace kestrel {

class UIMain : public engine::Component {
  KESTREL_COMPONENT(UIMain)

 public:
  static constexpr const char* isRated = "isRated";
  static constexpr const char* isPlayedOnce = "isPlayedOnce";
  static constexpr float kRatePromptDelay = 1;  // s after the menu is created
  static constexpr int32_t kFreeCash = 100;

  engine::Ref<engine::Button> btn_PrivacyPolicy, btn_MoreGames, btn_RateUs, btn_Setting,
      btn_DailyBonus, btn_FreeCash, btn_Exit, btn_Play;
  engine::Ref<engine::GameObject> Main_Panel;
  // Empty: the build settings' addresses.
  std::string link_PrivacyPolicy;
  std::string link_MoreGames;
  int32_t displayPopupAfter = 3;
  int32_t rateUScount = 0;

  void OnPrivacyPolicy();
  void OnMoreGame();
  void OnRateUs();
  void OnSetting();
  void OnDailyBonus();
  void OnFreeCash();
  void OnExit();
  void OnPlay();
  void OnNo();
  void FreeCashCallBack();
  void OnLoadSaveGame();
  void OnNewGame();
  void OnNewGameDeleteSaveData();
  void Defaultpopup();
  void CheckRateUS();
  void SetGameAsRated();
  void mainPanelClick();

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void start() override;

 private:
  void confirm(PopupInEffects side, const std::string& title, const std::string& description,
               std::function<void()> yes, std::function<void()> no);
  void showInterstitial();
};

}  // namespace kestrel
