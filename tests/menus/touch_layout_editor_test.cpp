// The settings screen's touch layout editor driven by touches on its previews
// and toolbar: drags, pinches and the mouse's size and opacity buttons; what
// is saved, cancelled and reset; and the mission playing the saved layout
// after the game starts again.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "hud/ui_controller.h"
#include "menus/touch_layout_editor.h"
#include "menus/ui_loading.h"
#include "player/body/input_control.h"
#include "profile/touch_layout.h"
#include "tests/menus/menu_fixture.h"

namespace kestrel::test {
namespace {

using engine::Vector2;

// The previews hang under this path's Controls child and the buttons under its Toolbar child,
// which is how the helpers below find both.
constexpr const char* kEditorPath = "MenuRoot/TouchLayoutEditor";

// Writes a point as the "x y" pair the input script expects; to_string keeps six decimals, so a
// centre on half a pixel is not rounded away.
std::string at(Vector2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// Drives the editor from outside, by scripted fingers and button presses, and reads it back two
// ways: what it holds (placed) and what it draws (centerOf). The first is in layout units, 1280 by
// 720 with the origin at the bottom left, the second in screen pixels. The two agree only while
// the screen has that size.
class LayoutEditor : public MenuFixture {
 protected:
  // Takes the player's route through the main menu and settings, so it needs a freshly booted
  // game. A test that opens the editor again in the same run presses the settings button directly
  // instead.
  void open() {
    boot();
    pressAndSettle("MenuRoot/MainMenuScreen/Settings");
    press("MenuRoot/SettingsScreen/TouchLayout");
    ASSERT_TRUE(editor().isOpen());
  }
  TouchLayoutEditor& editor() { return the<TouchLayoutEditor>(); }
  engine::GameObject& preview(const char* name) {
    engine::GameObject* o = rt->find(std::string(kEditorPath) + "/Controls/" + name);
    EXPECT_TRUE(o) << name;
    return *o;
  }
  Vector2 centerOf(const char* name) {
    return preview(name).getComponent<engine::RectTransform>()->screenRect().center();
  }
  // Gives a placement for a control the layout does not list too: with only the fire button
  // stored, the stick still answers with its default place.
  ControlPlacement placed(TouchControl c) { return editor().placementOf(c).value(); }
  void toolbar(const char* button) { press(std::string(kEditorPath) + "/Toolbar/" + button); }
  // One finger drags from one point to another over half a second, then lifts.
  void drag(Vector2 from, Vector2 to) {
    // The drag's first point equals the touch's landing point, so the control sees no jump. The
    // finger lifts at frame 31.
    play("frame 0 touch 1 down " + at(from) + "\nframe 1 to 30 touch 1 drag " + at(from) + " " +
         at(to) + "\nframe 31 touch 1 up\n");
    // Runs past the lift, so the next script begins with no finger on the screen.
    frames(34);
  }
};

TEST_F(LayoutEditor, TouchesDragAndPinchAControlAndTheToolbarSizesAndFadesIt) {
  open();
  EXPECT_TRUE(editor().layout().empty()) << "nothing stored: the HUD's own layout";
  EXPECT_FALSE(editor().selected());
  const Vector2 fire = centerOf("FireButton");
  EXPECT_NEAR(fire.x, 1170, 0.5f);
  EXPECT_NEAR(fire.y, 270, 0.5f);

  drag(fire, fire + Vector2{-500, 120});
  EXPECT_EQ(editor().selected(), TouchControl::Fire);
  // The fields are centre x, centre y, size percent and opacity percent. The whole drag counts,
  // with nothing lost to a start threshold: 1170 - 500 = 670 and 270 + 120 = 390.
  EXPECT_EQ(placed(TouchControl::Fire), (ControlPlacement{670, 390, 100, 100}));
  EXPECT_NEAR(centerOf("FireButton").x, 670, 0.5f) << "the preview is drawn where it is placed";

  // Two fingers on the button move apart from 60 to 90 pixels: half as big again.
  const Vector2 c{670, 390};
  play("frame 0 touch 1 down " + at(c - Vector2{30, 0}) + "\nframe 0 touch 2 down " +
       at(c + Vector2{30, 0}) + "\nframe 1 to 10 touch 2 drag " + at(c + Vector2{30, 0}) + " " +
       at(c + Vector2{60, 0}) + "\nframe 12 touch 1 up\nframe 12 touch 2 up\n");
  frames(15);
  EXPECT_EQ(placed(TouchControl::Fire).sizePercent, 150);
  // Only the second finger moves, so the midpoint of the two drifts from 670 to 685; the control
  // must not follow it.
  EXPECT_EQ(placed(TouchControl::Fire).x, 670) << "a pinch resizes in place";
  // The fire button is 160 pixels wide at 100 percent, so 150 percent draws it 240 wide.
  EXPECT_NEAR(preview("FireButton").getComponent<engine::RectTransform>()->screenRect().width(),
              240, 0.5f);

  // Each press changes its value by 10 points and acts on the selected control, still the fire
  // button after the pinch: 150 becomes 140, and two presses take the opacity from 100 to 80.
  toolbar("Smaller");
  toolbar("LessOpaque");
  toolbar("LessOpaque");
  EXPECT_EQ(placed(TouchControl::Fire).sizePercent, 140);
  EXPECT_EQ(placed(TouchControl::Fire).opacityPercent, 80);
  EXPECT_FLOAT_EQ(preview("FireButton").getComponent<engine::CanvasGroup>()->alpha, 0.8f);
  EXPECT_EQ(editor().sizeText->text, "SIZE 140%");
  EXPECT_EQ(editor().opacityText->text, "OPACITY 80%");
  EXPECT_EQ(editor().titleText->text, "FIRE");
  EXPECT_FALSE(GameConfiguration::hasKey(TouchLayout::kKey)) << "nothing is stored before save";
}

TEST_F(LayoutEditor, SizeAndOpacityStopAtTheirLimitsAndADragCannotLeaveTheScreen) {
  open();
  // The finger ends far outside the screen, so it is the clamp that decides the place: half of 110
  // pixels is 55 from each edge.
  drag(centerOf("WalkButton"), {-300, -300});
  // The 110-pixel walk button stays whole in the bottom left corner.
  EXPECT_EQ(placed(TouchControl::Walk), (ControlPlacement{55, 55, 100, 100}));
  // Twelve steps of 10 would reach 220 percent, past the limit. At the limit the button is 220
  // pixels wide, so its centre has to move from 55 to 110 to keep it whole.
  for (int i = 0; i < 12; ++i) editor().bigger();
  EXPECT_EQ(placed(TouchControl::Walk), (ControlPlacement{110, 110, TouchLayout::kMaxSize, 100}))
      << "grown in the corner, kept on the screen";
  // Twelve steps of 10 from 100 would go below zero, so the value can only rest on the lower
  // limit.
  for (int i = 0; i < 12; ++i) editor().lessOpaque();
  EXPECT_EQ(placed(TouchControl::Walk).opacityPercent, TouchLayout::kMinOpacity);
  // More presses than on the way up, because the size now starts from its maximum.
  for (int i = 0; i < 20; ++i) editor().smaller();
  EXPECT_EQ(placed(TouchControl::Walk).sizePercent, TouchLayout::kMinSize);
}

TEST_F(LayoutEditor, AControlLeftUnderTheToolbarCanStillBeTakenOut) {
  open();
  drag(centerOf("PauseButton"), {640, 410});  // under the toolbar's size read-out
  EXPECT_EQ(placed(TouchControl::Pause).y, 410);
  // This touch lands on a point the toolbar covers, so the toolbar must let it through to the
  // control below.
  drag({640, 410}, {640, 600});
  EXPECT_EQ(placed(TouchControl::Pause).y, 600) << "taken through the toolbar's background";
}

TEST_F(LayoutEditor, SaveSurvivesARestartCancelKeepsTheStoredLayoutResetClearsIt) {
  open();
  drag(centerOf("FireButton"), {400, 300});
  toolbar("Save");
  EXPECT_FALSE(editor().isOpen());
  // Only the control that was moved is written, as name=x,y,size,opacity; the others keep
  // following the HUD's own layout.
  EXPECT_EQ(GameConfiguration::getStringGameKeyValue(TouchLayout::kKey), "1;fire=400,300,100,100");

  GameConfiguration::setIntegerGameKeyValue("isRated", 1);  // no rating prompt over the menu
  restart();
  open();
  EXPECT_EQ(placed(TouchControl::Fire), (ControlPlacement{400, 300, 100, 100}));
  EXPECT_NEAR(centerOf("FireButton").x, 400, 0.5f);
  // Moves a control that is not in the stored text, so comparing the whole string after Cancel
  // shows that nothing was added to it.
  drag(centerOf("TouchStick"), {640, 200});
  toolbar("Cancel");
  EXPECT_FALSE(editor().isOpen());
  EXPECT_EQ(GameConfiguration::getStringGameKeyValue(TouchLayout::kKey), "1;fire=400,300,100,100");

  // Closing the editor leaves the settings screen up, so its button opens the editor again without
  // a new boot.
  press("MenuRoot/SettingsScreen/TouchLayout");
  EXPECT_EQ(placed(TouchControl::Stick).x, 180) << "the cancelled drag is gone";
  // Reset changes only the layout being edited, and the previews follow at once; the stored key
  // changes with the Save below.
  toolbar("Reset");
  EXPECT_TRUE(editor().layout().empty());
  EXPECT_NEAR(centerOf("FireButton").x, 1170, 0.5f);
  toolbar("Save");
  EXPECT_FALSE(GameConfiguration::hasKey(TouchLayout::kKey)) << "the default layout stores nothing";
}

TEST_F(LayoutEditor, ABadStoredLayoutOpensAsTheDefaultAndStaysUntilReplaced) {
  // Stored before the game boots and with the log capture already in place below, so the complaint
  // is caught whenever the value is first read.
  GameConfiguration::setStringGameKeyValue(TouchLayout::kKey, "1;fire=9999,0,100,100");
  engine::LogCapture log;
  open();
  EXPECT_TRUE(log.contains("'TouchLayout'")) << "the log names the key";
  EXPECT_TRUE(log.contains("x 9999 is outside 0..1280"));
  // One value out of range discards the whole layout; it is not clamped to the edge.
  EXPECT_TRUE(editor().layout().empty());
  EXPECT_NEAR(centerOf("FireButton").x, 1170, 0.5f);
  // Opening the editor only reads the key, so the rejected text is still there afterwards.
  EXPECT_EQ(GameConfiguration::getStringGameKeyValue(TouchLayout::kKey), "1;fire=9999,0,100,100");
}

// A layout keeps its controls at the same fraction of any screen: what the
// editor shows on a wide screen is what the HUD shows there.
TEST_F(LayoutEditor, OnAWideScreenTheLayoutIsKeptAsFractionsOfTheScreen) {
  // The renderer and the UI are each given the screen size, so both must be set to the same one,
  // and before the menu is laid out.
  rt->system<engine::RenderSystem>().setHeadlessScreenSize({1680, 720});
  rt->system<engine::UISystem>().setScreenSize({1680, 720});
  open();
  drag(centerOf("FireButton"), {420, 180});
  toolbar("Save");
  // Pixel 420 of 1680 is a quarter of the width, and a quarter of 1280 is 320. The height is 720
  // in both, so y stays 180.
  EXPECT_EQ(GameConfiguration::getStringGameKeyValue(TouchLayout::kKey), "1;fire=320,180,100,100");
  press("MenuRoot/SettingsScreen/TouchLayout");
  // The way back: 320 / 1280 x 1680 = 420 pixels, where the finger left it.
  EXPECT_NEAR(centerOf("FireButton").x, 420, 0.5f);
}

// The previews are the HUD's controls: the same places and sizes, so what the
// player sets is what the mission shows.
TEST_F(LayoutEditor, PreviewsStandWhereTheMissionsHudPutsItsControls) {
  open();
  struct Spot {
    Vector2 center, size;
  };
  // Names and rectangles are copied out, because the previews belong to the menu scene and are
  // gone once the mission has loaded.
  std::vector<std::pair<std::string, Spot>> previews;
  for (TouchLayoutPreview* p : rt->findObjectsOfType<TouchLayoutPreview>(true)) {
    const engine::Rect r = p->getComponent<engine::RectTransform>()->screenRect();
    previews.push_back({p->gameObject().name(), {r.center(), r.size()}});
  }
  EXPECT_EQ(previews.size(), kTouchControlCount);

  the<UILoading>().loadScene();
  // The load completes during later frames, so a few are allowed; the assert below reports one
  // that never finishes.
  for (int i = 0; i < 5 && rt->activeScene().name() != "Gameplay"; ++i) frames(1);
  ASSERT_EQ(rt->activeScene().name(), "Gameplay");
  engine::GameObject* panel = UIController::current(*rt)->hudParent.get();
  ASSERT_TRUE(panel);
  for (const auto& [name, spot] : previews) {
    engine::GameObject* control = nullptr;
    // Matches by object name, so a preview must carry the same name as its HUD control.
    for (engine::Transform* child : panel->transform().children()) {
      if (child->gameObject().name() == name) control = &child->gameObject();
    }
    ASSERT_TRUE(control) << name;
    const engine::Rect r = control->getComponent<engine::RectTransform>()->screenRect();
    EXPECT_NEAR(r.center().x, spot.center.x, 0.5f) << name;
    EXPECT_NEAR(r.center().y, spot.center.y, 0.5f) << name;
    EXPECT_NEAR(r.width(), spot.size.x, 0.5f) << name;
    EXPECT_NEAR(r.height(), spot.size.y, 0.5f) << name;
  }
}

TEST_F(LayoutEditor, AMovedFireButtonFiresWhereItIsDrawnAfterARestart) {
  open();
  drag(centerOf("FireButton"), {400, 300});
  toolbar("Smaller");
  toolbar("LessOpaque");
  toolbar("Save");

  // Only the profile carries the layout over, so what the mission shows below was read back from
  // storage.
  restart();
  boot();
  the<UILoading>().loadScene();
  for (int i = 0; i < 5 && rt->activeScene().name() != "Gameplay"; ++i) frames(1);
  ASSERT_EQ(rt->activeScene().name(), "Gameplay");
  // Lets the briefing run until its start button can be tapped.
  seconds(4.6f);
  play("frame 0 touch 1 tap 640 200\n");  // the start button
  frames(3);
  ASSERT_TRUE(UIController::current(*rt)->hudParent->activeSelf());

  engine::GameObject* fire = rt->find("HUD/HudPanel/FireButton");
  const engine::Rect r = fire->getComponent<engine::RectTransform>()->screenRect();
  EXPECT_NEAR(r.center().x, 400, 0.5f);
  EXPECT_NEAR(r.center().y, 300, 0.5f);
  EXPECT_NEAR(r.width(), 144, 0.5f) << "160 at 90%";
  EXPECT_FLOAT_EQ(fire->getComponent<engine::CanvasGroup>()->alpha, 0.9f);

  InputControl& input = the<InputControl>();
  // This finger stays down while fireHold is checked, so the result is not just that of a press
  // already over.
  play("frame 0 touch 1 down 1170 270\n");  // where the button was
  frames(2);
  EXPECT_FALSE(input.fireHold) << "the old place fires nothing";
  // Lifts the first finger before the second lands, so only the touch on the moved button can set
  // fireHold.
  play("frame 0 touch 1 up\nframe 1 touch 2 down 400 300\n");
  frames(3);
  EXPECT_TRUE(input.fireHold) << "the button fires where it is drawn";
  EXPECT_TRUE(fire->getComponent<engine::Button>()->isPressed());
}

}  // namespace
}  // namespace kestrel::test
