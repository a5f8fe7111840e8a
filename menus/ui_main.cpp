/*
 * Connects the main menu's buttons to their handlers, which either change screen through UIManager
 * or ask first through confirm(). The confirmation actions close the popup themselves by calling
 * onNo(), apart from the exit prompt's Yes, which quits. Rating, panel and game type choices are
 * kept under GameConfiguration keys rather than in this component. A missing UIManager is
 * tolerated: the screen change or prompt is then skipped.
 */
#include "menus/ui_main.h"

#include <functional>
#include <utility>
#include <vector>

#include "ads/ads_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/widgets.h"
#include "menus/first_run_claim.h"
#include "menus/menu_services.h"
#include "menus/ui_manager.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {

using GC = GameConfiguration;

namespace {

// Two rects share a column when their anchors and horizontal position match exactly. The y
// position is left out because it is what tells the entries of one column apart. The floats are
// compared without tolerance, so a button shifted sideways by a fraction counts as outside the
// column.
bool sameColumn(const engine::RectTransform& a, const engine::RectTransform& b) {
  return a.anchorMin.x == b.anchorMin.x && a.anchorMin.y == b.anchorMin.y &&
         a.anchorMax.x == b.anchorMax.x && a.anchorMax.y == b.anchorMax.y &&
         a.anchoredPosition.x == b.anchoredPosition.x;
}

// Hides a button of a column stacked from the bottom; the ones above it come
// down a place, so the column shows no hole.
void leaveOutOfColumn(engine::GameObject& button) {
  button.setActive(false);
  const auto* gone = button.getComponent<engine::RectTransform>();
  const engine::Transform* parent = button.transform().parent();
  // The button is already hidden here; without a rect or a parent there is only no gap to close.
  if (!gone || !parent) return;
  std::vector<engine::RectTransform*> above;
  // Ends as the smallest rise above the hidden button, which is the distance to its nearest
  // neighbour. With the hidden button at y 100 and others at 180 and 260, the rises are 80 and
  // 160, so step is 80 and the two move to 100 and 180.
  float step = 0;
  for (engine::Transform* t : parent->children()) {
    auto* r = t->gameObject().getComponent<engine::RectTransform>();
    if (!r || r == gone || !sameColumn(*r, *gone)) continue;
    const float rise = r->anchoredPosition.y - gone->anchoredPosition.y;
    if (rise <= 0) continue;
    above.push_back(r);
    if (step == 0 || rise < step) step = rise;
  }
  // Moving waits until the whole column has been measured, because a later child may still lower
  // step.
  for (engine::RectTransform* r : above) r->anchoredPosition.y -= step;
}

}  // namespace

void UIMain::reflect(engine::TypeBuilder& t) {
  t.field("btn_PrivacyPolicy", &UIMain::btnPrivacyPolicy)
      .field("btn_MoreGames", &UIMain::btnMoreGames)
      .field("btn_RateUs", &UIMain::btnRateUs)
      .field("btn_Setting", &UIMain::btnSetting)
      .field("btn_DailyBonus", &UIMain::btnDailyBonus)
      .field("btn_FreeCash", &UIMain::btnFreeCash)
      .field("btn_Exit", &UIMain::btnExit)
      .field("btn_Play", &UIMain::btnPlay)
      .field("Main_Panel", &UIMain::mainPanel)
      .field("link_PrivacyPolicy", &UIMain::linkPrivacyPolicy)
      .field("link_MoreGames", &UIMain::linkMoreGames)
      .field("displayPopupAfter", &UIMain::displayPopupAfter)
      .operation("OnPrivacyPolicy", &UIMain::onPrivacyPolicy)
      .operation("OnMoreGame", &UIMain::onMoreGame)
      .operation("OnRateUs", &UIMain::onRateUs)
      .operation("OnSetting", &UIMain::onSetting)
      .operation("OnDailyBonus", &UIMain::onDailyBonus)
      .operation("OnFreeCash", &UIMain::onFreeCash)
      .operation("OnExit", &UIMain::onExit)
      .operation("OnPlay", &UIMain::onPlay)
      .operation("OnNo", &UIMain::onNo)
      .operation("FreeCashCallBack", &UIMain::freeCashCallback)
      .operation("OnLoadSaveGame", &UIMain::onLoadSaveGame)
      .operation("OnNewGame", &UIMain::onNewGame)
      .operation("OnNewGameDeleteSaveData", &UIMain::onNewGameDeleteSaveData)
      .operation("Defaultpopup", &UIMain::defaultPopup)
      .operation("CheckRateUS", &UIMain::checkRateUs)
      .operation("SetGameAsRated", &UIMain::setGameAsRated)
      .operation("mainPanelClick", &UIMain::mainPanelClick);
}

void UIMain::awake() {
  const std::pair<engine::Ref<engine::Button>*, void (UIMain::*)()> bindings[] = {
      {&btnPrivacyPolicy, &UIMain::onPrivacyPolicy},
      {&btnMoreGames, &UIMain::onMoreGame},
      {&btnRateUs, &UIMain::onRateUs},
      {&btnSetting, &UIMain::onSetting},
      {&btnDailyBonus, &UIMain::onDailyBonus},
      {&btnFreeCash, &UIMain::onFreeCash},
      {&btnExit, &UIMain::onExit},
      {&btnPlay, &UIMain::onPlay}};
  // Unassigned buttons are skipped. The listener copies the member pointer into h, so it does not
  // depend on the local table, which is gone when awake() returns.
  for (const auto& [button, handler] : bindings)
    if (*button) (*button)->onClick.addListener([this, h = handler] { (this->*h)(); });
  // Free cash comes from videos: a build without ads has none to offer.
  if (btnFreeCash && !AdsManager::builtIn()) leaveOutOfColumn(btnFreeCash->gameObject());
  // The string must match the operation name given in reflect(), as the call is made by name.
  callLater("Defaultpopup", kRatePromptDelay);
}

void UIMain::start() {
  // Only a stored 0 is changed, so any other value already in the profile is kept.
  if (GC::getIntegerGameKeyValue("FirstTimeDailyBonus") == 0)
    GC::setIntegerGameKeyValue("FirstTimeDailyBonus", 1);
}

void UIMain::showInterstitial() {
  if (AdsManager* ads = AdsManager::current(runtime())) ads->showInterstitial();
}

// The order of the pairs matters: the popup binds the first to Button1 and the second to Button2.
// Pressing a button does not close the popup, so each action has to do so. Without a manager
// nothing is shown and neither action runs.
void UIMain::confirm(PopupInEffects side, const std::string& title, const std::string& description,
                     std::function<void()> yes, std::function<void()> no) {
  UIManager* manager = UIManager::instance(runtime());
  if (!manager) return;
  manager->showPopup(side, UIPopupType::TwoButtonPopup, title, description,
                     {{"Yes", std::move(yes)}, {"No", std::move(no)}});
}

void UIMain::onNo() {
  playButtonSound(runtime());
  if (UIManager* manager = UIManager::instance(runtime())) manager->dismissPopup();
}

void UIMain::onPrivacyPolicy() {
  playButtonSound(runtime());
  confirm(
      PopupInEffects::Top, "Confirmation", "Do you want to review our privacy policy?",
      [this] {
        MenuServices& services = runtime().system<MenuServices>();
        services.openPage(linkPrivacyPolicy.empty() ? services.os().buildSettings().privacyPolicyUrl
                                                    : linkPrivacyPolicy);
        // onNo() serves the Yes path too: it plays the click and dismisses the popup.
        onNo();
      },
      [this] { onNo(); });
}

void UIMain::onMoreGame() {
  playButtonSound(runtime());
  confirm(
      PopupInEffects::Bottom, "Confirmation", "Do you want to play more games from our store?",
      [this] {
        MenuServices& services = runtime().system<MenuServices>();
        services.openPage(linkMoreGames.empty() ? services.os().buildSettings().moreGamesUrl
                                                : linkMoreGames);
        onNo();
      },
      [this] {
        // The popup is dismissed before the ad is asked for.
        onNo();
        showInterstitial();
      });
}

void UIMain::onRateUs() {
  playButtonSound(runtime());
  const std::string product = runtime().system<MenuServices>().os().productName();
  confirm(
      PopupInEffects::Right, "Rate Us", "Please take a moment to rate " + product + " game?",
      [this] {
        MenuServices& services = runtime().system<MenuServices>();
        services.openPage(services.os().buildSettings().ownStorePage());
        onNo();
      },
      [this] { onNo(); });
}

// hasActiveScreen() is asked separately because getActiveScreen() also answers MainMenu when no
// screen is active. Testing the type alone would let the prompt open in that state.
void UIMain::onExit() {
  UIManager* manager = UIManager::instance(runtime());
  // The exit prompt never opens over another screen.
  if (!manager || !manager->hasActiveScreen() ||
      manager->getActiveScreen() != UIScreenType::MainMenu)
    return;
  playButtonSound(runtime());
  showInterstitial();
  confirm(
      PopupInEffects::Left, "Confirmation", "Do you want to exit from game?",
      [this] { runtime().system<MenuServices>().quit(); }, [this] { onNo(); });
}

void UIMain::onSetting() {
  playButtonSound(runtime());
  if (UIManager* manager = UIManager::instance(runtime()))
    manager->goToScreen(UIScreenType::Settings);
  showInterstitial();
}

void UIMain::onPlay() {
  UIManager* manager = UIManager::instance(runtime());
  if (!manager) return;
  manager->goToScreen(UIScreenType::WeaponSelection);
  // goToScreen() hands the new screen to the old one's fade-out, but the showcase is switched on
  // straight away, without waiting for that callback.
  manager->setWeaponSelection(true);
}

void UIMain::onDailyBonus() { playButtonSound(runtime()); }
void UIMain::onFreeCash() { playButtonSound(runtime()); }

void UIMain::freeCashCallback() {
  GC::setVariableIntegerGameKeyValue(GC::gameCashKey, kFreeCash);
  // The header shows a copy of the stored cash, so it has to be refreshed after the value is
  // written.
  if (UIManager* manager = UIManager::instance(runtime())) manager->updateValues();
}

// These three only record how the next game begins; none of them changes screen or starts loading.
void UIMain::onLoadSaveGame() { GC::setStringGameKeyValue(GC::gameTypeKey, "LoadGame"); }
void UIMain::onNewGame() { GC::setStringGameKeyValue(GC::gameTypeKey, "NewGame"); }
void UIMain::onNewGameDeleteSaveData() {
  // Unlike onNewGame(), this also removes the saved heliMission entry before recording the choice.
  Profile::store().deleteKey(GC::heliMission);
  GC::setStringGameKeyValue(GC::gameTypeKey, "NewGame");
}

void UIMain::defaultPopup() {
  // No prompt on the very first run.
  if (countFirstRun(*this)) return;
  // A stored 0 means not rated yet. Once setGameAsRated() has written 1, neither this prompt nor
  // checkRateUs() opens again.
  if (GC::getIntegerGameKeyValue(isRated) == 0) onRateUs();
}

// Opens the prompt on one call out of displayPopupAfter + 1. With the default 3, the first three
// calls only raise the count, the fourth makes it 4, resets it to 0 and asks, and the next prompt
// comes on the eighth. The count is not written to the profile, so a new component starts again
// from its default.
void UIMain::checkRateUs() {
  if (GC::getIntegerGameKeyValue(isRated) != 0) return;
  if (++rateUScount > displayPopupAfter) {
    rateUScount = 0;
    onRateUs();
  }
}

void UIMain::setGameAsRated() { GC::setIntegerGameKeyValue(isRated, 1); }

void UIMain::mainPanelClick() {
  // The stored key decides which way to switch, not the panel's own active state. The key flips
  // even when no panel is assigned, and a value other than 0 or 1 leaves everything as it is.
  const int32_t open = GC::getIntegerGameKeyValue("panel_open");
  if (open == 1) {
    if (mainPanel) mainPanel->setActive(false);
    GC::setIntegerGameKeyValue("panel_open", 0);
  } else if (open == 0) {
    if (mainPanel) mainPanel->setActive(true);
    GC::setIntegerGameKeyValue("panel_open", 1);
  }
}

}  // namespace kestrel
