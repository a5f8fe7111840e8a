/*
 * Tests the animator state machine without a runtime: JSON text is parsed into a shared
 * controller, an AnimatorState plays it, and each test sets parameters or calls play, advances
 * time with update, and reads back the state, the normalized time, the events or the pose. Three
 * controllers serve the playing tests: kLocomotion for transitions and playback, kStepping for
 * events, kPosed for poses. The last part feeds the parser broken JSON and checks that the error
 * names the file and the entry, then loads the controllers in the data directory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/anim/animator_state.h"

namespace engine {
namespace {

// A load error is recorded with its message but does not stop the test, which goes on with
// whatever controller came back. The name "test.json" reappears in the log lines that the
// unknown-names test checks.
std::shared_ptr<const AnimatorController> parse(const std::string& json) {
  auto load = parseAnimatorController(json, "test.json");
  EXPECT_TRUE(load) << load.error;
  return load.controller;
}

// A character-like machine used by most tests. Lengths are 1 s unless stated.
const char* kLocomotion = R"({
  "parameters": [
    {"name": "Speed", "type": "float"},
    {"name": "AnimState", "type": "int"},
    {"name": "Crouch", "type": "bool"},
    {"name": "Fire", "type": "trigger"},
    {"name": "Reload", "type": "trigger"},
    {"name": "Die", "type": "trigger"},
    {"name": "Flinch", "type": "trigger"},
    {"name": "Aim", "type": "bool", "default": false}
  ],
  "layers": [{
    "name": "Base",
    "defaultState": "Idle",
    "states": [
      {"name": "Idle", "loop": true, "transitions": [
        {"to": "Walk", "conditions": [["Speed", "greater", 0.1]]},
        {"to": "Crouch", "conditions": [["Crouch", "if"]]},
        {"to": "Fire", "conditions": [["Fire", "if"]]},
        {"to": "Attack", "conditions": [["AnimState", "equals", 3]]},
        {"to": "Look", "conditions": [["Aim", "if"]], "exitTime": 0.5}
      ]},
      {"name": "Walk", "loop": true, "transitions": [
        {"to": "Run", "conditions": [["Speed", "greater", 0.6]]},
        {"to": "Idle", "conditions": [["Speed", "less", 0.1]], "duration": 0.25}
      ]},
      {"name": "Run", "loop": true},
      {"name": "Crouch", "loop": true, "transitions": [
        {"to": "Idle", "conditions": [["Crouch", "ifNot"]]}
      ]},
      {"name": "Fire", "length": 0.5, "transitions": [{"to": "Idle", "exitTime": 1.0}]},
      {"name": "Attack", "loop": true, "transitions": [
        {"to": "Idle", "conditions": [["AnimState", "notEqual", 3]]}
      ]},
      {"name": "Look", "loop": true},
      {"name": "Die", "length": 2},
      {"name": "Hit", "length": 0.5}
    ],
    "anyState": [
      {"to": "Die", "conditions": [["Die", "if"]]},
      {"to": "Hit", "conditions": [["Flinch", "if"]], "canTransitionToSelf": true}
    ]
  }, {
    "name": "Upper",
    "weight": 0.5,
    "states": [{"name": "Empty", "loop": true}, {"name": "Rifle_Reload_2", "length": 2}]
  }]
})";

// The name becomes the suffix of the generated test, so it must be unique in the table and hold
// only letters, digits or underscores.
struct TransitionCase {
  const char* name;
  std::function<void(AnimatorState&)> steps;  // sets parameters and updates
  const char* state;                          // layer 0 afterwards
};

class AnimatorTransitions : public ::testing::TestWithParam<TransitionCase> {};

// Any line the machine logs fails the case, so a misspelt parameter in the table cannot pass as
// "nothing happened".
TEST_P(AnimatorTransitions, EndsInExpectedState) {
  AnimatorState a(parse(kLocomotion));
  a.setLogSink([](std::string_view line) { ADD_FAILURE() << line; });
  GetParam().steps(a);
  EXPECT_EQ(a.currentStateName(0), GetParam().state);
}

// Timing behind the table: update first advances the current state by dt, then takes at most one
// transition, and the state it enters starts at 0. Transitions without a duration switch at once.
INSTANTIATE_TEST_SUITE_P(
    Table, AnimatorTransitions,
    ::testing::Values(TransitionCase{"StartsInDefaultState", [](AnimatorState&) {}, "Idle"},
                      TransitionCase{"FloatAboveThreshold",
                                     [](AnimatorState& a) {
                                       // 0.5 is over Idle's threshold of 0.1 but under Walk's 0.6,
                                       // so Walk is also where it would stay.
                                       a.setFloat("Speed", 0.5f);
                                       a.update(0.02f);
                                     },
                                     "Walk"},
                      TransitionCase{"FloatAtThresholdIsNotGreater",
                                     [](AnimatorState& a) {
                                       // "greater" is strict. The comparison has to be made in
                                       // float: as a double, 0.1f is slightly more than 0.1 and
                                       // the transition would fire.
                                       a.setFloat("Speed", 0.1f);
                                       a.update(0.02f);
                                     },
                                     "Idle"},
                      TransitionCase{"OneTransitionPerUpdate",
                                     [](AnimatorState& a) {
                                       // 1.0 satisfies both Idle to Walk and Walk to Run, yet a
                                       // single update makes only the first hop.
                                       a.setFloat("Speed", 1.0f);
                                       a.update(0.02f);
                                     },
                                     "Walk"},
                      TransitionCase{"SecondUpdateTakesNextHop",
                                     [](AnimatorState& a) {
                                       a.setFloat("Speed", 1.0f);
                                       a.update(0.02f);
                                       a.update(0.02f);
                                     },
                                     "Run"},
                      TransitionCase{"ZeroDtStillEvaluates",
                                     [](AnimatorState& a) {
                                       // Conditions are looked at even when no time passes; other
                                       // tests here use update(0) to start a fade without moving
                                       // anything.
                                       a.setBool("Crouch", true);
                                       a.update(0);
                                     },
                                     "Crouch"},
                      TransitionCase{"BoolIfNotReturns",
                                     [](AnimatorState& a) {
                                       // Neither direction has a duration or an exit time, so each
                                       // update completes one switch: in, then out again.
                                       a.setBool("Crouch", true);
                                       a.update(0.02f);
                                       a.setBool("Crouch", false);
                                       a.update(0.02f);
                                     },
                                     "Idle"},
                      TransitionCase{"IntEquals",
                                     [](AnimatorState& a) {
                                       a.setInteger("AnimState", 3);
                                       a.update(0.02f);
                                     },
                                     "Attack"},
                      TransitionCase{"IntNotEqualLeaves",
                                     [](AnimatorState& a) {
                                       // The value 2 makes "notEqual 3" true. Idle does not send
                                       // it straight back, since its own condition wants exactly
                                       // 3.
                                       a.setInteger("AnimState", 3);
                                       a.update(0.02f);
                                       a.setInteger("AnimState", 2);
                                       a.update(0.02f);
                                     },
                                     "Idle"},
                      TransitionCase{"IntOtherValueStays",
                                     [](AnimatorState& a) {
                                       // No transition out of Idle asks for 2, so a changed
                                       // parameter alone moves nothing.
                                       a.setInteger("AnimState", 2);
                                       a.update(0.02f);
                                     },
                                     "Idle"},
                      TransitionCase{"TriggerFires",
                                     [](AnimatorState& a) {
                                       a.setTrigger("Fire");
                                       a.update(0.02f);
                                     },
                                     "Fire"},
                      TransitionCase{"ExitTimeNotYetReached",
                                     [](AnimatorState& a) {
                                       // Fire lasts 0.5 s and starts at 0 when entered, so 0.4 s
                                       // brings it to 0.8, short of its exit time of 1.0.
                                       a.setTrigger("Fire");
                                       a.update(0.02f);
                                       a.update(0.4f);
                                     },
                                     "Fire"},
                      TransitionCase{"ExitTimeReturns",
                                     [](AnimatorState& a) {
                                       // 0.5 s of a 0.5 s state is exactly 1.0, and reaching the
                                       // exit time is enough; it need not be passed.
                                       a.setTrigger("Fire");
                                       a.update(0.02f);
                                       a.update(0.5f);
                                     },
                                     "Idle"},
                      TransitionCase{"AnyStateBeatsOwnTransitions",
                                     [](AnimatorState& a) {
                                       // Both Idle to Walk and any state to Die hold in this
                                       // update; the any-state list is tried first.
                                       a.setFloat("Speed", 1.0f);
                                       a.setTrigger("Die");
                                       a.update(0.02f);
                                     },
                                     "Die"},
                      TransitionCase{"AnyStateFromAnywhere",
                                     [](AnimatorState& a) {
                                       // Crouch has no transition to Die of its own, so only the
                                       // any-state list can lead there.
                                       a.setBool("Crouch", true);
                                       a.update(0.02f);
                                       a.setTrigger("Die");
                                       a.update(0.02f);
                                     },
                                     "Die"},
                      TransitionCase{"LoopExitTimeWaitsForItsPoint",
                                     [](AnimatorState& a) {
                                       a.update(0.6f);  // past 0.5 before the condition holds
                                       a.setBool("Aim", true);
                                       a.update(0.3f);  // 0.9: the point is not crossed again
                                     },
                                     "Idle"},
                      TransitionCase{"LoopExitTimeNextPass",
                                     [](AnimatorState& a) {
                                       // An exit time of 0.5 on a looping state comes round at
                                       // 0.5, 1.5 and so on, and the condition must hold in the
                                       // update that crosses it. Here 0.6 to 0.9 crosses none,
                                       // then 0.9 to 1.55 crosses 1.5.
                                       a.update(0.6f);
                                       a.setBool("Aim", true);
                                       a.update(0.3f);
                                       a.update(0.65f);  // 1.55 crosses 1.5
                                     },
                                     "Look"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A trigger stays set until a transition that names it is taken or it is reset by hand. getBool
// reads a trigger as well as a bool, which is how the test sees whether one is still pending.
TEST(AnimatorTriggers, ConsumedOnlyByTheTransitionThatUsesThem) {
  AnimatorState a(parse(kLocomotion));
  a.setTrigger("Fire");
  a.setTrigger("Reload");  // no transition out of Idle uses it
  a.update(0.02f);
  EXPECT_EQ(a.currentStateName(), "Fire");
  EXPECT_FALSE(a.getBool("Fire"));
  EXPECT_TRUE(a.getBool("Reload"));
  a.resetTrigger("Reload");
  EXPECT_FALSE(a.getBool("Reload"));
}

// Die leaves canTransitionToSelf at its default and Hit sets it, so the two halves show both sides
// of the rule.
TEST(AnimatorTriggers, AnyStateToItselfKeepsTriggerUnlessAllowed) {
  AnimatorState a(parse(kLocomotion));
  a.setTrigger("Die");
  a.update(0.02f);
  a.update(0.5f);
  a.setTrigger("Die");
  // Die has run 0.5 + 0.1 s of its 2 s, hence 0.30 below. The 0.02 s update that entered it does
  // not count, as a state starts at 0 on entry.
  a.update(0.1f);
  EXPECT_EQ(a.currentStateName(), "Die");
  EXPECT_NEAR(a.currentNormalizedTime(), 0.30f, 1e-4f);  // not restarted
  EXPECT_TRUE(a.getBool("Die"));                         // not consumed
  // Die is still pending here. Left set, it would pull the machine out of Hit at the next update,
  // because from Hit the transition to Die is allowed again.
  a.resetTrigger("Die");

  a.setTrigger("Flinch");
  a.update(0.02f);
  a.update(0.1f);
  a.setTrigger("Flinch");  // this one may restart itself
  // Hit would stand at 0.4 after 0.2 s of its 0.5 s, but the restart at the end of this update
  // puts it back to 0 and uses up the trigger.
  a.update(0.1f);
  EXPECT_EQ(a.currentStateName(), "Hit");
  EXPECT_NEAR(a.currentNormalizedTime(), 0.0f, 1e-4f);
  EXPECT_FALSE(a.getBool("Flinch"));
}

// While a fade runs, the source is still the current state and the target is reported as the next
// one; the names change over when the duration has passed.
TEST(AnimatorTransitionsTimed, CrossFadeKeepsSourceCurrentUntilItEnds) {
  AnimatorState a(parse(kLocomotion));
  a.setFloat("Speed", 0.5f);
  a.update(0.02f);
  a.setFloat("Speed", 0);
  a.update(0.1f);  // Walk -> Idle with a 0.25 s cross-fade starts here
  EXPECT_EQ(a.currentStateName(), "Walk");
  EXPECT_TRUE(a.isInTransition());
  EXPECT_EQ(a.nextStateName(), "Idle");
  // The update that started the fade adds nothing to it, so 0.2 s leaves it unfinished and the
  // 0.05 s that follows completes the 0.25 s.
  a.update(0.2f);
  EXPECT_TRUE(a.isInTransition());
  a.update(0.05f);
  EXPECT_FALSE(a.isInTransition());
  EXPECT_EQ(a.currentStateName(), "Idle");
  EXPECT_EQ(a.nextStateName(), "");
  EXPECT_NEAR(a.currentNormalizedTime(), 0.25f, 1e-5f);  // Idle ran during the fade
}

TEST(AnimatorPlayback, PlaySpeedAndEnabled) {
  AnimatorState a(parse(kLocomotion));
  // 0.3 lies between Walk's two thresholds, under 0.6 for Run and not under 0.1 for Idle, so no
  // transition disturbs the times checked below.
  a.setFloat("Speed", 0.3f);  // keeps Walk walking
  a.play("Walk", 0, 0.5f);
  EXPECT_EQ(a.currentStateName(0), "Walk");
  EXPECT_FLOAT_EQ(a.currentNormalizedTime(0), 0.5f);
  a.update(0.25f);
  EXPECT_FLOAT_EQ(a.currentNormalizedTime(0), 0.75f);
  a.update(0.5f);
  EXPECT_FLOAT_EQ(a.currentNormalizedTime(0), 1.25f);  // loops keep counting

  // 0.25 s at double speed adds 0.5, taking 1.25 to 1.75.
  a.setSpeed(2);
  a.update(0.25f);
  EXPECT_FLOAT_EQ(a.currentNormalizedTime(0), 1.75f);
  // A negative speed is clamped to 0, so playback cannot run backwards.
  a.setSpeed(-3);
  EXPECT_EQ(a.speed(), 0);
  a.setSpeed(1);

  a.setEnabled(false);
  // 1.0 would send Walk on to Run in an enabled machine. While disabled, neither transitions nor
  // time move, but the new value is stored.
  a.setFloat("Speed", 1.0f);
  a.update(1.0f);
  EXPECT_EQ(a.currentStateName(0), "Walk");
  EXPECT_FLOAT_EQ(a.currentNormalizedTime(0), 1.75f);
  EXPECT_FLOAT_EQ(a.getFloat("Speed"), 1.0f);  // parameters still written

  // Layer -1 finds the layer holding the state; play cuts a cross-fade short.
  a.setEnabled(true);
  a.play("Rifle_Reload_2", -1, 0.25f);
  EXPECT_EQ(a.currentStateName(1), "Rifle_Reload_2");
  EXPECT_FLOAT_EQ(a.currentNormalizedTime(1), 0.25f);
  // The stored Speed of 1.0 has not moved layer 0 yet, because no update has run since the machine
  // was enabled.
  EXPECT_EQ(a.currentStateName(0), "Walk");
  EXPECT_EQ(a.layerIndex("Upper"), 1);
  EXPECT_FLOAT_EQ(a.currentStateLength(1), 2.0f);

  // A non-looping state keeps counting past its end.
  a.play("Die", 0);
  // 3 s of a 2 s state is 1.5. Die has no way out, so nothing interrupts the count.
  a.update(3.0f);
  EXPECT_FLOAT_EQ(a.currentNormalizedTime(0), 1.5f);
}

// Bad names, wrong types and bad layers are reported through the log sink and otherwise ignored,
// and a repeated mistake is reported once.
TEST(AnimatorPlayback, UnknownNamesLogOncePerNameAndChangeNothing) {
  AnimatorState a(parse(kLocomotion));
  std::vector<std::string> lines;
  a.setLogSink([&](std::string_view line) { lines.emplace_back(line); });

  a.setFloat("Sped", 1);
  a.setFloat("Sped", 2);
  // The same unknown name through another setter is not reported again.
  a.setBool("Sped", true);
  EXPECT_EQ(a.getFloat("Sped"), 0.0f);
  a.setTrigger("Jump");
  a.setInteger("Speed", 4);  // wrong type: also logged once and ignored
  a.setInteger("Speed", 5);
  a.play("Swim");
  // Naming the layer this time does not make it a new mistake either: "Swim" stays a single line.
  a.play("Swim", 0);
  a.play("Idle", 7);
  a.update(0.02f);

  // One line each, in the order first met: Sped, Jump, Speed written as an int, Swim and layer 7.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[0].find("test.json"), std::string::npos);
  EXPECT_NE(lines[0].find("'Sped'"), std::string::npos);
  EXPECT_NE(lines[1].find("'Jump'"), std::string::npos);
  EXPECT_NE(lines[2].find("is float, not int"), std::string::npos);
  EXPECT_NE(lines[3].find("'Swim'"), std::string::npos);
  EXPECT_NE(lines[4].find("layer 7"), std::string::npos);
  // The rejected integer 4 must not reach Speed. Had it been stored, the update above would have
  // taken Idle to Walk.
  EXPECT_EQ(a.getFloat("Speed"), 0.0f);
  EXPECT_EQ(a.currentStateName(), "Idle");
  // Asking for a layer out of range gives an empty name.
  EXPECT_EQ(a.currentStateName(9), "");
}

// An animator may exist before it has a controller or after a failed load, so every call used here
// has to do nothing without one. The empty sink swallows whatever is logged about the unknown
// names.
TEST(AnimatorPlayback, NullControllerIsInert) {
  AnimatorState a(nullptr);
  a.setLogSink([](std::string_view) {});
  a.setFloat("x", 1);
  a.play("Idle");
  a.update(1);
  EXPECT_EQ(a.layerCount(), 0);
  EXPECT_EQ(a.currentStateName(), "");
  EXPECT_TRUE(a.pose().joints.empty());
}

// --- animation events ---

const char* kStepping = R"({
  "parameters": [{"name": "Stop", "type": "trigger"}],
  "layers": [{
    "name": "Base",
    "states": [
      {"name": "Walk", "length": 1, "loop": true,
       "events": [{"time": 0.75, "operation": "FootstepRight", "argument": 2},
                  {"time": 0.25, "operation": "FootstepLeft", "argument": "left"}],
       "transitions": [{"to": "Stand", "conditions": [["Stop", "if"]], "duration": 0.5}]},
      {"name": "Stand", "length": 1,
       "events": [{"time": 0.0, "operation": "Settle"}, {"time": 1.0, "operation": "Done", "argument": 1.5}]}
    ]
  }]
})";

// Holds its own copies of the operation and state names, so a record does not depend on the event
// object after the handler returns.
struct Recorded {
  std::string operation;
  std::string state;
  float at;
};

// Replaces the handler of the machine it is given, so events from updates made before the call are
// not in the result.
std::vector<Recorded> runFor(AnimatorState& a, float total, float dt) {
  std::vector<Recorded> seen;
  a.setEventHandler([&](const AnimationEventFired& e) {
    seen.push_back({std::string(e.operation), std::string(e.state), e.normalizedTime});
  });
  // Rounded, not truncated: 3.0 / 0.3 in floats may fall just short of 10, and losing a step would
  // lose time at the end of the run.
  int steps = static_cast<int>(std::lround(total / dt));
  for (int i = 0; i < steps; ++i) a.update(dt);
  return seen;
}

class AnimationEvents : public ::testing::TestWithParam<float> {};

// Three passes of a 1 s loop hold six events whether they are reached in 3000 small steps or one
// large one. kStepping lists the right foot before the left, so the expected order also shows that
// events fire by time and not by their place in the file.
TEST_P(AnimationEvents, OncePerLoopPassWhateverTheStep) {
  AnimatorState a(parse(kStepping));
  auto seen = runFor(a, 3.0f, GetParam());
  ASSERT_EQ(seen.size(), 6u);
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].operation, i % 2 == 0 ? "FootstepLeft" : "FootstepRight") << i;
    // The reported time is the event's own point, not the time the step ended at, and it counts on
    // over the loops: 0.25, 0.75, 1.25 up to 2.75.
    EXPECT_FLOAT_EQ(seen[i].at, 0.25f + 0.5f * static_cast<float>(i)) << i;
  }
}

// 0.3 does not divide a pass evenly, 0.25 lands right on the events, and 1.5 and 3.0 cover more
// than one pass in a single update.
INSTANTIATE_TEST_SUITE_P(Steps, AnimationEvents,
                         ::testing::Values(0.001f, 0.02f, 0.25f, 0.3f, 0.75f, 1.0f, 1.5f, 3.0f));

// Also covers the four forms an argument can take: absent, float, string and int.
TEST(AnimationEventsOnce, NonLoopingStateFiresEachEventOnceAndArgumentsArrive) {
  AnimatorState a(parse(kStepping));
  std::vector<std::pair<std::string, AnimationEventArgument>> seen;
  a.setEventHandler([&](const AnimationEventFired& e) {
    seen.emplace_back(std::string(e.operation), *e.argument);
  });
  a.play("Stand");
  // Settle at 0.0 and Done at 1.0 sit on the two ends of the state, so both ends must count, and
  // the nine seconds spent past the end must not fire Done again.
  for (int i = 0; i < 200; ++i) a.update(0.05f);  // 10 s in a 1 s state
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, "Settle");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(seen[0].second));
  EXPECT_EQ(seen[1].first, "Done");
  EXPECT_FLOAT_EQ(std::get<float>(seen[1].second), 1.5f);

  seen.clear();
  a.play("Walk");
  // 0 to 0.8 covers both feet, at 0.25 and at 0.75, whose arguments are a string and a whole
  // number.
  a.update(0.8f);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(std::get<std::string>(seen[0].second), "left");
  EXPECT_EQ(std::get<int>(seen[1].second), 2);
}

// Starting exactly on an event counts as reaching it, and the handler may call play on the machine
// that is in the middle of its update.
TEST(AnimationEventsOnce, PlayStartingOnAnEventFiresItAndHandlersMayReenter) {
  AnimatorState a(parse(kStepping));
  int lefts = 0;
  a.setEventHandler([&](const AnimationEventFired& e) {
    if (e.operation == "FootstepLeft") {
      ++lefts;
      a.play("Walk", 0, 0.5f);  // jump past the right foot from inside the handler
    }
  });
  a.play("Walk", 0, 0.25f);
  a.update(0.1f);  // fires the left foot at 0.25
  EXPECT_EQ(lefts, 1);
  // Exactly where the handler put it: the rest of the 0.1 s step is dropped, not added to the new
  // position. Carried on from the old position, it would have been 0.35.
  EXPECT_FLOAT_EQ(a.currentNormalizedTime(), 0.5f);
}

// During a fade the source and the target both advance and both send their events.
TEST(AnimationEventsOnce, CrossFadeTargetFiresToo) {
  AnimatorState a(parse(kStepping));
  // Moves Walk to 0.1, before its first event, so nothing is lost by having no handler yet.
  a.update(0.1f);
  a.setTrigger("Stop");
  a.update(0.0f);  // the fade to Stand begins
  auto seen = runFor(a, 0.5f, 0.05f);
  // Walk runs 0.1 .. 0.6 (left foot at 0.25); Stand starts at 0 (Settle).
  ASSERT_EQ(seen.size(), 2u);
  // Settle comes first because Stand crosses its 0 in the first 0.05 s step, while Walk needs
  // three steps from 0.1 to reach 0.25. Walk's right foot at 0.75 and Stand's Done at 1.0 lie
  // beyond the 0.5 s run.
  EXPECT_EQ(seen[0].operation, "Settle");
  EXPECT_EQ(seen[0].state, "Stand");
  EXPECT_EQ(seen[1].operation, "FootstepLeft");
  EXPECT_EQ(a.currentStateName(), "Stand");
}

// One step of a million seconds spans a million passes of Walk. Events are sent for at most
// kMaxEventPassesPerUpdate of them, two to a pass, which bounds the work of one update.
TEST(AnimationEventsOnce, HugeStepIsCapped) {
  AnimatorState a(parse(kStepping));
  auto seen = runFor(a, 1.0e6f, 1.0e6f);
  EXPECT_EQ(seen.size(), 2u * AnimatorState::kMaxEventPassesPerUpdate);
}

// --- poses ---

const char* kPosed = R"({
  "parameters": [{"name": "Go", "type": "trigger"}],
  "layers": [{
    "name": "Body",
    "states": [
      {"name": "Walk", "loop": true, "pose": {
         "leftLeg": {"swing": [30, 0, 0]},
         "rightLeg": {"swing": [30, 0, 0], "phase": 0.5}},
       "transitions": [{"to": "Fall", "conditions": [["Go", "if"]], "duration": 1}]},
      {"name": "Fall", "length": 2, "pose": {"spine": {"rotation": [0, 0, 0], "to": [90, 0, 0]}}}
    ]
  }, {
    "name": "Arms", "weight": 0.5,
    "states": [{"name": "Aim", "loop": true, "pose": {"leftLeg": {"rotation": [0, 40, 0]}}}]
  }]
})";

// Measures the whole angle away from identity, whatever the axis and without a sign. That is why
// the tests compare against a full euler rotation where direction matters.
float angleAboutX(const Quaternion& q) { return Quaternion::angle(Quaternion::identity(), q); }

TEST(AnimatorPose, ProceduralJointsBlendAcrossFadesAndLayers) {
  auto controller = parse(kPosed);
  AnimatorState a(controller);
  // The Arms layer also poses leftLeg; at weight 0 it stays out of the first two parts of the
  // test.
  a.setLayerWeight(1, 0);
  a.update(0.25f);  // a quarter into the walk: legs at full swing, opposite ways
  Pose p = a.pose();
  ASSERT_NE(p.find("leftLeg"), nullptr);
  EXPECT_NEAR(angleAboutX(p.rotation("leftLeg")), 30.0f, 0.05f);
  EXPECT_LT(Quaternion::angle(p.rotation("leftLeg"), Quaternion::euler(30, 0, 0)), 0.05f);
  EXPECT_LT(Quaternion::angle(p.rotation("rightLeg"), Quaternion::euler(-30, 0, 0)), 0.05f);
  // No active state poses the spine yet, so it has no entry at all, whereas asking for the
  // rotation of a joint without an entry gives identity.
  EXPECT_EQ(p.find("spine"), nullptr);
  EXPECT_TRUE(p.rotation("head") == Quaternion::identity());

  // Half-way through a 1 s fade into Fall (whose spine is at smoothstep(0.25) of 90).
  a.setTrigger("Go");
  // Takes the trigger and starts the fade without moving Walk from 0.25, so the next 0.5 s is
  // exactly half of the 1 s fade.
  a.update(0);
  a.update(0.5f);
  p = a.pose();
  // Fall is 0.5 s into its 2 s, so 0.25. Smoothstep gives 0.0625 * 2.5 = 0.15625, or about 14.06
  // degrees of 90, and the half-done fade halves that to about 7.03.
  float spineInFall = 90.0f * 0.25f * 0.25f * (3 - 2 * 0.25f);
  EXPECT_NEAR(angleAboutX(p.rotation("spine")), spineInFall * 0.5f, 0.1f);
  // The walk's leg (-30 at 0.75) fades half-way to rest, since Fall does not move it.
  EXPECT_LT(Quaternion::angle(p.rotation("leftLeg"), Quaternion::euler(-15, 0, 0)), 0.05f);
  // vector() blends the same values as plain numbers, sign included: -30 half-way to 0 is -15.
  EXPECT_NEAR(p.vector("leftLeg").x, -15.0f, 0.01f);

  // An overriding layer at weight 0.5 takes the leg half-way to its own rotation.
  a.play("Fall", 0, 1.0f);
  // The new weight and the play above show in the next pose() without an update between them. Fall
  // does not move the leg, so Arms takes it from rest to half of its 40 degrees.
  a.setLayerWeight(1, 0.5f);
  p = a.pose();
  EXPECT_LT(Quaternion::angle(p.rotation("leftLeg"), Quaternion::euler(0, 20, 0)), 0.05f);
  EXPECT_NEAR(angleAboutX(p.rotation("spine")), 90.0f, 0.05f);
  // The same motions as plain vectors, for animated values that are not rotations.
  EXPECT_EQ(p.vector("spine"), Vector3(90, 0, 0));
  EXPECT_EQ(p.vector("leftLeg"), Vector3(0, 20, 0));
  // The counterpart of identity for a joint that nothing poses.
  EXPECT_EQ(p.vector("head"), Vector3::zero());
}

// --- loading ---

struct BadController {
  // Also the suffix of the generated test, so it must be unique among the broken controllers.
  const char* name;
  const char* json;
  // Every one of these pieces must occur in the error, next to the file name that is checked for
  // all cases. They are matched as parts of the text, so the wording around them may change.
  std::vector<const char*> mentions;
};

class AnimatorLoadErrors : public ::testing::TestWithParam<BadController> {};

TEST_P(AnimatorLoadErrors, NameTheFileAndTheEntry) {
  auto load = parseAnimatorController(GetParam().json, "data/anim/bad.json");
  // Stops here if the text loads after all, since there would be no error to search.
  ASSERT_FALSE(load);
  EXPECT_NE(load.error.find("data/anim/bad.json"), std::string::npos) << load.error;
  for (const char* m : GetParam().mentions)
    EXPECT_NE(load.error.find(m), std::string::npos) << load.error << "\n  lacks: " << m;
}

// Wraps a list of states in a one-layer controller with one parameter each of type float, trigger
// and int. The argument must be a string literal, because it is joined to its neighbours by
// literal concatenation; commas inside it do not split the macro argument.
#define LAYER(states)                                                                                                                                                  \
  R"({"parameters": [{"name": "F", "type": "float"}, {"name": "T", "type": "trigger"}, {"name": "I", "type": "int"}], "layers": [{"name": "Base", "states": [)" states \
  "]}]}"

// Each case is built round one mistake, and the indices in the expected paths count from 0, so the
// second of two equal names is the one blamed. The LAYER cases point their transitions at Idle
// itself, a valid target, unless the target is the mistake. Cases with a bad parameter have empty
// or absent layers too, and the error must still name the parameter. Cases about anyState or
// defaultState write out the whole layer, as LAYER has no place for those keys.
INSTANTIATE_TEST_SUITE_P(
    Table, AnimatorLoadErrors,
    ::testing::Values(
        BadController{"NotJson", R"({"layers": [)", {"parse error"}},
        BadController{"NoLayers", R"({"parameters": []})", {"layers"}},
        BadController{"UnknownTopKey", R"({"layer": []})", {"unknown key 'layer'"}},
        BadController{"BadParameterType",
                      R"({"parameters": [{"name": "a", "type": "double"}], "layers": []})",
                      {"parameters[0]", "unknown type 'double'"}},
        BadController{
            "DuplicateParameter",
            R"({"parameters": [{"name": "a", "type": "bool"}, {"name": "a", "type": "int"}],
                          "layers": []})",
            {"parameters[1]", "'a' is defined twice"}},
        BadController{"TriggerDefault",
                      R"({"parameters": [{"name": "a", "type": "trigger", "default": true}]})",
                      {"parameters[0]", "no default"}},
        BadController{"UnknownStateKey",
                      LAYER(R"({"name": "Idle", "lenght": 2})"),
                      {"layers[0] 'Base'.states[0] 'Idle'", "unknown key 'lenght'"}},
        BadController{"ZeroLength",
                      LAYER(R"({"name": "Idle", "length": 0})"),
                      {"states[0] 'Idle'", "'length'"}},
        BadController{"DuplicateState",
                      LAYER(R"({"name": "Idle"}, {"name": "Idle"})"),
                      {"states[1]", "defined twice"}},
        BadController{"UnknownTarget",
                      LAYER(R"({"name": "Idle", "transitions": [{"to": "Wlak", "exitTime": 1}]})"),
                      {"states[0] 'Idle'.transitions[0]", "unknown state 'Wlak'"}},
        BadController{"UnknownConditionParameter",
                      LAYER(R"({"name": "Idle", "transitions": [{"to": "Idle",
                               "conditions": [["Sped", "greater", 1]]}]})"),
                      {"transitions[0].conditions[0]", "unknown parameter 'Sped'"}},
        BadController{"UnknownMode",
                      LAYER(R"({"name": "Idle", "transitions": [{"to": "Idle",
                               "conditions": [["F", "bigger", 1]]}]})"),
                      {"conditions[0]", "unknown condition 'bigger'"}},
        BadController{"EqualsOnFloat",
                      LAYER(R"({"name": "Idle", "transitions": [{"to": "Idle",
                               "conditions": [["F", "equals", 1]]}]})"),
                      {"conditions[0]", "'equals' does not apply to float parameter 'F'"}},
        BadController{"IfNotOnTrigger",
                      LAYER(R"({"name": "Idle", "transitions": [{"to": "Idle",
                               "conditions": [["T", "ifNot"]]}]})"),
                      {"'ifNot' does not apply to trigger parameter 'T'"}},
        BadController{"MissingThreshold",
                      LAYER(R"({"name": "Idle", "transitions": [{"to": "Idle",
                               "conditions": [["F", "less"]]}]})"),
                      {"needs a threshold"}},
        BadController{"FractionalIntThreshold",
                      LAYER(R"({"name": "Idle", "transitions": [{"to": "Idle",
                               "conditions": [["I", "equals", 1.5]]}]})"),
                      {"must be an integer"}},
        BadController{"TransitionThatNeverWaits",
                      LAYER(R"({"name": "Idle", "transitions": [{"to": "Idle"}]})"),
                      {"transitions[0]", "needs conditions or an exit time"}},
        BadController{"EventOutOfRange",
                      LAYER(R"({"name": "Idle", "events": [{"time": 1.5, "operation": "Step"}]})"),
                      {"states[0] 'Idle'.events[0]", "'time'"}},
        BadController{"EventWithoutOperation",
                      LAYER(R"({"name": "Idle", "events": [{"time": 0.5}]})"),
                      {"events[0]", "missing 'operation'"}},
        BadController{"BadPoseVector",
                      LAYER(R"({"name": "Idle", "pose": {"arm": {"swing": [1, 2]}}})"),
                      {"pose.arm", "'swing' must be three numbers"}},
        BadController{"AnyStateUnknownTarget",
                      R"({"layers": [{"name": "Base", "states": [{"name": "A"}],
                          "anyState": [{"to": "B", "exitTime": 1}]}]})",
                      {"layers[0] 'Base'.anyState[0]", "unknown state 'B'"}},
        BadController{
            "UnknownDefaultState",
            R"({"layers": [{"name": "Base", "defaultState": "B", "states": [{"name": "A"}]}]})",
            {"unknown default state 'B'"}},
        BadController{"SpeedParameterNotFloat",
                      LAYER(R"({"name": "Idle", "speedParameter": "I"})"),
                      {"speed parameter 'I' must be a float"}}),
    [](const auto& tc) { return std::string(tc.param.name); });

#undef LAYER

// A file that cannot be opened must come back as an ordinary load error that carries the path,
// just as a parse error does.
TEST(AnimatorLoad, MissingFileNamesIt) {
  auto load = loadAnimatorController("/nonexistent/ctrl.json");
  ASSERT_FALSE(load);
  EXPECT_NE(load.error.find("/nonexistent/ctrl.json"), std::string::npos);
}

// Checks the real data with the same strict loader, so a misspelt key or state name in a
// controller file fails here with its file and entry.
TEST(AnimatorLoad, EveryShippedControllerLoads) {
  // The environment variable lets the test run against another data directory; without it the one
  // in the source tree is used.
  const char* env = std::getenv("KESTREL_DATA_DIR");
  std::filesystem::path dir =
      std::filesystem::path(env ? env : KESTREL_SOURCE_DIR "/data") / "anim";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    auto load = loadAnimatorController(entry.path().string());
    // Does not stop at the first failure, so one run lists each controller that fails to load.
    EXPECT_TRUE(load) << load.error;
    ++count;
  }
  // Without this, a directory with no .json files would pass with nothing checked.
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace engine
