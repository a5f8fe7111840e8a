// Leaving the window in play brings the player back to the pause screen, which stays
// until they resume; before or after the fight it changes nothing.

#include <gtest/gtest.h>

#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/graphic.h"
#include "tests/mission/mission_fixture.h"

namespace kestrel::testing {
namespace {

class FocusPause : public MissionTest {
 protected:
  // The window loses the focus in the next frame, and gets it back in the one after.
  void loseFocus() {
    engine::InputScriptParse p =
        engine::parseInputScript("frame 0 focus lost\nframe 1 focus gained\n", "focus.input");
    ASSERT_TRUE(p.script) << p.error;
    rt.system<engine::InputSystem>().setSource(
        std::make_unique<engine::ScriptedInputSource>(std::move(*p.script)));
    frames(2);
  }
  void startPlaying() {
    load(missionScene());
    run(3.2f);
    gc().startMissionOnClick();
    frames(1);
    ASSERT_TRUE(hud().hudParent->activeSelf());
  }
};

TEST_F(FocusPause, InPlayThePauseScreenShowsAndStaysUntilResumed) {
  startPlaying();
  loseFocus();
  EXPECT_TRUE(hud().pauseMenuParent->activeSelf());
  EXPECT_FALSE(hud().hudParent->activeSelf());
  EXPECT_FLOAT_EQ(rt.time().timeScale(), 0);
  run(1);
  EXPECT_TRUE(hud().pauseMenuParent->activeSelf()) << "getting the focus back does not resume";
  gc().resumeGameOnClick();
  frames(1);
  EXPECT_FLOAT_EQ(rt.time().timeScale(), 1);
  EXPECT_TRUE(hud().hudParent->activeSelf());
}

TEST_F(FocusPause, TheBriefingAndTheEndScreensAreLeftAsTheyAre) {
  load(missionScene());
  run(2.0f);  // the briefing is up from a second and a half
  ASSERT_TRUE(hud().levelStartParent->activeSelf());
  loseFocus();  // on the briefing
  EXPECT_FALSE(hud().pauseMenuParent->activeSelf());
  EXPECT_TRUE(hud().levelStartParent->activeSelf());

  run(1.2f);
  gc().startMissionOnClick();
  frames(1);
  gc().setGameOver();
  loseFocus();
  EXPECT_FALSE(hud().pauseMenuParent->activeSelf());
  EXPECT_TRUE(hud().gameOverParent->activeSelf());
}

}  // namespace
}  // namespace kestrel::testing
