// Touch input into the player's input record: the stick, look drags and the
// fingers that must not look.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_types.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/scene/scene_file.h"
#include "engine/ui/ui_system.h"
#include "mission/mobile_input_controller.h"
#include "player/body/input_control.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

// Timed checks are counted in these steps: 8 of them last 0.133 s and 120 last two seconds.
constexpr float kFrame = 1.0f / 60.0f;

// A stick at the bottom left (centre 190, 190; reach 130 pixels) and a fire
// button at the bottom right (1000..1200, 100..300).
constexpr const char* kScene = R"({"objects": [
  {"id": "player", "name": "Player", "components": [{"type": "InputControl"}]},
  {"name": "Touch", "components": [{"type": "MobleInputController",
     "fields": {"input": {"ref": "player"}, "walker": {"ref": "stick"}}}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"id": "stick", "name": "Stick", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
        "anchoredPosition": [60, 60], "sizeDelta": [260, 260]}},
      {"type": "Image"}, {"type": "TouchJoystick", "fields": {"deadZone": 0}}]},
    {"name": "Fire", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
        "anchoredPosition": [1000, 100], "sizeDelta": [200, 200]}},
      {"type": "Image"}, {"type": "Button"}]}]}
]})";

// Runs scripted fingers through the whole chain: a test loads kScene, sets a script as the input
// source, steps the runtime and reads what the controller left in the InputControl record. A check
// needs one step more than the scripted frame it tests, so a move in frame 2 is read after three
// steps.
class TouchInput : public ::testing::Test {
 protected:
  TouchInput() {
    Profile::reset();
    registerGameTypes();
    rt.system<engine::UISystem>();
  }

  engine::Runtime rt;

  // Parses into a detached scene and makes it active only if that worked. The ASSERT leaves just
  // this helper, so the calling test runs on after a failure. Loops call it again to start each
  // case with new components in the same runtime.
  void load() {
    auto scene = rt.makeScene("Touch", 1);
    const engine::BuildResult r = engine::buildSceneFromText(*scene, kScene, "touch.json");
    ASSERT_TRUE(r.ok) << r.error;
    rt.replaceActiveScene(std::move(scene));
  }
  // Gives the input system a new source for each script. Looping tests count on its frames
  // starting at 1 again, although the runtime has already been stepped.
  void play(const std::string& script) {
    engine::InputScriptParse p = engine::parseInputScript(script, "test.input");
    ASSERT_TRUE(p.script) << p.error;
    rt.system<engine::InputSystem>().setSource(
        std::make_unique<engine::ScriptedInputSource>(std::move(*p.script)));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.step(kFrame);
  }
  // Usable only after a successful load(), since neither lookup is checked. Fetch it again after
  // another load(), which replaces the scene this component belongs to.
  InputControl& input() { return *rt.find("Player")->getComponent<InputControl>(); }
  MobileInputController& touch() {
    return *rt.find("Touch")->getComponent<MobileInputController>();
  }
};

TEST_F(TouchInput, StoredSensitivityIsKeptWithinItsRange) {
  const std::pair<float, float> cases[] = {{-1, 0.5f}, {0.05f, 0.2f}, {0.7f, 0.7f}, {3, 1}};
  for (auto [stored, expected] : cases) {
    Profile::reset();
    // The -1 case stores nothing, so it tests the default of 0.5. The others are held to 0.2 to 1:
    // 0.05 rises to 0.2 and 3 drops to 1.
    if (stored >= 0) Profile::store().setFloat("Sensitivity", stored);
    load();
    frames(1);
    EXPECT_FLOAT_EQ(touch().sensitivity, expected) << "stored " << stored;
  }
}

// The look is pixels * 0.08 * sensitivity, scaled by the frame time over the touch's own interval:
// 10 pixels at 0.5 give 0.4, and a report spanning two frames halves that to 0.2.
TEST_F(TouchInput, DragLooksByTheFrameNormalisedDistance) {
  struct Case {
    float dx;        // pixels this frame
    const char* dt;  // the touch's own report interval, "" for the frame's
    float stored;    // "Sensitivity"
    float lookX;
  };
  const Case cases[] = {
      {0.1f, "", 0.5f, 0},                 // under the threshold
      {0.2f, "", 0.5f, 0.008f},            // 0.2 * 0.08 * 0.5
      {10, "", 0.05f, 10 * 0.08f * 0.2f},  // sensitivity floor
      {-10, "", 1, -0.8f},
      {10, " dt 0.0333333", 0.5f, 0.2f},  // a slow screen: half a frame's worth per report
      {10, " dt 0", 0.5f, 0.4f},          // no interval: the drag as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + c.dt);
    Profile::reset();
    Profile::store().setFloat("Sensitivity", c.stored);
    load();
    play("frame 1 touch 1 down 600 400\nframe 2 touch 1 move " + std::to_string(600 + c.dx) +
         " 400" + c.dt + "\n");
    frames(3);
    EXPECT_NEAR(input().lookX, c.lookX, 1e-4f);
    EXPECT_EQ(input().lookY, 0);
  }
}

TEST_F(TouchInput, RestingCancelledAndAbsentFingersLookNowhere) {
  const char* endings[] = {"frame 3 touch 1 move 620 400\n",  // then rests
                           "frame 3 touch 1 cancel\n", "frame 3 touch 1 up\n"};
  for (const char* ending : endings) {
    SCOPED_TRACE(ending);
    load();
    play(std::string("frame 1 touch 1 down 600 400\nframe 2 touch 1 move 620 400\n") + ending);
    // After three steps the record still holds the drag of frame 2, even where frame 3 lifts or
    // cancels the finger.
    frames(3);
    EXPECT_GT(input().lookX, 0) << "the drag looked";
    // Without new movement the look must fall back to 0, or the view would keep turning under a
    // resting finger.
    frames(3);
    EXPECT_EQ(input().lookX, 0);
    EXPECT_EQ(input().lookY, 0);
  }
}

TEST_F(TouchInput, AFingerOnAButtonNeverLooksWhileAnotherDrags) {
  load();
  play(
      "frame 1 touch 1 down 1100 200\n"
      "frame 2 touch 1 move 1150 250\n"
      "frame 4 touch 2 down 600 400\n"
      "frame 5 touch 2 move 600 420\n"
      "frame 5 touch 1 move 1120 220\n");
  frames(4);
  EXPECT_EQ(input().lookX, 0) << "the button finger alone";
  EXPECT_EQ(input().lookY, 0);
  // Both fingers move in frame 5. The button finger's 30 pixels to the left would add -1.2 to
  // lookX if they counted.
  frames(2);
  EXPECT_EQ(input().lookX, 0);
  EXPECT_NEAR(input().lookY, 20 * 0.08f * 0.5f, 1e-4f) << "the free finger's drag";
}

TEST_F(TouchInput, StickMovesAndRunsWhenPushedAlmostFully) {
  load();
  // Up 0.95 of the reach, then 0.85, then let go.
  play(
      "frame 1 touch 1 down 190 313.5\n"
      "frame 3 touch 1 move 190 300.5\n"
      "frame 5 touch 1 up\n");
  // 313.5 is 190 + 0.95 * 130, and moveY is twice the push: 0.95 gives 1.9 and, later, 0.85 gives
  // 1.7. Sprinting sets in somewhere between the two.
  frames(2);
  EXPECT_NEAR(input().moveY, 1.9f, 1e-3f);
  EXPECT_NEAR(input().moveX, 0, 1e-4f);
  EXPECT_TRUE(input().sprintHold);
  EXPECT_EQ(input().lookY, 0) << "the stick's finger does not look";
  frames(2);
  EXPECT_NEAR(input().moveY, 1.7f, 1e-3f);
  EXPECT_FALSE(input().sprintHold);
  frames(2);
  EXPECT_EQ(input().moveY, 0);
  EXPECT_FALSE(input().sprintHold);
}

TEST_F(TouchInput, ButtonsSetTheirFlags) {
  load();
  frames(1);
  // The button handlers write the record at once: no frame is stepped between a press and its
  // check.
  touch().runBtnPressed();
  EXPECT_TRUE(input().sprintHold);
  touch().selectNextGrenade();
  EXPECT_TRUE(input().selectGrenPress);
  frames(8);
  EXPECT_FALSE(input().selectGrenPress) << "cleared after 0.1 s";
  touch().zoomBtnOnClick();
  EXPECT_TRUE(input().zoomHold) << "one click aims";
  touch().zoomBtnOnClick();
  EXPECT_FALSE(input().zoomHold) << "the next one stops";
  touch().runBtnUnPressed();
  EXPECT_FALSE(input().sprintHold);
  input().lookX = input().lookY = 0.4f;  // a drag's look left in the record
  // Checked without another step, so setEnabled itself has to clear the look.
  touch().setEnabled(false);
  EXPECT_EQ(input().lookX, 0);
  EXPECT_EQ(input().lookY, 0);
}

// The pad step rewrites moveY every frame before the touch controller runs:
// a held button must push forward in every frame, not only the one it went down in.
TEST_F(TouchInput, HeldWalkAndRunButtonsKeepPushingUntilLetGo) {
  load();
  frames(1);
  touch().walkBtnPressed();
  frames(120);
  EXPECT_EQ(input().moveY, 1) << "two seconds into a walk";
  EXPECT_FALSE(input().sprintHold);
  // Letting go of walk ends the push within one frame; a run, below, is still easing off after
  // three and has reached 0 by the 23rd.
  touch().walkBtnUnPressed();
  frames(1);
  EXPECT_EQ(input().moveY, 0);

  touch().runBtnPressed();
  frames(120);
  EXPECT_EQ(input().moveY, 1) << "two seconds into a run";
  EXPECT_TRUE(input().sprintHold);
  touch().runBtnUnPressed();
  frames(3);
  EXPECT_GT(input().moveY, 0) << "a run eases off";
  EXPECT_LT(input().moveY, 1);
  EXPECT_FALSE(input().sprintHold);
  frames(20);
  EXPECT_EQ(input().moveY, 0);
}

}  // namespace
}  // namespace kestrel
