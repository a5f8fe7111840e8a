#pragma once
// The shipped Gameplay scene loaded headless on a chosen mission, as the menu
// leaves it: the profile's selected level decides which level is live.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_types.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "profile/game_configuration.h"
#include "profile/globals.h"
#include "profile/profile.h"

namespace kestrel::testing {

inline constexpr int kMissions = 10;

class ShippedLevels {
 public:
  ShippedLevels() {
    Profile::reset();
    registerGameTypes();
    rt.system<engine::UISystem>();
    GameConfiguration::checkForDefaultValues();
  }
  ~ShippedLevels() { Globals::currentLevelNumber = 1; }

  // Loads the Gameplay scene on mission `number` (1-based); false with a test failure if it fails.
  bool start(int number) {
    GameConfiguration::setIntegerGameKeyValue("SelectedLevel", number - 1);
    Globals::currentLevelNumber = number;
    auto& scenes = rt.system<engine::SceneManager>();
    scenes.setBuildList({"scenes/boot.json", "scenes/gameplay.json"});
    const std::string error = scenes.loadSceneNow(1);
    EXPECT_EQ(error, "");
    return error.empty();
  }
  // Plays tests/mission/scripts/`script` in place of the live devices.
  void play(const std::string& script) {
    const std::string path = std::string(KESTREL_SOURCE_DIR) + "/tests/mission/scripts/" + script;
    engine::InputScriptParse parsed = engine::loadInputScript(path);
    ASSERT_TRUE(parsed.script) << parsed.error;
    rt.system<engine::InputSystem>().setSource(
        std::make_unique<engine::ScriptedInputSource>(std::move(*parsed.script)));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.step(1.0f / 60.0f);
  }
  GameController& gc() { return *GameController::current(rt); }
  LevelController& level() { return *gc().level; }

  engine::Runtime rt;
};

}  // namespace kestrel::testing
