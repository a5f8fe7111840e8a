/*
 * Shows which missions are open and records the chosen one. openLevelsButton() sets each entry's
 * look from the profile's TotalLevelClear value and passes the stored choice to selectBtn(), which
 * clamps it, moves the glow and writes it to the profile and Globals. onNext() leads on to the
 * loading screen. The codec at the end reads one element of the levels list from a map.
 */
#include "menus/ui_level_selection.h"

#include <algorithm>

#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "menus/menu_services.h"
#include "menus/ui_loading.h"
#include "menus/ui_manager.h"
#include "profile/game_configuration.h"
#include "profile/globals.h"

namespace kestrel {

using GC = GameConfiguration;

void UILevelSelection::reflect(engine::TypeBuilder& t) {
  t.field("levels", &UILevelSelection::levels)
      .field("btn_Next", &UILevelSelection::btnNext)
      .field("locked_sprt", &UILevelSelection::lockedSprite)
      .field("unlocked_sprt", &UILevelSelection::unlockedSprite)
      .field("lockedColor", &UILevelSelection::lockedColor)
      .field("unlockedColor", &UILevelSelection::unlockedColor)
      .operation("openlevelsButton", &UILevelSelection::openLevelsButton)
      .operation("selectBtn", &UILevelSelection::selectBtn)
      .operation("OnNext", &UILevelSelection::onNext);
}

void UILevelSelection::awake() {
  if (btnNext) btnNext->onClick.addListener([this] { onNext(); });
}

void UILevelSelection::start() { openLevelsButton(); }

int UILevelSelection::lastSelectable() const {
  const int entries = std::min(kHandledLevels, static_cast<int>(levels.size()));
  const int unlocked = GC::getIntegerGameKeyValue("TotalLevelClear");
  // Turns a count into an index: 4 unlocked among at least 4 entries gives 3. With nothing
  // unlocked or no entries it is still 0, so the clamp in selectBtn() has a valid range.
  return std::max(0, std::min(unlocked, entries) - 1);
}

void UILevelSelection::openLevelsButton() {
  const int unlocked = GC::getIntegerGameKeyValue("TotalLevelClear");
  for (int i = 0; i < kHandledLevels && i < static_cast<int>(levels.size()); ++i) {
    engine::GameObject* entry = levels[static_cast<size_t>(i)].levelGameObject.get();
    if (!entry) continue;
    // The value is a count and i starts at 0, so 3 opens entries 0 to 2.
    const bool open = i < unlocked;
    if (auto* b = entry->getComponent<engine::Button>()) b->interactable = open;
    if (auto* image = entry->getComponent<engine::Image>()) {
      image->sprite = open ? unlockedSprite : lockedSprite;
      image->color = open ? unlockedColor : lockedColor;
    }
  }
  // Passing the stored choice through selectBtn() also writes the clamped value back to the
  // profile.
  selectBtn(GC::getIntegerGameKeyValue(GC::gameSelectedLevel));
}

void UILevelSelection::selectBtn(int val) {
  // After the tenth win the profile holds index 10 (and eleven unlocked); a
  // damaged one may hold anything. The gameplay scene needs a mission that exists.
  val = std::clamp(val, 0, lastSelectable());
  for (int i = 0; i < kHandledLevels && i < static_cast<int>(levels.size()); ++i) {
    if (auto& glow = levels[static_cast<size_t>(i)].levelSelectedGlow) glow->setActive(i == val);
  }
  selected_ = val;
  // The profile keeps the index from 0, while currentLevelNumber counts from 1: entry 3 is level
  // 4.
  GC::setIntegerGameKeyValue(GC::gameSelectedLevel, val);
  // The mission's level-number rules follow the chosen mission.
  Globals::currentLevelNumber = val + 1;
  if (btnNext) btnNext->interactable = true;
}

void UILevelSelection::onNext() {
  playButtonSound(runtime());
  if (UIManager* manager = UIManager::instance(runtime()))
    manager->goToScreen(UIScreenType::Loading);
  // Loading is started even when there is no UIManager to switch the screen.
  if (auto* loading = runtime().findObjectOfType<UILoading>(true)) loading->init();
}

}  // namespace kestrel

namespace engine {

bool FieldCodec<kestrel::LevelItem>::read(kestrel::LevelItem& out, const Value& v,
                                          const FieldContext& ctx, std::string& error) {
  if (!v.isMap()) return error = "expected a level entry {\"levelgameobject\": ...}", false;
  // Filled apart from out, so a failed read leaves out untouched; keys absent from the map keep
  // the defaults of LevelItem.
  kestrel::LevelItem item;
  for (const auto& [key, value] : v.asMap()) {
    bool ok = true;
    if (key == "lvl_name")
      ok = FieldCodec<std::string>::read(item.lvlName, value, ctx, error);
    else if (key == "levelgameobject")
      ok = FieldCodec<Ref<GameObject>>::read(item.levelGameObject, value, ctx, error);
    else if (key == "levelselectedGlow")
      ok = FieldCodec<Ref<GameObject>>::read(item.levelSelectedGlow, value, ctx, error);
    else if (key == "lvl_Index")
      ok = FieldCodec<int32_t>::read(item.lvlIndex, value, ctx, error);
    else if (key == "level_no")
      ok = FieldCodec<std::string>::read(item.levelNo, value, ctx, error);
    else
      return error = "unknown key '" + key + "'", false;
    // Puts the key before the nested message, so the error tells which field failed.
    if (!ok) return error = key + ": " + error, false;
  }
  out = std::move(item);
  return true;
}

}  // namespace engine
