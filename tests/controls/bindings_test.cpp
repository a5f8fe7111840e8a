// Actions, their default inputs, rebinding and the bindings the profile keeps.
#include <gtest/gtest.h>

#include "controls/action_state.h"
#include "controls/bindings.h"
#include "engine/core/log.h"
#include "engine/input/input_state.h"
#include "engine/platform/settings_store.h"
#include "tests/support/temp_dir.h"

namespace kestrel::controls {
namespace {

using engine::Key;
using engine::MouseButton;

// Follows bindings from their defaults to the frame in which an action fires. The first tests use
// Bindings alone: lookups in both directions, the text form of an input, and rebinding. The next
// ones pass bindings through a SettingsStore, where save writes text such as "Pad:A Key:J" and
// load falls back to defaults action by action. The last test feeds sets of held keys through
// Frames, which hands them to an InputState and then lets ActionState read that state with the
// current bindings.
TEST(Bindings, DefaultsGiveEachActionTheInputsPlayersExpect) {
  const Bindings b = Bindings::defaults();
  struct Case {
    InputCode input;
    Action action;
  };
  // Several inputs may share one action, as Escape and P share Pause, so the rows run from input
  // to action and not the other way round.
  for (const Case c : {
           Case{InputCode::mouse(MouseButton::Left), Action::Fire},
           Case{InputCode::mouse(MouseButton::Right), Action::Aim},
           Case{InputCode::wheel(WheelStep::Down), Action::NextWeapon},
           Case{InputCode::wheel(WheelStep::Up), Action::PreviousWeapon},
           Case{InputCode::key(Key::R), Action::Reload},
           Case{InputCode::key(Key::G), Action::Grenade},
           Case{InputCode::key(Key::F), Action::FlashBang},
           Case{InputCode::key(Key::E), Action::Use},
           Case{InputCode::key(Key::Escape), Action::Pause},
           Case{InputCode::key(Key::P), Action::Pause},
           Case{InputCode::key(Key::Tab), Action::Map},
           Case{InputCode::key(Key::M), Action::Map},
           Case{InputCode::key(Key::C), Action::Crouch},
           Case{InputCode::key(Key::LeftCtrl), Action::Crouch},
           Case{InputCode::key(Key::Space), Action::Jump},
           Case{InputCode::key(Key::LeftShift), Action::Sprint},
           Case{InputCode::key(Key::W), Action::MoveForward},
           Case{InputCode::key(Key::Num1), Action::Weapon1},
           Case{InputCode::key(Key::Num9), Action::Weapon9},
           Case{InputCode::trigger(Trigger::Right), Action::Fire},
           Case{InputCode::trigger(Trigger::Left), Action::Aim},
           Case{InputCode::pad(engine::PadButton::A), Action::Jump},
           Case{InputCode::pad(engine::PadButton::B), Action::Crouch},
           Case{InputCode::pad(engine::PadButton::X), Action::Reload},
           Case{InputCode::pad(engine::PadButton::RightShoulder), Action::Grenade},
           Case{InputCode::pad(engine::PadButton::Y), Action::Use},
           Case{InputCode::pad(engine::PadButton::Start), Action::Pause},
       }) {
    EXPECT_EQ(b.actionOf(c.input), c.action) << formatInputCode(c.input);
  }
  // No input acts for two actions.
  for (Action a : allActions())
    for (InputCode c : b.inputs(a)) EXPECT_EQ(b.actionOf(c), a) << formatInputCode(c);
}

// The texts in the first loop are the canonical spellings: parsing and then formatting must give
// back exactly the same characters. Stored bindings use this form, so changing a spelling would
// orphan what profiles already hold.
TEST(Bindings, InputTextsRoundTripAndRefuseWhatTheyDoNotKnow) {
  for (const char* text :
       {"Key:R", "Key:Escape", "Mouse:left", "Wheel:down", "Pad:RightTrigger", "Pad:DpadUp"}) {
    const auto code = parseInputCode(text);
    // Stops here on a failed parse, because the next line dereferences the result.
    ASSERT_TRUE(code) << text;
    EXPECT_EQ(formatInputCode(*code), text);
  }
  EXPECT_EQ(parseInputCode("key:r"), InputCode::key(Key::R)) << "case-insensitive";
  // Every input the engine knows has a label for the controls page.
  for (int k = 0; k < engine::kKeyCount; ++k)
    EXPECT_NE(inputCodeLabel(InputCode::key(Key(k))), "") << k;
  // The index is cast straight to the enum, so a button added below the count without a label
  // fails here with its number.
  for (int b = 0; b < engine::kMouseButtonCount; ++b)
    EXPECT_NE(inputCodeLabel(InputCode::mouse(MouseButton(b))), "") << b;
  for (int b = 0; b < engine::kPadButtonCount; ++b)
    EXPECT_NE(inputCodeLabel(InputCode::pad(engine::PadButton(b))), "") << b;
  // Covers a missing kind ("R", ":R"), a missing name ("Key:"), a name unknown to its kind
  // ("Wheel:left") and an unknown kind ("Joy:A").
  for (const char* bad :
       {"", "R", "Key:", "Key:Hyper", "Mouse:side", "Wheel:left", "Pad:Z", "Joy:A", ":R"}) {
    EXPECT_FALSE(parseInputCode(bad)) << bad;
  }
  std::vector<InputCode> codes;
  // parseText returns the word it could not read, or an empty string on success, and hands the
  // inputs back through its second argument. Three words with Key:R twice leave two codes.
  EXPECT_EQ(Bindings::parseText("  Key:R   Pad:X Key:R ", codes), "");
  EXPECT_EQ(codes.size(), 2u) << "blanks and repeats are dropped";
  EXPECT_EQ(Bindings::parseText("Key:R Key:Nope", codes), "Key:Nope");
}

// The new input's kind decides which side is replaced. Reload starts with R and pad X; binding G
// takes G from Grenade, drops R and leaves X.
TEST(Bindings, ARebindReplacesTheSameSideAndTakesTheInputFromItsOldAction) {
  Bindings b = Bindings::defaults();
  b.rebind(Action::Reload, InputCode::key(Key::G));
  EXPECT_EQ(b.actionOf(InputCode::key(Key::G)), Action::Reload);
  EXPECT_FALSE(b.actionOf(InputCode::key(Key::R))) << "the old key acts for nothing";
  // The second argument of inputsFor picks the side: true for the pad, false for keyboard and
  // mouse.
  EXPECT_EQ(b.inputsFor(Action::Reload, true), std::vector{InputCode::pad(engine::PadButton::X)})
      << "the pad side is untouched";
  EXPECT_TRUE(b.inputsFor(Action::Grenade, false).empty()) << "G left the grenade";
  // A mouse button counts as the keyboard side: it replaces the keys.
  b.rebind(Action::Pause, InputCode::mouse(MouseButton::Middle));
  // Pause had two keys, Escape and P; one rebind clears both, so the list holds a single entry.
  EXPECT_EQ(b.inputsFor(Action::Pause, false), std::vector{InputCode::mouse(MouseButton::Middle)});
}

// Each block opens its own store on the same file, and the first store is destroyed before the
// second opens. The second block therefore sees what reached the disk, as a restart would.
TEST(Bindings, TheProfileKeepsRebindsAcrossARestartAndResetForgetsThem) {
  test_support::TempDir dir;
  {
    auto store = engine::SettingsStore::openFile(dir / "profile.db");
    Bindings b = Bindings::load(store);
    b.rebind(Action::Jump, InputCode::key(Key::J));
    b.save(store);
    // Jump starts with Space and pad A. Space is removed, A stays and J goes in behind it, which
    // gives this order.
    EXPECT_EQ(store.getString("Controls.Jump"), "Pad:A Key:J");
  }
  {
    auto store = engine::SettingsStore::openFile(dir / "profile.db");
    Bindings b = Bindings::load(store);
    EXPECT_EQ(b.actionOf(InputCode::key(Key::J)), Action::Jump);
    // A stored list replaces the action's defaults and is not added to them; otherwise Space would
    // still jump.
    EXPECT_FALSE(b.actionOf(InputCode::key(Key::Space)));
    Bindings::resetStored(store);
    EXPECT_FALSE(store.hasKey("Controls.Jump"));
    // With the stored key gone, a fresh load finds nothing for Jump and takes the default again.
    EXPECT_EQ(Bindings::load(store).actionOf(InputCode::key(Key::Space)), Action::Jump);
  }
}

// Sets three odd entries side by side: an unknown input name, a number where text belongs, and an
// empty text. The first two fall back to defaults, while the empty one counts as a valid choice.
TEST(Bindings, UnreadableStoredBindingsKeepTheirDefaultsAndSayWhere) {
  auto store = engine::SettingsStore::inMemory();
  store.setString("Controls.Fire", "Key:Hyper");
  store.setInt("Controls.Reload", 7);
  store.setString("Controls.Use", "");  // unbound on purpose: stays unbound
  // Has to exist before load runs, since the messages checked below are logged during it.
  engine::LogCapture log;
  const Bindings b = Bindings::load(store);
  EXPECT_EQ(b.actionOf(InputCode::mouse(MouseButton::Left)), Action::Fire);
  EXPECT_EQ(b.actionOf(InputCode::key(Key::R)), Action::Reload);
  EXPECT_TRUE(b.inputs(Action::Use).empty());
  EXPECT_TRUE(log.contains("\"Controls.Fire\" names an unknown input 'Key:Hyper'"));
  EXPECT_TRUE(log.contains("\"Controls.Reload\" is not a list of inputs"));
  EXPECT_EQ(store.getString("Controls.Fire"), "Key:Hyper") << "nothing stored is lost";
}

// Frames of keys and buttons through the engine's own input state.
class Frames {
 public:
  // Takes everything that is down in this frame; a key left out counts as up.
  void step(std::initializer_list<Key> keys, std::initializer_list<MouseButton> buttons = {}) {
    engine::InputFrame f;
    for (Key k : keys) f.keys.set(static_cast<std::size_t>(k));
    for (MouseButton b : buttons) f.mouseButtons.set(static_cast<std::size_t>(b));
    // The state must take in the new frame before the actions read it, or they would act on the
    // previous one.
    state_.beginFrame(f, 1.0f / 60);
    actions.read(state_, bindings);
  }
  // Public so that a test can rebind between steps; the next step reads with the new bindings.
  Bindings bindings = Bindings::defaults();
  ActionState actions;

 private:
  engine::InputState state_;
};

// An action is down while at least one of its inputs is. C, then C with Ctrl, then Ctrl alone,
// then nothing makes one press and one release of Crouch.
TEST(ActionState, ActionsGoDownHoldAndComeUpWithAnyOfTheirInputs) {
  Frames f;
  f.step({Key::C});
  EXPECT_TRUE(f.actions.pressed(Action::Crouch));
  EXPECT_TRUE(f.actions.held(Action::Crouch));
  f.step({Key::C, Key::LeftCtrl});
  EXPECT_FALSE(f.actions.pressed(Action::Crouch)) << "a second input of a held action";
  f.step({Key::LeftCtrl}, {MouseButton::Left});
  EXPECT_FALSE(f.actions.released(Action::Crouch)) << "still held by Ctrl";
  EXPECT_TRUE(f.actions.pressed(Action::Fire));
  f.step({});
  EXPECT_TRUE(f.actions.released(Action::Crouch));
  EXPECT_TRUE(f.actions.released(Action::Fire));
  EXPECT_FALSE(f.actions.held(Action::Fire));
  f.bindings.rebind(Action::Fire, InputCode::key(Key::K));
  f.step({}, {MouseButton::Left});
  EXPECT_FALSE(f.actions.pressed(Action::Fire)) << "the old input no longer acts";
  f.step({Key::K});
  EXPECT_TRUE(f.actions.pressed(Action::Fire));
}

}  // namespace
}  // namespace kestrel::controls
