// The stored touch layout as text, as the mission's HUD places it, and the
// touch buttons stepping aside for mouse and keys or a pad.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_types.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "hud/ui_controller.h"
#include "player/body/input_control.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"
#include "profile/touch_layout.h"

namespace kestrel {
namespace {

using engine::Vector2;
constexpr float kFrame = 1.0f / 60.0f;

// Covers both directions of the text form: writing and reading back an equal layout, then a table
// of texts that must be refused with a telling message.
TEST(TouchLayoutText, ReadsWhatItWritesAndRefusesEveryMalformedText) {
  TouchLayout layout;
  layout.set(TouchControl::Fire, {400, 300, 120, 80});
  // Each number is brought to its nearest bound: x 2000 to 1280, y -5 to 0, size 10 to 50, opacity
  // 0 to 20.
  layout.set(TouchControl::Stick, {2000, -5, 10, 0});  // kept within the ranges
  const std::string text = layout.toText();
  // The leading 1 is the version. The stick comes first although fire was set first, so the order
  // of entries does not follow the order of the calls.
  EXPECT_EQ(text, "1;stick=1280,0,50,20;fire=400,300,120,80");
  std::string error;
  const auto read = TouchLayout::parse(text, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(*read, layout);
  ASSERT_TRUE(TouchLayout::parse("1", error)) << "a layout that moved nothing";
  EXPECT_TRUE(TouchLayout::parse("1", error)->empty());

  struct Case {
    std::string text, error;
  };
  // The setter above clamps a number out of range, but the parser refuses it. Each expected error
  // is a fragment of the message, and entries are counted from 1, so a trailing semicolon after
  // one good entry is reported as an empty entry 2.
  const Case bad[] = {
      {"", "version '' is not 1"},
      {"2;fire=1,1,100,100", "version '2' is not 1"},
      {"1;", "entry 1 ('') names no control"},
      {"1;fire=1,1,100,100;", "entry 2 ('') names no control"},
      {"1;gun=1,1,100,100", "entry 1 ('gun=1,1,100,100') names no control"},
      {"1;fire", "names no control"},
      {"1;fire=1,1,100,100;fire=2,2,100,100",
       "entry 2 ('fire=2,2,100,100') places that control a second time"},
      {"1;fire=1,1,100", "needs four numbers"},
      {"1;fire=1,1,100,100,5", "needs four numbers"},
      {"1;fire=1,,100,100", "'' is not a whole number"},
      {"1;fire=-1,1,100,100", "'-1' is not a whole number"},
      {"1;fire=1.5,1,100,100", "'1.5' is not a whole number"},
      {"1;fire=1,1,100,100 ", "'100 ' is not a whole number"},
      {"1;fire=99999999999,1,100,100", "is not a whole number"},
      {"1;fire=1281,1,100,100", "x 1281 is outside 0..1280"},
      {"1;fire=1,721,100,100", "y 721 is outside 0..720"},
      {"1;fire=1,1,49,100", "size 49 is outside 50..200"},
      {"1;fire=1,1,100,19", "opacity 19 is outside 20..100"},
      {"1" + std::string(2000, ';'), "characters, more than a layout can hold"},
  };
  for (const Case& c : bad) {
    // The string is shared by all cases; clearing it keeps an earlier message from satisfying a
    // later check.
    error.clear();
    EXPECT_FALSE(TouchLayout::parse(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
  }
}

// Runs the real gameplay scene without opening a window. A test writes its layout to the profile
// first and calls loadGameplay() after, since the HUD takes the stored layout up as the scene
// comes in.
class StoredTouchLayout : public ::testing::Test {
 protected:
  StoredTouchLayout() {
    Profile::reset();
    registerGameTypes();
    rt.system<engine::UISystem>();
  }
  void loadGameplay() {
    auto& scenes = rt.system<engine::SceneManager>();
    scenes.setBuildList({"scenes/boot.json", "scenes/gameplay.json"});
    ASSERT_EQ(scenes.loadSceneNow(1), "");
    // Gives the HUD its first frames, so the controls have been placed before a test reads their
    // rectangles.
    frames(2);
  }
  void startMission() {
    // The tap falls at 4.6 s, which is frame 276 of the 300 stepped next, leaving some frames for
    // the HUD panel to come up.
    play("time 4.6 touch 9 tap 640 200\n");
    frames(300);
    ASSERT_TRUE(UIController::current(rt)->hudParent->activeSelf());
  }
  // Replaces the whole input source, so each call begins a new script whose frame 0 is the next
  // one played. The parsed script is moved into the source, which owns it from then on.
  void play(const std::string& script) {
    engine::InputScriptParse p = engine::parseInputScript(script, "t.input");
    ASSERT_TRUE(p.script) << p.error;
    rt.system<engine::InputSystem>().setSource(
        std::make_unique<engine::ScriptedInputSource>(std::move(*p.script)));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.step(kFrame);
  }
  // The HUD panel is hidden until the mission starts: found through the HUD.
  engine::GameObject& control(const char* name) {
    for (engine::Transform* child : UIController::current(rt)->hudParent->transform().children()) {
      if (child->gameObject().name() == name) return child->gameObject();
    }
    ADD_FAILURE() << name;
    return *UIController::current(rt)->hudParent;
  }
  engine::Rect rectOf(const char* name) {
    return control(name).getComponent<engine::RectTransform>()->screenRect();
  }
  // The component is dereferenced unchecked, so this is only for controls that carry a
  // CanvasGroup; rectOf() likewise needs a RectTransform.
  float alphaOf(const char* name) {
    return control(name).getComponent<engine::CanvasGroup>()->alpha;
  }

  engine::Runtime rt;
};

// Compares centre and size to within half a pixel; the label tells which control was off.
void expectAt(const engine::Rect& r, Vector2 center, Vector2 size, const char* what) {
  EXPECT_NEAR(r.center().x, center.x, 0.5f) << what;
  EXPECT_NEAR(r.center().y, center.y, 0.5f) << what;
  EXPECT_NEAR(r.width(), size.x, 0.5f) << what;
  EXPECT_NEAR(r.height(), size.y, 0.5f) << what;
}

TEST_F(StoredTouchLayout, StoredPlacesSizesAndOpacitiesReachTheControlsAndWhatGoesWithThem) {
  GameConfiguration::setStringGameKeyValue(TouchLayout::kKey,
                                           "1;grenade=640,500,150,50;map=100,600,100,60");
  loadGameplay();
  // The entry's four numbers are x, y, size and opacity in percent. The button is 90 across at its
  // own size, so 150% makes it 135.
  expectAt(rectOf("GrenadeButton"), {640, 500}, {135, 135}, "grenade at 150%");
  // Its count sat 69 above it; at 150% it sits 103.5 above.
  expectAt(rectOf("GrenadeCount"), {640, 603.5f}, {135, 54}, "the count goes along");
  // Opacity 50 becomes an alpha of 0.5, and the count takes on the button's value.
  EXPECT_FLOAT_EQ(alphaOf("GrenadeButton"), 0.5f);
  EXPECT_FLOAT_EQ(alphaOf("GrenadeCount"), 0.5f);
  expectAt(rectOf("MapButton"), {100, 600}, {90, 90}, "map");
  // Moved by the same map entry, as the layout has none of its own for it.
  expectAt(rectOf("NoMapButton"), {100, 600}, {90, 90}, "the locked map button with it");
  EXPECT_FLOAT_EQ(alphaOf("NoMapButton"), 0.6f);
  expectAt(rectOf("FireButton"), {1170, 270}, {160, 160}, "a control the layout leaves alone");
  EXPECT_FLOAT_EQ(alphaOf("FireButton"), 1.0f);
}

TEST_F(StoredTouchLayout, OnAWideScreenAControlSitsAtTheSameFractionOfTheScreen) {
  // Both systems are given the wide screen before the scene loads, so the controls are placed for
  // that width from the start.
  rt.system<engine::RenderSystem>().setHeadlessScreenSize({1680, 720});
  rt.system<engine::UISystem>().setScreenSize({1680, 720});
  GameConfiguration::setStringGameKeyValue(TouchLayout::kKey, "1;fire=320,180,100,100");
  loadGameplay();
  // 320 of 1280 is a quarter, and a quarter of 1680 is 420; 180 of 720 stays 180. Only the place
  // stretches, the button remains 160 square.
  expectAt(rectOf("FireButton"), {420, 180}, {160, 160}, "a quarter across, a quarter up");
}

TEST_F(StoredTouchLayout, ABadStoredLayoutIsLoggedByKeyAndTheHudKeepsItsOwnLayout) {
  // The first is well formed but its size 500 is beyond 200; the second does not have the form of
  // a layout at all.
  const char* bad[] = {"1;fire=400,300,500,100", "fire everywhere"};
  for (const char* text : bad) {
    GameConfiguration::setStringGameKeyValue(TouchLayout::kKey, text);
    // Made anew on each pass and before the load, so the count of 1 covers that load alone: the
    // fault is reported once, not once per control.
    engine::LogCapture log;
    loadGameplay();
    EXPECT_EQ(log.count("profile key 'TouchLayout' holds no touch layout"), 1u) << text;
    expectAt(rectOf("FireButton"), {1170, 270}, {160, 160}, text);
    expectAt(rectOf("TouchStick"), {180, 180}, {260, 260}, text);
    // The refused text stays in the profile and is not overwritten with a default.
    EXPECT_EQ(GameConfiguration::getStringGameKeyValue(TouchLayout::kKey), text) << "kept";
  }
  // A key of another type is no layout either.
  Profile::store().setInt(TouchLayout::kKey, 7);
  // The key now holds a number, so the message has to give the wrong type as its reason.
  engine::LogCapture log;
  loadGameplay();
  EXPECT_TRUE(log.contains("(it is not a text)"));
}

TEST_F(StoredTouchLayout, TouchButtonsFadeForKeysMouseOrPadAndTheFirstTouchPressesAgain) {
  GameConfiguration::setStringGameKeyValue(TouchLayout::kKey, "1;fire=400,300,100,70");
  loadGameplay();
  startMission();
  auto device = [&] { return rt.system<engine::InputSystem>().state().lastDevice(); };
  // The tap that started the mission was the last input, so the buttons begin at their stored
  // opacity of 0.7.
  EXPECT_EQ(device(), engine::InputDevice::Touch);
  EXPECT_FLOAT_EQ(alphaOf("FireButton"), 0.7f);

  struct Case {
    const char* script;
    engine::InputDevice device;
  };
  // One small input from each device is enough to make it the current one.
  const Case speakers[] = {{"frame 0 key tap W\n", engine::InputDevice::Keyboard},
                           {"frame 0 mouse move 300 300\n", engine::InputDevice::Mouse},
                           {"frame 0 pad tap A\n", engine::InputDevice::Pad}};
  InputControl& input = *rt.findObjectOfType<InputControl>();
  for (const Case& c : speakers) {
    play(c.script);
    // 15 frames are a quarter of a second, by which time the fade must not have ended; after 30
    // frames, half a second, it must have.
    frames(15);
    EXPECT_EQ(device(), c.device) << c.script;
    EXPECT_GT(alphaOf("FireButton"), 0.0f) << "fading, not gone at once";
    frames(15);
    EXPECT_FLOAT_EQ(alphaOf("FireButton"), 0.0f) << c.script;
    EXPECT_FLOAT_EQ(alphaOf("TouchStick"), 0.0f);
    EXPECT_FLOAT_EQ(alphaOf("PauseButton"), 1.0f) << "a mouse clicks pause too";
    EXPECT_FLOAT_EQ(alphaOf("GrenadeCount"), 1.0f) << "counts still read";
    // The point is the centre of the moved fire button. At alpha 0 it must let the ray through, or
    // a mouse click there would fire by way of an invisible button.
    EXPECT_EQ(rt.system<engine::UISystem>().raycast({400, 300}), nullptr)
        << "a faded button takes no clicks";

    // The touch that brings them back presses the button it lands on.
    play("frame 0 touch 3 down 400 300\n");
    // Checked after a single frame, while the button has barely begun to reappear: the press
    // counts at once and does not wait for the fade.
    frames(1);
    EXPECT_EQ(device(), engine::InputDevice::Touch);
    EXPECT_TRUE(input.fireHold) << c.script;
    frames(10);
    // It returns to the stored 0.7, not to full opacity.
    EXPECT_FLOAT_EQ(alphaOf("FireButton"), 0.7f);
    // The finger is lifted so that the hold has ended and the buttons are back before the next
    // device takes its turn.
    play("frame 0 touch 3 up\n");
    frames(2);
    EXPECT_FALSE(input.fireHold);
  }
}

}  // namespace
}  // namespace kestrel
