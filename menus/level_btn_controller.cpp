/*
 * Compares a map button's level with the cleared count each time it is enabled, to hide it, select
 * it or leave it alone.
 */
#include "menus/level_btn_controller.h"

#include "profile/game_configuration.h"
#include "profile/globals.h"

namespace kestrel {

void LevelBtnController::reflect(engine::TypeBuilder& t) {
  t.field("levelNumber", &LevelBtnController::levelNumber)
      .field("selectedCircle", &LevelBtnController::selectedCircle);
}

void LevelBtnController::onEnable() {
  const int32_t cleared = GameConfiguration::getIntegerGameKeyValue("LevelsCleared");
  // With 3 levels cleared, 5 and up are hidden, 4 is selected, and 1 to 3 stay as they are.
  if (levelNumber > cleared + 1) {
    gameObject().setActive(false);
    return;
  }
  if (levelNumber == cleared + 1) {
    if (selectedCircle) selectedCircle->setActive(true);
    Globals::currentLevelNumber = levelNumber;
  }
}

}  // namespace kestrel
