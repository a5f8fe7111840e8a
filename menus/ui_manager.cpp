/*
 * Moves the menu between its screens and passes popups on to the shared UIPopup. goToScreen()
 * records the screen being left and starts its fade-out, whose callback calls showScreen() for the
 * next one; goBack() does the same with the last history entry. Lookups by type go through
 * screenRefs_, which registerChildren() fills during awake(), so navigation works only after that.
 * Popups touch neither the history nor the active screen.
 */
#include "menus/ui_manager.h"

#include <array>

#include "engine/core/data_path.h"
#include "engine/input/input_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "menus/menu_fade.h"
#include "menus/menu_services.h"
#include "menus/ui_screen.h"
#include "profile/game_configuration.h"

namespace kestrel {

void UIManager::reflect(engine::TypeBuilder& t) {
  t.field("btn_Cash", &UIManager::btnCash)
      .field("btn_Gold", &UIManager::btnGold)
      .field("txt_CashValue", &UIManager::txtCashValue)
      .field("txt_GoldValue", &UIManager::txtGoldValue)
      .field("weaponShowCase", &UIManager::weaponShowCase)
      .field("Cashpopup", &UIManager::cashPopup)
      .field("cashstore", &UIManager::cashStore)
      .field("screenName", &UIManager::screenName)
      .operation("GoToScreen", &UIManager::goToScreen)
      .operation("GoBack", &UIManager::goBack)
      .operation("ShowScreen", &UIManager::showScreen)
      .operation("HideScreen", &UIManager::hideScreen)
      .operation("DismissPopup", &UIManager::dismissPopup)
      .operation("UpdateValues", &UIManager::updateValues)
      .operation("SetWeaponSelection", &UIManager::setWeaponSelection)
      .operation("GoToStore", &UIManager::goToStore)
      .operation("OnCash", &UIManager::onCash)
      .operation("OnGold", &UIManager::onGold)
      .operation("OpenMoreGames", &UIManager::openMoreGames)
      .operation("MoreGamesGame", &UIManager::moreGamesGame);
}

void UIManager::awake() {
  // The manager lives with its scene; the next menu scene has its own.
  runtime().publish(*this);
  // First run only: a profile that already has cash keeps it.
  if (GameConfiguration::getIntegerGameKeyValue("firsttime") == 0) {
    // The marker is written whether or not cash is granted, so the check is made once per profile
    // and a balance later spent down to 0 is not topped up.
    GameConfiguration::setIntegerGameKeyValue("firsttime", 1);
    if (!GameConfiguration::hasKey(GameConfiguration::gameCashKey))
      GameConfiguration::setIntegerGameKeyValue(GameConfiguration::gameCashKey, kFirstRunCash);
  }
  if (btnCash) btnCash->onClick.addListener([this] { onCash(); });
  if (btnGold) btnGold->onClick.addListener([this] { onGold(); });
  registerChildren();
}

void UIManager::registerChildren() {
  historyStack_.clear();
  screenRefs_.clear();
  // Gives each type an entry, null until a child claims it. The cast relies on the UIScreenType
  // values running from 0 to kScreenTypeCount - 1.
  for (int i = 0; i < kScreenTypeCount; ++i) screenRefs_[static_cast<UIScreenType>(i)] = nullptr;
  // With fewer than two children the setup ends here: no screen or popup is registered, and the
  // overlay and header labels are not touched.
  if (transform().children().size() < 2) return;
  // If two screens carry the same screenId, the later child replaces the earlier, whereas the
  // first popup found is the one kept. A child with both components counts as a screen.
  for (engine::Transform* child : transform().children()) {
    engine::GameObject& object = child->gameObject();
    if (auto* s = object.getComponent<UIScreen>())
      screenRefs_[s->screenId] = s;
    else if (auto* p = object.getComponent<UIPopup>(); p && !popup_)
      popup_ = p;
  }
  // The map is ordered by type, so when several screens start visible the one with the lowest type
  // value becomes active; the others are not hidden here.
  for (const auto& [type, s] : screenRefs_) {
    if (s && s->visibility) {
      activeScreen_ = s;
      break;
    }
  }
  // The overlay may not be awake yet: its object activates after this one.
  fade_ = runtime().findObjectOfType<MenuFade>(true);
  updateValues();
}

UIScreen* UIManager::screen(UIScreenType type) const {
  auto it = screenRefs_.find(type);
  return it == screenRefs_.end() ? nullptr : it->second.get();
}

// MainMenu is also the answer when no screen is active; hasActiveScreen() tells the two cases
// apart.
UIScreenType UIManager::getActiveScreen() const {
  return activeScreen_ ? activeScreen_->screenId : UIScreenType::MainMenu;
}

void UIManager::goToScreen(UIScreenType type) {
  // An unregistered target keeps the player on the screen they are on.
  if (!screen(type)) {
    engine::logWarning("{} screen is missing from the UI Root", screenEnumName(type));
    return;
  }
  UIScreen* active = activeScreen_.get();
  // With no active screen there is nothing to fade out or to return to, so the target shows at
  // once and no history is written.
  if (!active) {
    showScreen(type);
    return;
  }
  // Stores the screen being left, not the target. Going from MainMenu to Settings and then to
  // Store leaves MainMenu, Settings, and goBack() takes them from the end. Asking again for the
  // active screen adds nothing to an existing history.
  if (historyStack_.empty() || active->screenId != type) historyStack_.push_back(active->screenId);
  // activeScreen_ keeps naming the old screen until the callback runs showScreen(), while the
  // header name below changes immediately.
  active->hide([this, type] { showScreen(type); });
  if (screenName) screenName->text = getName(type);
}

void UIManager::goBack() {
  playButtonSound(runtime());
  if (historyStack_.empty()) return;
  const UIScreenType previous = historyStack_.back();
  if (!screen(previous)) {
    engine::logWarning("{} screen is missing from the UI Root", screenEnumName(previous));
    // Dropping the entry lets the next goBack() reach the one before it instead of stopping here
    // again.
    historyStack_.pop_back();
    return;
  }
  UIScreen* active = activeScreen_.get();
  if (!active) {
    // Nothing to fade out (after HideScreen): the previous screen comes at once.
    historyStack_.pop_back();
    showScreen(previous);
    return;
  }
  // The entry is taken off only when the fade-out calls back, so the history still holds it until
  // then. It is read afresh and checked for empty there, because the history may have changed
  // during the fade.
  active->hide([this] {
    if (historyStack_.empty()) return;
    const UIScreenType top = historyStack_.back();
    historyStack_.pop_back();
    showScreen(top);
  });
}

// Neither hides the previous screen nor writes history; callers that switch screens must hide the
// old one first.
void UIManager::showScreen(UIScreenType type) {
  UIScreen* s = screen(type);
  if (!s) {
    engine::logWarning("{} screen is missing from the UI Root", screenEnumName(type));
    return;
  }
  s->show();
  activeScreen_ = s;
  if (screenName) screenName->text = getName(type);
}

void UIManager::hideScreen(UIScreenType type) {
  UIScreen* s = screen(type);
  if (!s) return;
  s->hide();
  // From here no screen is active, so the next goToScreen() or goBack() shows its target without a
  // fade-out.
  activeScreen_ = nullptr;
}

void UIManager::showPopup(PopupInEffects effect, UIPopupType type, const std::string& title,
                          const std::string& description, const PopupButtons& buttons) {
  if (fade_) fade_->setAlpha(1, kDimTime);
  if (popup_) popup_->show(effect, type, title, description, buttons);
}

// Dims in the same way, but the popup grows at its rest position instead of sliding in from a
// side.
void UIManager::showPopup(UIPopupType type, const std::string& title,
                          const std::string& description, const PopupButtons& buttons) {
  if (fade_) fade_->setAlpha(1, kDimTime);
  if (popup_) popup_->show(type, title, description, buttons);
}

void UIManager::dismissPopup() {
  if (fade_) fade_->setAlpha(0, kDimTime);
  if (popup_) popup_->dismiss();
}

void UIManager::updateValues() {
  if (txtCashValue)
    txtCashValue->text =
        std::to_string(GameConfiguration::getIntegerGameKeyValue(GameConfiguration::gameCashKey));
  if (txtGoldValue)
    txtGoldValue->text =
        std::to_string(GameConfiguration::getIntegerGameKeyValue(GameConfiguration::gameGoldKey));
}

void UIManager::setWeaponSelection(bool val) {
  if (weaponShowCase) weaponShowCase->setActive(val);
}

void UIManager::openMoreGames() {
  goToScreen(UIScreenType::SelectMap);
  playButtonSound(runtime());
}

void UIManager::moreGamesGame(int choice) {
  const engine::BuildSettings& build = runtime().system<MenuServices>().os().buildSettings();
  const auto& games = build.promotedGames;
  // Choices 1 to 4 stand for promoted games, and any other number leads to the level selection.
  if (choice < 1 || choice > 4) {
    goToScreen(UIScreenType::LevelSelection);
    playButtonSound(runtime());
    return;
  }
  // Choices count from 1 and the list from 0: choice 3 reads entry 2, so with only two promoted
  // games it is logged and no popup opens.
  const size_t index = static_cast<size_t>(choice - 1);
  if (index >= games.size()) {
    engine::logWarning("menu: no promoted game {} in the build settings", choice);
    return;
  }
  const engine::PromotedGame game = games[index];
  // The Yes action holds the runtime and its own copy of the page, so it needs neither this
  // manager nor the build settings' list when pressed.
  engine::Runtime& rt = runtime();
  // Shown without the dimming: "No" closes the popup alone.
  if (!popup_) return;
  popup_->show(PopupInEffects::Top, UIPopupType::TwoButtonPopup, "Great!!",
               "Would you like to download '" + game.title + "' from our playstore?",
               {{"Yes", [&rt, page = game.storePage] { rt.system<MenuServices>().openPage(page); }},
                {"No", [this] {
                   if (popup_) popup_->dismiss();
                 }}});
}

void UIManager::update() {
#ifndef NDEBUG
  // Developer keys, in debug builds only: a release player cannot mint money.
  const engine::InputState& keys = runtime().system<engine::InputSystem>().state();
  if (keys.keyDown(engine::Key::C)) {
    GameConfiguration::setVariableIntegerGameKeyValue(GameConfiguration::gameCashKey,
                                                      kDeveloperCash);
    GameConfiguration::setVariableIntegerGameKeyValue(GameConfiguration::gameGoldKey,
                                                      kDeveloperCash);
    updateValues();
  }
  if (keys.keyDown(engine::Key::D)) updateValues();
#endif
}

}  // namespace kestrel
