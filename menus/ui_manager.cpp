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
  t.field("btn_Cash", &UIManager::btn_Cash)
      .field("btn_Gold", &UIManager::btn_Gold)
      .field("txt_CashValue", &UIManager::txt_CashValue)
      .field("txt_GoldValue", &UIManager::txt_GoldValue)
      .field("weaponShowCase", &UIManager::weaponShowCase)
      .field("Cashpopup", &UIManager::Cashpopup)
      .field("cashstore", &UIManager::cashstore)
      .field("screenName", &UIManager::screenName)
      .operation("GoToScreen", &UIManager::GoToScreen)
      .operation("GoBack", &UIManager::GoBack)
      .operation("ShowScreen", &UIManager::ShowScreen)
      .operation("HideScreen", &UIManager::HideScreen)
      .operation("DismissPopup", &UIManager::DismissPopup)
      .operation("UpdateValues", &UIManager::UpdateValues)
      .operation("SetWeaponSelection", &UIManager::SetWeaponSelection)
      .operation("GoToStore", &UIManager::GoToStore)
      .operation("OnCash", &UIManager::OnCash)
      .operation("OnGold", &UIManager::OnGold)
      .operation("OpenMoreGames", &UIManager::OpenMoreGames)
      .operation("MoreGamesGame", &UIManager::MoreGamesGame);
}

void UIManager::awake() {
  // The manager lives with its scene; the next menu scene has its own.
  runtime().publish(*this);
  // First run only: a profile that already has cash keeps it.
  if (GameConfiguration::getIntegerGameKeyValue("firsttime") == 0) {
    GameConfiguration::setIntegerGameKeyValue("firsttime", 1);
    if (!GameConfiguration::hasKey(GameConfiguration::gameCashKey))
      GameConfiguration::setIntegerGameKeyValue(GameConfiguration::gameCashKey, kFirstRunCash);
  }
  if (btn_Cash) btn_Cash->onClick.addListener([this] { OnCash(); });
  if (btn_Gold) btn_Gold->onClick.addListener([this] { OnGold(); });
  registerChildren();
}

void UIManager::registerChildren() {
  historyStack_.clear();
  screenRefs_.clear();
  for (int i = 0; i < kScreenTypeCount; ++i) screenRefs_[static_cast<UIScreenType>(i)] = nullptr;
  if (transform().children().size() < 2) return;
  for (engine::Transform* child : transform().children()) {
    engine::GameObject& object = child->gameObject();
    if (auto* s = object.getComponent<UIScreen>())
      screenRefs_[s->screenID] = s;
    else if (auto* p = object.getComponent<UIPopup>(); p && !popup_)
      popup_ = p;
  }
  for (const auto& [type, s] : screenRefs_) {
    if (s && s->visibility) {
      activeScreen_ = s;
      break;
    }
  }
  // The overlay may not be awake yet: its object activates after this one.
  fade_ = runtime().findObjectOfType<MenuFade>(true);
  UpdateValues();
}

UIScreen* UIManager::screen(UIScreenType type) const {
  auto it = screenRefs_.find(type);
  return it == screenRefs_.end() ? nullptr : it->second.get();
}

UIScreenType UIManager::GetActiveScreen() const {
  return activeScreen_ ? activeScreen_->screenID : UIScreenType::MainMenu;
}

void UIManager::GoToScreen(UIScreenType type) {
  // An unregistered target keeps the player on the screen they are on.
  if (!screen(type)) {
    engine::logWarning("{} screen is missing from the UI Root", screenEnumName(type));
    return;
  }
  UIScreen* active = activeScreen_.get();
  if (!active) {
    ShowScreen(type);
    return;
  }
  if (historyStack_.empty() || active->screenID != type) historyStack_.push_back(active->screenID);
  active->Hide([this, type] { ShowScreen(type); });
  if (screenName) screenName->text = GetName(type);
}

void UIManager::GoBack() {
  playButtonSound(runtime());
  if (historyStack_.empty()) return;
  const UIScreenType previous = historyStack_.back();
  if (!screen(previous)) {
    engine::logWarning("{} screen is missing from the UI Root", screenEnumName(previous));
    historyStack_.pop_back();
    return;
  }
  UIScreen* active = activeScreen_.get();
  if (!active) {
    // Nothing to fade out (after HideScreen): the previous screen comes at once.
    historyStack_.pop_back();
    ShowScreen(previous);
    return;
  }
  active->Hide([this] {
    if (historyStack_.empty()) return;
    const UIScreenType top = historyStack_.back();
    historyStack_.pop_back();
    ShowScreen(top);
  });
}

void UIManager::ShowScreen(UIScreenType type) {
  UIScreen* s = screen(type);
  if (!s) {
    engine::logWarning("{} screen is missing from the UI Root", screenEnumName(type));
    return;
  }
  s->Show();
  activeScreen_ = s;
  if (screenName) screenName->text = GetName(type);
}

void UIManager::HideScreen(UIScreenType type) {
  UIScreen* s = screen(type);
  if (!s) return;
  s->Hide();
  activeScreen_ = nullptr;
}

void UIManager::ShowPopup(PopupInEffects effect, UIPopupType type, const std::string& title,
                          const std::string& description, const PopupButtons& buttons) {
  if (fade_) fade_->SetAlpha(1, kDimTime);
  if (popup_) popup_->Show(effect, type, title, description, buttons);
}

void UIManager::ShowPopup(UIPopupType type, const std::string& title,
                          const std::string& description, const PopupButtons& buttons) {
  if (fade_) fade_->SetAlpha(1, kDimTime);
  if (popup_) popup_->Show(type, title, description, buttons);
}

void UIManager::DismissPopup() {
  if (fade_) fade_->SetAlpha(0, kDimTime);
  if (popup_) popup_->Dismiss();
}

void UIManager::UpdateValues() {
  if (txt_CashValue)
    txt_CashValue->text =
        std::to_string(GameConfiguration::getIntegerGameKeyValue(GameConfiguration::gameCashKey));
  if (txt_GoldValue)
    txt_GoldValue->text =
        std::to_string(GameConfiguration::getIntegerGameKeyValue(GameConfiguration::gameGoldKey));
}

void UIManager::SetWeaponSelection(bool val) {
  if (weaponShowCase) weaponShowCase->setActive(val);
}

void UIManager::OpenMoreGames() {
  GoToScreen(UIScreenType::SelectMap);
  playButtonSound(runtime());
}

void UIManager::MoreGamesGame(int choice) {
  const engine::BuildSettings& build = runtime().system<MenuServices>().os().buildSettings();
  const auto& games = build.promotedGames;
  if (choice < 1 || choice > 4) {
    GoToScreen(UIScreenType::LevelSelection);
    playButtonSound(runtime());
    return;
  }
  const size_t index = static_cast<size_t>(choice - 1);
  if (index >= games.size()) {
    engine::logWarning("menu: no promoted game {} in the build settings", choice);
    return;
  }
  const engine::PromotedGame game = games[index];
  engine::Runtime& rt = runtime();
  // Shown without the dimming: "No" closes the popup alone.
  if (!popup_) return;
  popup_->Show(PopupInEffects::Top, UIPopupType::TwoButtonPopup, "Great!!",
               "Would you like to download '" + game.title + "' from our playstore?",
               {{"Yes", [&rt, page = game.storePage] { rt.system<MenuServices>().openPage(page); }},
                {"No", [this] {
                   if (popup_) popup_->Dismiss();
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
    UpdateValues();
  }
  if (keys.keyDown(engine::Key::D)) UpdateValues();
#endif
}

}  // namespace kestrel
