/*
 * Checks buttons, sliders and the touch joystick from finger input through to the callbacks and
 * scene bindings they trigger. Scripts play touches by frame number, counted from 0, and the tests
 * step the runtime and then read widget state and what a recording component collected. Some tests
 * load a scene from JSON, so bindings are resolved by name, while others build widgets directly
 * and add listeners in code. A script has to be installed before the frames it describes are
 * stepped, and objects are looked up only after the scene has been loaded.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/scene_file.h"
#include "engine/ui/touch_joystick.h"
#include "engine/ui/widgets.h"
#include "ui_fixture.h"

namespace engine {
namespace {

using testing::UiFixture;

// Stands in for the HUD: operations that scene bindings reach.
class MapOpener : public Component {
  KESTREL_COMPONENT(MapOpener)

 public:
  // Every call is kept in order, so tests can check how often a binding ran and with which
  // argument, not just that it ran.
  std::vector<int> opened;
  std::vector<float> sensitivities;
  int pings = 0;

  void OnClickMap(int mapId) { opened.push_back(mapId); }
  void setSensitivity(float v) { sensitivities.push_back(v); }
  void ping() { ++pings; }

  // The names given here are what the "operation" entries in the scene text are matched against.
  // Renaming one without changing the JSON makes the load fail, as the missing-operation test
  // shows.
  static void reflect(TypeBuilder& t) {
    t.operation("OnClickMap", &MapOpener::OnClickMap)
        .operation("setSensitivity", &MapOpener::setSensitivity)
        .operation("ping", &MapOpener::ping);
  }
};

class UiWidgets : public UiFixture {
 protected:
  // The scene text names MapOpener as a component type, so it has to be in the registry before any
  // scene is built. The fixture's own constructor has already registered the UI types by then.
  UiWidgets() { TypeRegistry::global().ensure<MapOpener>(); }

  // The scene is built on the side and becomes active only if the build succeeded. ASSERT_TRUE
  // returns from this helper alone, which is also why the helper has to return void.
  void load(const char* json) {
    auto s = rt.makeScene("Hud", 0);
    const BuildResult r = buildSceneFromText(*s, json, "hud.json");
    ASSERT_TRUE(r.ok) << r.error;
    rt.replaceActiveScene(std::move(s));
  }
};

// On screen the button covers 100..300 x 100..180 and the slider 400..800 x 100..140, and the
// touch scripts rely on these numbers. The bindings show the accepted forms: one object or a list,
// with or without a component name, and with or without a fixed argument. The click passes its
// fixed 2, while the slider binding has no argument and receives the slider's value.
constexpr const char* kHud = R"({"objects": [
  {"id": "hud", "name": "Hud", "components": [{"type": "MapOpener"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "MapButton", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
        "pivot": [0, 0], "anchoredPosition": [100, 100], "sizeDelta": [200, 80]}},
      {"type": "Image", "fields": {"sprite": "map", "color": "#ffffffcc"}},
      {"type": "Button", "fields": {
        "onClick": {"target": {"ref": "hud"}, "component": "MapOpener",
                    "operation": "OnClickMap", "arg": 2},
        "onPress": [{"target": {"ref": "hud"}, "operation": "ping"}]}}],
     "children": [
      {"name": "Label", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
          "sizeDelta": [0, 0]}},
        {"type": "Text", "fields": {"text": "MAP", "alignment": "MiddleCenter"}}]}]},
    {"name": "Sensitivity", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
        "pivot": [0, 0], "anchoredPosition": [400, 100], "sizeDelta": [400, 40]}},
      {"type": "Image"},
      {"type": "Slider", "fields": {"value": 0.5,
        "onValueChanged": {"target": {"ref": "hud"}, "operation": "setSensitivity"}}}]}]}
]})";

TEST_F(UiWidgets, ScriptedTouchPressesAButtonBoundInASceneFile) {
  load(kHud);
  MapOpener* hud = rt.find("Hud")->getComponent<MapOpener>();
  Button* button = rt.find("Canvas/MapButton")->getComponent<Button>();
  play(
      "frame 1 touch 1 down 150 130\n"  // on the label, over the button
      "frame 3 touch 1 up\n");
  // Frames count from 0, so two steps run frames 0 and 1 and end just after the finger goes down.
  // The next two run frames 2 and 3, the last of which lifts it.
  frames(2);
  EXPECT_TRUE(button->isPressed());
  EXPECT_EQ(hud->pings, 1) << "the press binding ran";
  EXPECT_TRUE(hud->opened.empty()) << "no click before the finger lifts";
  EXPECT_TRUE(ui().isPointerOverWidget(1));
  frames(2);
  EXPECT_EQ(hud->opened, (std::vector<int>{2}));
  EXPECT_FALSE(button->isPressed());
  EXPECT_TRUE(ui().isPointerOverWidget(1)) << "in the frame it lifts, where it lifted";
  frames(1);
  EXPECT_FALSE(ui().isPointerOverWidget(1)) << "a finger that is up is over nothing";
}

TEST_F(UiWidgets, DragOverNoWidgetReachesNoWidget) {
  load(kHud);
  MapOpener* hud = rt.find("Hud")->getComponent<MapOpener>();
  // Finger 1 looks around on the open screen while finger 2 holds the button.
  play(
      "frame 1 to 11 touch 1 drag 700 500 1000 420\n"
      "frame 2 touch 2 down 120 120\n"
      "frame 12 touch 1 up\n");
  // After pass f the script has played frame f. Finger 1 is down from frame 1 and finger 2 from
  // frame 2, which is why the checks start at different passes.
  for (int f = 0; f < 12; ++f) {
    frames(1);
    if (f >= 1) {
      EXPECT_FALSE(ui().isPointerOverWidget(1)) << "frame " << f;
      EXPECT_NE(input().state().findTouch(1), nullptr) << "the drag itself is still input";
    }
    if (f >= 2) {
      EXPECT_TRUE(ui().isPointerOverWidget(2)) << "frame " << f;
    }
  }
  frames(2);
  // Finger 2 never lifts, so its press must not have produced a click. Finger 1 stays at y 420 or
  // higher, well above both widgets.
  EXPECT_TRUE(hud->opened.empty());
  EXPECT_TRUE(hud->sensitivities.empty());
  EXPECT_EQ(hud->pings, 1) << "only finger 2 pressed the button";
  EXPECT_FALSE(ui().isPointerOverWidget(3)) << "a finger that is not down";
}

TEST_F(UiWidgets, PressReleaseAndClickRules) {
  GameObject& c = canvas();
  GameObject& target = scene().createObject("Target");
  target.addComponent<MapOpener>();
  Button& b = image(c, "B", 100, 100, 200, 100).addComponent<Button>();
  int presses = 0, releases = 0, clicks = 0;
  // The counters are captured by reference, so resetting them at the top of each case is enough
  // and the listeners are added only once.
  b.onPress.addListener([&] { ++presses; });
  b.onRelease.addListener([&] { ++releases; });
  b.onClick.addListener([&] { ++clicks; });

  struct Case {
    const char* what;
    const char* script;
    int presses, releases, clicks;
    std::function<void()> setup;
  };
  // A click needs the finger to go down on the button and to lift over it, wherever it went in
  // between. Sliding off and back gives one press and one release, not two of each. With two
  // fingers the press and release are shared, but each lift over the button clicks. A cancelled
  // touch releases without clicking.
  const Case cases[] = {
      {"tap", "frame 0 touch 1 tap 150 150", 1, 1, 1, nullptr},
      {"slide off, then lift", "frame 0 to 3 touch 1 drag 150 150 600 150\nframe 4 touch 1 up", 1,
       1, 0, nullptr},
      {"slide off and back on",
       "frame 0 to 4 touch 1 drag 150 150 600 150\n"
       "frame 5 to 8 touch 1 drag 600 150 160 150\nframe 9 touch 1 up",
       1, 1, 1, nullptr},
      {"press elsewhere, lift on it",
       "frame 0 to 3 touch 1 drag 600 150 150 150\nframe 4 touch 1 up", 0, 0, 0, nullptr},
      {"two fingers: one press, one release, a click each",
       "frame 0 touch 1 down 150 150\nframe 1 touch 2 down 200 150\n"
       "frame 3 touch 1 up\nframe 5 touch 2 up",
       1, 1, 2, nullptr},
      {"cancelled by the system", "frame 0 touch 1 down 150 150\nframe 2 touch 1 cancel", 1, 1, 0,
       nullptr},
      {"not interactable", "frame 0 touch 1 tap 150 150", 0, 0, 0, [&] { b.interactable = false; }},
      {"locked by a group", "frame 0 touch 1 tap 150 150", 0, 0, 0,
       [&] { c.addComponent<CanvasGroup>().interactable = false; }},
  };
  for (const Case& k : cases) {
    presses = releases = clicks = 0;
    // This and the loop below undo what an earlier case's setup changed. They have to come before
    // the setup of this case, or they would cancel it.
    b.interactable = true;
    for (CanvasGroup* g : c.getComponents<CanvasGroup>()) destroy(g);
    frames(1);  // let the destroys land
    if (k.setup) k.setup();
    // Each case installs a fresh input source, so its script starts again at frame 0 however many
    // frames have already run.
    play(k.script);
    // The longest script ends at frame 9, so twelve frames play any of them to the end and leave
    // the button released.
    frames(12);
    EXPECT_EQ(presses, k.presses) << k.what;
    EXPECT_EQ(releases, k.releases) << k.what;
    EXPECT_EQ(clicks, k.clicks) << k.what;
    EXPECT_FALSE(b.isPressed()) << k.what;
  }
}

TEST_F(UiWidgets, RunTimeListenersComeAndGoButSceneBindingsStay) {
  load(kHud);
  MapOpener* hud = rt.find("Hud")->getComponent<MapOpener>();
  Button* button = rt.find("Canvas/MapButton")->getComponent<Button>();
  int extra = 0;
  button->onClick.addListener([&] { ++extra; });
  const auto second = button->onClick.addListener([&] { extra += 10; });
  // Calling click directly goes through the same listeners and bindings without any touch. The
  // first click adds 1 + 10 = 11. Once the second listener is removed, the next adds 1, and after
  // all are removed nothing is added.
  button->click();
  EXPECT_EQ(extra, 11);
  button->onClick.removeListener(second);
  button->click();
  EXPECT_EQ(extra, 12);
  button->onClick.removeAllListeners();
  button->click();
  EXPECT_EQ(extra, 12);
  // Three clicks so far have each reached the scene's binding with its argument 2, whatever
  // happened to the listeners added in code.
  EXPECT_EQ(hud->opened, (std::vector<int>{2, 2, 2})) << "the scene's binding is kept";
  button->interactable = false;
  button->click();
  EXPECT_EQ(hud->opened.size(), 3u) << "a locked button does not click";
}

TEST_F(UiWidgets, ABindingToAMissingOperationFailsTheLoad) {
  auto s = rt.makeScene("Bad", 0);
  // The scene is built directly and not through load, because load asserts success and this build
  // is expected to fail. The error has to name the object, component, field and operation, so that
  // a mistake in a large scene file can be found.
  const BuildResult r = buildSceneFromText(*s, R"({"objects": [
    {"id": "hud", "name": "Hud", "components": [{"type": "MapOpener"}]},
    {"name": "B", "components": [{"type": "Button", "fields": {"onClick": [
      {"target": {"ref": "hud"}, "operation": "OnClickMapp", "arg": 1}]}}]}]})",
                                           "bad.json");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("object 'B' component 'Button' field 'onClick'"), std::string::npos)
      << r.error;
  EXPECT_NE(r.error.find("OnClickMapp"), std::string::npos) << r.error;
}

TEST_F(UiWidgets, SliderFollowsTheFingerAndNotifiesOnlyOnChange) {
  load(kHud);
  MapOpener* hud = rt.find("Hud")->getComponent<MapOpener>();
  Slider* slider = rt.find("Canvas/Sensitivity")->getComponent<Slider>();
  EXPECT_FLOAT_EQ(slider->value(), 0.5f) << "from the scene, without a notification";
  EXPECT_TRUE(hud->sensitivities.empty());

  // The slider spans x 400..800: a press at 500 is a quarter, a drag to 700 three quarters.
  play(
      "frame 0 touch 1 down 500 120\nframe 1 to 3 touch 1 drag 500 120 700 120\n"
      "frame 4 touch 1 move 900 120\nframe 5 touch 1 up");
  // Positions map along the width of 400: (500 - 400) / 400 = 0.25 and (700 - 400) / 400 = 0.75,
  // while 900 lies past the end and is held at 1.
  frames(8);
  ASSERT_FALSE(hud->sensitivities.empty());
  EXPECT_FLOAT_EQ(hud->sensitivities.front(), 0.25f) << "a binding with no arg gets the value";
  // The entry before last is still 0.75, which shows that lifting the finger at the same place did
  // not report 1 a second time.
  EXPECT_FLOAT_EQ(hud->sensitivities[hud->sensitivities.size() - 2], 0.75f);
  EXPECT_FLOAT_EQ(hud->sensitivities.back(), 1.0f) << "past the end is the end";
  EXPECT_FLOAT_EQ(slider->value(), 1.0f);

  hud->sensitivities.clear();
  slider->setValue(1.0f);  // unchanged
  slider->setValueWithoutNotify(0.3f);
  EXPECT_TRUE(hud->sensitivities.empty());
  EXPECT_FLOAT_EQ(slider->value(), 0.3f);
  slider->setValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(slider->value(), 0.3f) << "NaN is refused";
  // The value is 0.3 at this point, so being clamped to 1 is a real change and notifies exactly
  // once, with the clamped value and not with 7.
  slider->setValue(7);
  EXPECT_EQ(hud->sensitivities, (std::vector<float>{1.0f})) << "clamped to the range";

  slider->minValue = 0;
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  // Whole numbers round to the nearest, so 3.6 becomes 4. The normalized value is worked out from
  // the rounded one: 4 / 10 = 0.4.
  slider->setValue(3.6f);
  EXPECT_FLOAT_EQ(slider->value(), 4);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.4f);
}

TEST_F(UiWidgets, SliderMovesItsFillAndHandle) {
  GameObject& c = canvas();
  GameObject& s = image(c, "S", 100, 100, 200, 20);
  GameObject& fill = image(s, "Fill", 0, 0, 0, 0);
  GameObject& handle = image(s, "Handle", 0, 0, 10, 10);
  Slider& slider = s.addComponent<Slider>();
  slider.fillRect = &fill;
  slider.handleRect = &handle;
  slider.direction = Slider::Direction::RightToLeft;
  slider.setValue(0.25f);
  // Running right to left, a value of 0.25 fills the right-hand quarter, so the fill is anchored
  // from 1 - 0.25 = 0.75 to 1. The handle sits at the moving edge, also 0.75.
  EXPECT_EQ(fill.getComponent<RectTransform>()->anchorMin, (Vector2{0.75f, 0}));
  EXPECT_EQ(fill.getComponent<RectTransform>()->anchorMax, (Vector2{1, 1}));
  EXPECT_EQ(handle.getComponent<RectTransform>()->anchorMin, (Vector2{0.75f, 0}));
  slider.interactable = false;
  // The tap is near the left end, far from the current value, so a slider that still reacted would
  // clearly change.
  play("frame 0 touch 1 tap 110 110");
  frames(3);
  EXPECT_FLOAT_EQ(slider.value(), 0.25f) << "a locked slider ignores touches";
}

TEST_F(UiWidgets, JoystickReadsTwoAxesWithADeadZoneAndCentresOnRelease) {
  GameObject& c = canvas();
  GameObject& stick = image(c, "Stick", 100, 100, 200, 200);  // centre 200, 200; reach 100
  GameObject& knob = image(stick, "Knob", 0, 0, 60, 60);
  TouchJoystick& j = stick.addComponent<TouchJoystick>();
  j.knob = &knob;
  j.deadZone = 0.1f;

  play(
      "frame 0 touch 4 down 200 200\n"
      "frame 1 touch 4 move 300 200\n"
      "frame 2 touch 4 move 250 200\n"
      "frame 3 touch 4 move 205 200\n"
      "frame 4 touch 4 move 200 0\n"
      "frame 5 touch 4 move 270.710678 270.710678\n"
      "frame 5 touch 7 down 210 210\n"  // a second finger does not take the stick
      "frame 6 touch 4 up 260 200\n");
  struct Expect {
    Vector2 value;
    Vector2 knob;
  };
  // Row f is the state after script frame f. The axis value is rescaled outside the dead zone, so
  // that it starts from 0 at the zone's edge: an offset of 50 out of 100 gives (0.5 - 0.1) / (1 -
  // 0.1) = 0.4444. The knob shows the plain offset, limited to the reach of 100, so it moves by 5
  // even where the value is still 0. The diagonal offset has a length of 100, so it counts as full
  // deflection, not more.
  const Expect table[] = {
      {{0, 0}, {0, 0}},                                    // at the centre
      {{1, 0}, {100, 0}},                                  // full right
      {{0.4444444f, 0}, {50, 0}},                          // half way, less the dead zone
      {{0, 0}, {5, 0}},                                    // inside the dead zone
      {{0, -1}, {0, -100}},                                // beyond the reach: clamped
      {{0.7071068f, 0.7071068f}, {70.71068f, 70.71068f}},  // diagonal at full reach
      {{0, 0}, {0, 0}},                                    // released: centred
  };
  for (std::size_t f = 0; f < std::size(table); ++f) {
    frames(1);
    EXPECT_NEAR(j.horizontal(), table[f].value.x, 1e-4f) << "frame " << f;
    EXPECT_NEAR(j.vertical(), table[f].value.y, 1e-4f) << "frame " << f;
    // The joystick's value is also published as a named input axis, which must agree with it in
    // the same frame.
    EXPECT_NEAR(input().state().axis("Joystick Move X"), table[f].value.x, 1e-4f) << f;
    EXPECT_NEAR(input().state().axis("Joystick Move Y"), table[f].value.y, 1e-4f) << f;
    const Vector2 k = knob.getComponent<RectTransform>()->anchoredPosition;
    EXPECT_NEAR(k.x, table[f].knob.x, 1e-3f) << "frame " << f;
    EXPECT_NEAR(k.y, table[f].knob.y, 1e-3f) << "frame " << f;
  }
  // Finger 7 is still down on the stick when finger 4 lifts. The stick is not handed over to it
  // and stays free.
  EXPECT_FALSE(j.isHeld());
  EXPECT_TRUE(ui().isPointerOverWidget(7)) << "the second finger is over the stick";
}

TEST_F(UiWidgets, JoystickLetGoWhenDisabled) {
  GameObject& c = canvas();
  TouchJoystick& j = image(c, "Stick", 100, 100, 200, 200).addComponent<TouchJoystick>();
  j.horizontalAxis = "";  // writes only the vertical axis
  // The finger moves up by 100, the full reach, and never lifts. Only switching the object off can
  // end the hold.
  play("frame 0 touch 1 down 200 200\nframe 1 touch 1 move 200 300\n");
  frames(2);
  EXPECT_FLOAT_EQ(input().state().axis("Joystick Move Y"), 1);
  j.gameObject().setActive(false);
  // The hold and the value are cleared as soon as the object is switched off, without waiting for
  // a step. The input axis is checked after one more frame.
  EXPECT_FALSE(j.isHeld());
  EXPECT_EQ(j.value(), (Vector2{0, 0}));
  frames(1);
  EXPECT_FLOAT_EQ(input().state().axis("Joystick Move Y"), 0);
}

}  // namespace
}  // namespace engine
