/*
 * Advertises other games on one button, driven by a timed routine. awake() wires the press and
 * fills an empty games list, then start() runs init(), which starts the routine for the chosen
 * mode. Both routines put a game on the button through showGame(), which also stores its link in
 * strLink, and onGame() opens whatever strLink holds at the press. The codecs at the end read the
 * mode and the list entries from Values.
 */
#include "menus/in_game_promotion.h"

#include <array>

#include "engine/core/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "menus/menu_services.h"

namespace kestrel {

void InGamePromotion::reflect(engine::TypeBuilder& t) {
  t.field("mode", &InGamePromotion::mode)
      .field("games", &InGamePromotion::games)
      .field("btn_Game", &InGamePromotion::btnGame)
      .field("defaultIcon", &InGamePromotion::defaultIcon)
      .operation("Init", &InGamePromotion::init)
      .operation("OnGame", &InGamePromotion::onGame);
}

void InGamePromotion::awake() {
  if (btnGame) btnGame->onClick.addListener([this] { onGame(); });
  if (games.empty()) {
    // The braces below fill GameAttributes by position (icon, link, title), so its field order
    // matters here.
    for (const engine::PromotedGame& g :
         runtime().system<MenuServices>().os().buildSettings().promotedGames)
      games.push_back({defaultIcon, g.storePage, g.title});
  }
}

void InGamePromotion::init() {
  // Init can be called again while a routine runs; without the stop, two routines would change the
  // same button.
  stopAllRoutines();
  if (mode == PromotionType::Static)
    startRoutine("staticRoutine", staticRoutine());
  else
    startRoutine("cyclingRoutine", cyclingRoutine());
}

void InGamePromotion::showGame(int index) {
  // The index is not checked, so callers must pass 0 to games.size() - 1.
  const GameAttributes& game = games[static_cast<size_t>(index)];
  shown_ = index;
  strLink = game.strLink;
  if (!btnGame) return;
  if (auto* image = btnGame->getComponent<engine::Image>()) {
    image->sprite = game.sprIcon;
    image->setEnabled(true);
  }
  if (auto* label = btnGame->gameObject().getComponentInChildren<engine::Text>(true))
    label->text = game.title;
}

engine::TimedRoutine InGamePromotion::staticRoutine() {
  co_await engine::waitSeconds(kFirstDelay);
  // Nothing to promote: the button stays as the scene made it.
  if (games.empty()) co_return;
  showGame(random().range(0, static_cast<int>(games.size())));
  co_await engine::waitSeconds(kStaticReveal);
  // Reached 6 s after the routine starts: 1 s before the game shows, then 5 s more.
  if (auto* group = getComponent<engine::CanvasGroup>()) {
    group->alpha = 1;
    group->interactable = true;
    group->blocksRaycasts = true;
  }
}

engine::TimedRoutine InGamePromotion::cyclingRoutine() {
  while (!games.empty()) {
    // Waited before each pass, not just the first, so the last game stays 1 s longer: two games
    // show at 1 s and 4 s, then the first again at 8 s.
    co_await engine::waitSeconds(kFirstDelay);
    for (int i = 0; i < static_cast<int>(games.size()); ++i) {
      showGame(i);
      co_await engine::waitSeconds(kCycleShowTime);
    }
  }
}

void InGamePromotion::onGame() {
  // Before the first game shows there is nothing to open.
  if (strLink.empty()) return;
  runtime().system<MenuServices>().openPage(strLink);
}

}  // namespace kestrel

namespace engine {

bool FieldCodec<kestrel::PromotionType>::read(kestrel::PromotionType& out, const Value& v,
                                              const FieldContext&, std::string& error) {
  // In the order of the enum's values, Static 0 then Dynamic 1; keep the two in step.
  static constexpr std::array<const char*, 2> names = {"Static", "Dynamic"};
  return readEnumName(out, v, names, error);
}

bool FieldCodec<kestrel::GameAttributes>::read(kestrel::GameAttributes& out, const Value& v,
                                               const FieldContext& ctx, std::string& error) {
  if (!v.isMap()) return error = "expected {\"spr_Icon\": ..., \"str_Link\": ...}", false;
  // Filled apart and moved out at the end, so a failed read leaves out unchanged. Keys not given
  // stay empty strings.
  kestrel::GameAttributes game;
  for (const auto& [key, value] : v.asMap()) {
    std::string* target = key == "spr_Icon"   ? &game.sprIcon
                          : key == "str_Link" ? &game.strLink
                          : key == "title"    ? &game.title
                                              : nullptr;
    if (!target) return error = "unknown key '" + key + "'", false;
    if (!FieldCodec<std::string>::read(*target, value, ctx, error))
      return error = key + ": " + error, false;
  }
  out = std::move(game);
  return true;
}

}  // namespace engine
