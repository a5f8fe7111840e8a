// The scripted path of tests/app/menu_to_mission_and_back.input, played
// headless with a check at every stage: boot, first-run prompts, settings,
// main menu, weapon screen, level selection, loading, mission 1 (with the
// settings chosen), pause, main menu, main menu again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/input/input_system.h"
#include "hud/ui_controller.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "mission/mobile_input_controller.h"
#include "tests/menus/menu_fixture.h"

namespace kestrel::test {
namespace {

TEST_F(MenuFixture, ScriptedPathFromBootIntoMissionOneAndBackToTheMenu) {
  ASSERT_EQ(rt->system<engine::InputSystem>().playScript(
                std::string(KESTREL_SOURCE_DIR) + "/tests/app/menu_to_mission_and_back.input"),
            "");
  consentAnswered = false;  // the script answers the first-run prompts
  boot();
  auto until = [&](float t) {
    while (rt->time().unscaledTime() < t) frames(1);
  };
  auto menuScreen = [&] {
    return rt->activeScene().name() == "MainMenu" ? manager().getActiveScreen()
                                                  : static_cast<UIScreenType>(-1);
  };
  until(1.9f);
  EXPECT_EQ(GameConfiguration::getStringGameKeyValue("UserConsent"), "True");
  EXPECT_EQ(GameConfiguration::getStringGameKeyValue("IPPermission"), "true");
  until(9.9f);
  EXPECT_EQ(menuScreen(), UIScreenType::MainMenu) << "back from the settings";
  EXPECT_NEAR(GameConfiguration::getFloatGameKeyValue("Sensitivity"), 0.8f, 0.01f);
  EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("sound"), 1);
  until(10.9f);
  EXPECT_EQ(menuScreen(), UIScreenType::WeaponSelection);
  until(11.9f);
  EXPECT_EQ(menuScreen(), UIScreenType::LevelSelection);
  until(13.0f);
  EXPECT_EQ(menuScreen(), UIScreenType::Loading);
  until(15.0f);
  ASSERT_EQ(rt->activeScene().name(), "Gameplay");
  GameController* gc = GameController::current(*rt);
  ASSERT_TRUE(gc && gc->level);
  EXPECT_EQ(&gc->level->gameObject(), gc->levels[0].get()) << "mission 1";
  // What was chosen in the menu is what the mission plays with.
  EXPECT_EQ(rt->system<engine::AudioSystem>().globalVolume(), 0.0f);
  EXPECT_NEAR(the<MobileInputController>().sensitivity, 0.8f, 0.01f);
  until(19.5f);
  EXPECT_TRUE(UIController::current(*rt)->hudParent->activeSelf()) << "started";
  until(26.4f);
  EXPECT_TRUE(UIController::current(*rt)->pauseMenuParent->activeSelf()) << "paused";
  EXPECT_EQ(rt->time().timeScale(), 0.0f);
  until(27.5f);
  ASSERT_EQ(rt->activeScene().name(), "MainMenu");
  EXPECT_EQ(rt->time().timeScale(), 1.0f);
  until(28.9f);
  EXPECT_TRUE(popup().isVisible()) << "the rating prompt of a later menu load";
  until(31.0f);
  EXPECT_FALSE(popup().isVisible());
  EXPECT_EQ(menuScreen(), UIScreenType::MainMenu);
}

}  // namespace
}  // namespace kestrel::test
