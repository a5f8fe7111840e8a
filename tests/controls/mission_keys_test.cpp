// The mission's own keys in the Gameplay scene, headless under scripted input:
// pause and resume, the map, a grenade from the level's stock, and the pointer
// held only while the player is in play.
#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "app/game_types.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "hud/ui_controller.h"
#include "mission/game_controller.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel::test {
namespace {

// Drives the gameplay scene without a window and watches the effects of single key presses. SetUp
// loads the scene and runs it up to the briefing; keys then installs a short script and steps a
// few frames so that the press has acted when it returns. The checks read the pause menu, the time
// scale, the pointer capture and the stored grenade count.
constexpr float kFrame = 1.0f / 60.0f;

class MissionKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    Profile::reset();
    registerGameTypes();
    rt.system<engine::UISystem>();
    auto& scenes = rt.system<engine::SceneManager>();
    scenes.setBuildList({"scenes/boot.json", "scenes/gameplay.json"});
    ASSERT_EQ(scenes.loadSceneNow(1), "");
    if (AdsManager* ads = AdsManager::current(rt)) ads->adLoader.clear();
    run(4.2f);
  }
  void run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) rt.step(kFrame);
  }
  // Runs 0.1 s, which is 6 frames, so script events from frame 6 onward wait for a later run.
  void keys(const std::string& text) {
    auto parsed = engine::parseInputScript(text, "keys.input");
    ASSERT_TRUE(parsed.script) << parsed.error;
    rt.system<engine::InputSystem>().setSource(
        std::make_unique<engine::ScriptedInputSource>(std::move(*parsed.script)));
    run(0.1f);
  }
  bool pointerHeld() { return rt.system<engine::InputSystem>().pointerCaptured(); }
  // Needs both signs of a pause: the menu is shown and game time stands still.
  bool paused() { return hud().pauseMenuParent->activeSelf() && rt.time().timeScale() == 0; }
  UIController& hud() { return *UIController::current(rt); }

  engine::Runtime rt;
};

// The steps build on each other: the mission must start before a pause can work, and each pause or
// map is closed again before the next check.
TEST_F(MissionKeys, PauseMapAndGrenadeKeysActAndThePointerIsHeldOnlyInPlay) {
  EXPECT_FALSE(pointerHeld()) << "the briefing wants the pointer for its START";
  keys("frame 0 key tap P\n");
  EXPECT_FALSE(paused()) << "no pause over the briefing";
  GameController::current(rt)->startMissionOnClick();
  run(0.5f);
  EXPECT_TRUE(pointerHeld());

  keys("frame 0 key tap Escape\n");
  EXPECT_TRUE(paused());
  EXPECT_FALSE(pointerHeld()) << "the pause screen takes clicks";
  keys("frame 0 key tap P\n");
  EXPECT_FALSE(paused()) << "a second press resumes";
  EXPECT_TRUE(pointerHeld());

  const int grenades = GameConfiguration::getIntegerGameKeyValue("Grenades");
  ASSERT_GT(grenades, 0);
  // The key goes up at frame 20, after keys has returned; the extra half second carries the script
  // past the release.
  keys("frame 0 key down G\nframe 20 key up G\n");
  run(0.5f);
  EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("Grenades"), grenades - 1);

  keys("frame 0 key tap Tab\n");
  EXPECT_FALSE(pointerHeld()) << "an open map is looked at with the pointer free";
  // Tab opened the map and M closes it, as both are bound to the same action.
  keys("frame 0 key tap M\n");
  EXPECT_TRUE(pointerHeld()) << "the map key closes it again";
}

}  // namespace
}  // namespace kestrel::test
