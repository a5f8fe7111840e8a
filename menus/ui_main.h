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

  engine::Ref<engine::Button> btnPrivacyPolicy, btnMoreGames, btnRateUs, btnSetting, btnDailyBonus,
      btnFreeCash, btnExit, btnPlay;
  engine::Ref<engine::GameObject> mainPanel;
  // Empty: the build settings' addresses.
  std::string linkPrivacyPolicy;
  std::string linkMoreGames;
  int32_t displayPopupAfter = 3;
  int32_t rateUScount = 0;

  void onPrivacyPolicy();
  void onMoreGame();
  void onRateUs();
  void onSetting();
  void onDailyBonus();
  void onFreeCash();
  void onExit();
  void onPlay();
  void onNo();
  void freeCashCallback();
  void onLoadSaveGame();
  void onNewGame();
  void onNewGameDeleteSaveData();
  void defaultPopup();
  void checkRateUs();
  void setGameAsRated();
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
