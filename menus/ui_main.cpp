#include "menus/ui_main.h"

#include <functional>
#include <utility>

#include "ads/ads_manager.h"
#include "engine/ui/widgets.h"
#include "menus/first_run_claim.h"
#include "menus/menu_services.h"
#include "menus/ui_manager.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {

using GC = GameConfiguration;

void UIMain::reflect(engine::TypeBuilder& t) {
  t.field("btn_PrivacyPolicy", &UIMain::btn_PrivacyPolicy)
      .field("btn_MoreGames", &UIMain::btn_MoreGames)
      .field("btn_RateUs", &UIMain::btn_RateUs)
      .field("btn_Setting", &UIMain::btn_Setting)
      .field("btn_DailyBonus", &UIMain::btn_DailyBonus)
      .field("btn_FreeCash", &UIMain::btn_FreeCash)
      .field("btn_Exit", &UIMain::btn_Exit)
      .field("btn_Play", &UIMain::btn_Play)
      .field("Main_Panel", &UIMain::Main_Panel)
      .field("link_PrivacyPolicy", &UIMain::link_PrivacyPolicy)
      .field("link_MoreGames", &UIMain::link_MoreGames)
      .field("displayPopupAfter", &UIMain::displayPopupAfter)
      .operation("OnPrivacyPolicy", &UIMain::OnPrivacyPolicy)
      .operation("OnMoreGame", &UIMain::OnMoreGame)
      .operation("OnRateUs", &UIMain::OnRateUs)
      .operation("OnSetting", &UIMain::OnSetting)
      .operation("OnDailyBonus", &UIMain::OnDailyBonus)
      .operation("OnFreeCash", &UIMain::OnFreeCash)
      .operation("OnExit", &UIMain::OnExit)
      .operation("OnPlay", &UIMain::OnPlay)
      .operation("OnNo", &UIMain::OnNo)
      .operation("FreeCashCallBack", &UIMain::FreeCashCallBack)
      .operation("OnLoadSaveGame", &UIMain::OnLoadSaveGame)
      .operation("OnNewGame", &UIMain::OnNewGame)
      .operation("OnNewGameDeleteSaveData", &UIMain::OnNewGameDeleteSaveData)
      .operation("Defaultpopup", &UIMain::Defaultpopup)
      .operation("CheckRateUS", &UIMain::CheckRateUS)
      .operation("SetGameAsRated", &UIMain::SetGameAsRated)
      .operation("mainPanelClick", &UIMain::mainPanelClick);
}

void UIMain::awake() {
  const std::pair<engine::Ref<engine::Button>*, void (UIMain::*)()> bindings[] = {
      {&btn_PrivacyPolicy, &UIMain::OnPrivacyPolicy},
      {&btn_MoreGames, &UIMain::OnMoreGame},
      {&btn_RateUs, &UIMain::OnRateUs},
      {&btn_Setting, &UIMain::OnSetting},
      {&btn_DailyBonus, &UIMain::OnDailyBonus},
      {&btn_FreeCash, &UIMain::OnFreeCash},
      {&btn_Exit, &UIMain::OnExit},
      {&btn_Play, &UIMain::OnPlay}};
  for (const auto& [button, handler] : bindings)
    if (*button) (*button)->onClick.addListener([this, h = handler] { (this->*h)(); });
  callLater("Defaultpopup", kRatePromptDelay);
}

void UIMain::start() {
  if (GC::getIntegerGameKeyValue("FirstTimeDailyBonus") == 0)
    GC::setIntegerGameKeyValue("FirstTimeDailyBonus", 1);
}

void UIMain::showInterstitial() {
  if (AdsManager* ads = AdsManager::current(runtime())) ads->showInterstitial();
}

void UIMain::confirm(PopupInEffects side, const std::string& title, const std::string& description,
                     std::function<void()> yes, std::function<void()> no) {
  UIManager* manager = UIManager::instance(runtime());
  if (!manager) return;
  manager->ShowPopup(side, UIPopupType::TwoButtonPopup, title, description,
                     {{"Yes", std::move(yes)}, {"No", std::move(no)}});
}

void UIMain::OnNo() {
  playButtonSound(runtime());
  if (UIManager* manager = UIManager::instance(runtime())) manager->DismissPopup();
}

void UIMain::OnPrivacyPolicy() {
  playButtonSound(runtime());
  confirm(
      PopupInEffects::Top, "Confirmation", "Do you want to review our privacy policy?",
      [this] {
        MenuServices& services = runtime().system<MenuServices>();
        services.openPage(link_PrivacyPolicy.empty()
                              ? services.os().buildSettings().privacyPolicyUrl
                              : link_PrivacyPolicy);
        OnNo();
      },
      [this] { OnNo(); });
}

void UIMain::OnMoreGame() {
  playButtonSound(runtime());
  confirm(
      PopupInEffects::Bottom, "Confirmation", "Do you want to play more games from our store?",
      [this] {
        MenuServices& services = runtime().system<MenuServices>();
        services.openPage(link_MoreGames.empty() ? services.os().buildSettings().moreGamesUrl
                                                 : link_MoreGames);
        OnNo();
      },
      [this] {
        OnNo();
        showInterstitial();
      });
}

void UIMain::OnRateUs() {
  playButtonSound(runtime());
  const std::string product = runtime().system<MenuServices>().os().productName();
  confirm(
      PopupInEffects::Right, "Rate Us", "Please take a moment to rate " + product + " game?",
      [this] {
        MenuServices& services = runtime().system<MenuServices>();
        services.openPage(services.os().buildSettings().ownStorePage());
        OnNo();
      },
      [this] { OnNo(); });
}

void UIMain::OnExit() {
  UIManager* manager = UIManager::instance(runtime());
  // The exit prompt never opens over another screen.
  if (!manager || !manager->hasActiveScreen() ||
      manager->GetActiveScreen() != UIScreenType::MainMenu)
    return;
  playButtonSound(runtime());
  showInterstitial();
  confirm(
      PopupInEffects::Left, "Confirmation", "Do you want to exit from game?",
      [this] { runtime().system<MenuServices>().quit(); }, [this] { OnNo(); });
}

void UIMain::OnSetting() {
  playButtonSound(runtime());
  if (UIManager* manager = UIManager::instance(runtime()))
    manager->GoToScreen(UIScreenType::Settings);
  showInterstitial();
}

void UIMain::OnPlay() {
  UIManager* manager = UIManager::instance(runtime());
  if (!manager) return;
  manager->GoToScreen(UIScreenType::WeaponSelection);
  manager->SetWeaponSelection(true);
}

void UIMain::OnDailyBonus() { playButtonSound(runtime()); }
void UIMain::OnFreeCash() { playButtonSound(runtime()); }

void UIMain::FreeCashCallBack() {
  GC::setVariableIntegerGameKeyValue(GC::gameCashKey, kFreeCash);
  if (UIManager* manager = UIManager::instance(runtime())) manager->UpdateValues();
}

void UIMain::OnLoadSaveGame() { GC::setStringGameKeyValue(GC::gameTypeKey, "LoadGame"); }
void UIMain::OnNewGame() { GC::setStringGameKeyValue(GC::gameTypeKey, "NewGame"); }
void UIMain::OnNewGameDeleteSaveData() {
  Profile::store().deleteKey(GC::heliMission);
  GC::setStringGameKeyValue(GC::gameTypeKey, "NewGame");
}

void UIMain::Defaultpopup() {
  // No prompt on the very first run.
  if (countFirstRun(*this)) return;
  if (GC::getIntegerGameKeyValue(isRated) == 0) OnRateUs();
}

void UIMain::CheckRateUS() {
  if (GC::getIntegerGameKeyValue(isRated) != 0) return;
  if (++rateUScount > displayPopupAfter) {
    rateUScount = 0;
    OnRateUs();
  }
}

void UIMain::SetGameAsRated() { GC::setIntegerGameKeyValue(isRated, 1); }

void UIMain::mainPanelClick() {
  const int32_t open = GC::getIntegerGameKeyValue("panel_open");
  if (open == 1) {
    if (Main_Panel) Main_Panel->setActive(false);
    GC::setIntegerGameKeyValue("panel_open", 0);
  } else if (open == 0) {
    if (Main_Panel) Main_Panel->setActive(true);
    GC::setIntegerGameKeyValue("panel_open", 1);
  }
}

}  // namespace kestrel
