/*
 * Drives the Animator component inside a real Runtime, from controller files written to a
 * temporary directory. Each test builds an object or a scene, sets parameters, steps the runtime,
 * then reads the state names, the pose, the captured log or what StepProbe heard. StepProbe is the
 * receiving end of animation events: the controller data names an operation and the animator calls
 * it on a component of its own object. The tests cover time scaling, disabling, scene loading,
 * start-up order and broken controllers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_file.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Hears the animation events of its object.
class StepProbe : public Component {
  KESTREL_COMPONENT(StepProbe)

 public:
  std::vector<std::string> heard;
  // When set, land() switches off the animator that is delivering the event, so the disable
  // arrives in the middle of that animator's step.
  bool disableOnLand = false;

  void footstep(std::string side) { heard.push_back("step " + side); }
  void land() {
    heard.push_back("land");
    if (disableOnLand) getComponent<Animator>()->setEnabled(false);
  }
  // Event data finds these methods by the registered names, so "Footstep" and "Land" must match
  // the spelling in kWalker. "Shout" is not registered and so has no receiver here.
  static void reflect(TypeBuilder& t) {
    t.operation("Footstep", &StepProbe::footstep).operation("Land", &StepProbe::land);
  }
};

// Sets its child's animator going from its own onEnable, as a character's brain does.
class WakesChildWalking : public Component {
  KESTREL_COMPONENT(WakesChildWalking)

 public:
  static void reflect(TypeBuilder&) {}

 protected:
  // Needs a first child that carries an Animator, since neither is checked before use.
  void onEnable() override {
    Transform& model = *transform().children().front();
    model.gameObject().getComponent<Animator>()->setInteger("AnimState", 1);
  }
};

const char* kWalker = R"({
  "parameters": [{"name": "AnimState", "type": "int"}, {"name": "Jump", "type": "trigger"}],
  "layers": [{"name": "Base", "states": [
    {"name": "Idle", "loop": true, "transitions": [
      {"to": "Walk", "conditions": [["AnimState", "equals", 1]], "duration": 0.25}]},
    {"name": "Walk", "length": 1, "loop": true,
     "events": [{"time": 0.25, "operation": "Footstep", "argument": "left"},
                {"time": 0.75, "operation": "Footstep", "argument": "right"}],
     "transitions": [{"to": "Idle", "conditions": [["AnimState", "equals", 0]], "duration": 0.25}]},
    {"name": "Jump", "length": 0.5,
     "events": [{"time": 0.5, "operation": "Land"}, {"time": 0.9, "operation": "Shout"}],
     "transitions": [{"to": "Idle", "exitTime": 1}]}],
   "anyState": [{"to": "Jump", "conditions": [["Jump", "if"]]}]}]})";

class AnimatorComponent : public ::testing::Test {
 protected:
  // The controller must be on disk before walker() asks for it; the temporary stream closes at the
  // end of its statement, which flushes the file. The probe types are registered because scene
  // files name components by type.
  void SetUp() override {
    path_ = (dir_ / "walker.json").string();
    std::ofstream(path_) << kWalker;
    registerAnimTypes();
    TypeRegistry::global().ensure<StepProbe>();
    TypeRegistry::global().ensure<WakesChildWalking>();
  }

  GameObject& walker(const char* name = "Walker") {
    GameObject& o = rt.activeScene().createObject(name);
    o.addComponent<StepProbe>();
    o.addComponent<Animator>().setController(path_);
    return o;
  }
  // Rounds to the nearest whole frame: 0.3 / kDt could come out just under 18, and a plain cast
  // would then drop a frame.
  void run(float seconds) {
    for (int i = 0, n = static_cast<int>(seconds / kDt + 0.5f); i < n; ++i) rt.step(kDt);
  }

  // Declaration order matters: dir_ refers into tmp_, so tmp_ comes first, and rt comes last so
  // that it is destroyed before them.
  test_support::TempDir tmp_;
  const std::filesystem::path& dir_ = tmp_.path();
  std::string path_;
  Runtime rt;
};

TEST_F(AnimatorComponent, RunsEachFrameAndSendsEventsToItsObject) {
  GameObject& o = walker();
  Animator& a = *o.getComponent<Animator>();
  StepProbe& probe = *o.getComponent<StepProbe>();
  a.setInteger("AnimState", 1);
  rt.step(kDt);
  EXPECT_EQ(a.currentStateName(), "Idle");  // cross-fading into Walk
  EXPECT_EQ(a.nextStateName(), "Walk");
  // 18 frames outlast the 0.25 s fade. Walk has been running since the fade began, so its left
  // step at 0.25 is already behind it, and the probe is cleared next.
  run(0.3f);
  EXPECT_EQ(a.currentStateName(), "Walk");
  probe.heard.clear();
  // Crosses 0.75, 1.25, 1.75 and 2.25: two steps of each foot, the right one first.
  run(2.0f);  // Walk from about 0.3 to 2.3
  ASSERT_EQ(probe.heard.size(), 4u);
  EXPECT_EQ(probe.heard[0], "step right");
  EXPECT_EQ(probe.heard[1], "step left");

  // Scaled time: nothing moves at time scale 0, unless the animator runs on real time.
  rt.time().setTimeScale(0);
  probe.heard.clear();
  float before = a.currentNormalizedTime();
  run(1.0f);
  EXPECT_TRUE(probe.heard.empty());
  EXPECT_EQ(a.currentNormalizedTime(), before);
  a.unscaledTime = true;
  // From 2.3 to 3.3 Walk crosses 2.75 and 3.25, although the time scale is still 0.
  run(1.0f);
  EXPECT_EQ(probe.heard.size(), 2u);
}

// Two jumps each deliver Land and each miss Shout, so a log count of 1 beside two "land" entries
// shows that repeated messages are held back while the events themselves keep coming.
TEST_F(AnimatorComponent, UnknownNamesAndUnheardEventsLogOnce) {
  LogCapture log;
  GameObject& o = walker("Guard");
  Animator& a = *o.getComponent<Animator>();
  a.setFloat("Speed", 1);
  a.setFloat("Speed", 2);
  a.setTrigger("Jump");
  run(1.0f);
  a.setTrigger("Jump");
  run(1.0f);
  EXPECT_EQ(log.count("unknown parameter 'Speed' (object 'Guard')"), 1u);
  EXPECT_EQ(log.count("animation event 'Shout' of state 'Jump' on 'Guard' has no receiver"), 1u);
  EXPECT_EQ(o.getComponent<StepProbe>()->heard, (std::vector<std::string>{"land", "land"}));
}

TEST_F(AnimatorComponent, DisablingRewindsUnlessToldToKeepState) {
  std::string posed = (dir_ / "posed.json").string();
  std::ofstream(posed) << R"({"parameters": [{"name": "AnimState", "type": "int"}],
      "layers": [{"name": "Base", "states": [
        {"name": "Idle", "loop": true, "pose": {"spine": {"rotation": [5, 0, 0]}},
         "transitions": [{"to": "Walk", "conditions": [["AnimState", "equals", 1]]}]},
        {"name": "Walk", "loop": true, "pose": {"spine": {"rotation": [20, 0, 0]}}}]}]})";
  GameObject& o = walker();
  Animator& a = *o.getComponent<Animator>();
  ASSERT_TRUE(a.setController(posed));
  a.setInteger("AnimState", 1);
  run(0.5f);
  ASSERT_EQ(a.currentStateName(), "Walk");
  a.setEnabled(false);  // a ragdoll takes over: the body keeps its last pose
  EXPECT_EQ(a.pose().vector("spine"), Vector3(20, 0, 0));
  EXPECT_EQ(a.currentStateName(), "Idle");
  // Enabling the component while its object is inactive, then activating the object, is a second
  // way back to life; the machine must still begin in its default state with its parameters reset.
  o.setActive(false);
  a.setEnabled(true);
  o.setActive(true);
  EXPECT_EQ(a.currentStateName(), "Idle");
  EXPECT_EQ(a.getInteger("AnimState"), 0);
  rt.step(kDt);
  EXPECT_EQ(a.pose().vector("spine"), Vector3(5, 0, 0));

  // From here both the state and AnimState have to outlast the disable.
  a.keepStateOnDisable = true;
  a.setInteger("AnimState", 1);
  run(0.5f);
  a.setEnabled(false);
  run(0.5f);  // a disabled animator stands still
  a.setEnabled(true);
  EXPECT_EQ(a.currentStateName(), "Walk");
  EXPECT_EQ(a.getInteger("AnimState"), 1);
}

// Land arrives 0.25 s into Jump, inside the animator's own update, so the rewind has to wait until
// that update ends. The count of 0 shows that the system no longer holds the disabled animator.
TEST_F(AnimatorComponent, AnEventThatDisablesItsAnimatorIsSafe) {
  LogCapture log;
  GameObject& o = walker();
  Animator& a = *o.getComponent<Animator>();
  o.getComponent<StepProbe>()->disableOnLand = true;
  a.setTrigger("Jump");
  run(1.0f);
  EXPECT_FALSE(a.enabled());
  EXPECT_EQ(a.currentStateName(), "Idle");  // rewound once its step was over
  EXPECT_EQ(o.getComponent<StepProbe>()->heard, (std::vector<std::string>{"land"}));
  EXPECT_EQ(rt.system<AnimationSystem>().animatorCount(), 0u);
}

TEST_F(AnimatorComponent, SceneFilesNameControllerAndTuning) {
  auto scene = rt.makeScene("Yard", 0);
  std::string json = R"({"objects": [{"name": "Guard", "components": [
      {"type": "StepProbe"},
      {"type": "Animator", "fields": {"controller": ")" +
                     path_ + R"(", "speed": 2, "unscaledTime": true}}]}]})";
  BuildResult ok = buildSceneFromText(*scene, json, "yard.json");
  ASSERT_TRUE(ok.ok) << ok.error;
  rt.replaceActiveScene(std::move(scene));
  Animator& a = *rt.find("Guard")->getComponent<Animator>();
  EXPECT_TRUE(a.hasController());
  // Without this, Walk's transition back to Idle, which wants AnimState 0, would hold at the next
  // step.
  a.setInteger("AnimState", 1);
  a.play("Walk");
  // 0.25 s at speed 2 is 0.5 s of a 1 s state.
  rt.step(0.25f);
  EXPECT_FLOAT_EQ(a.currentNormalizedTime(), 0.5f);  // twice as fast
  // The trigger takes effect at the next step, while play, invoked below in the same way, changes
  // the state at once.
  EXPECT_TRUE(a.invoke("setTrigger", std::string("Jump")));
  rt.step(kDt);
  EXPECT_EQ(a.currentStateName(), "Jump");
  EXPECT_TRUE(a.invoke("play", std::string("Walk")));
  EXPECT_EQ(a.currentStateName(), "Walk");

  // Every walker shares one loaded controller.
  AnimationSystem& anim = rt.system<AnimationSystem>();
  EXPECT_EQ(anim.controller(path_), anim.controller(path_));
  EXPECT_NE(anim.controller(path_), nullptr);
}

// The parent's onEnable writes AnimState first, and the child's start-up must not reset it. No
// "unknown parameter" line may appear, so the controller's parameters have to be known by the time
// of that write. Half a second then outlasts the 0.25 s fade into Walk.
TEST_F(AnimatorComponent, AParentMaySetParametersBeforeTheChildAwakes) {
  auto scene = rt.makeScene("Yard", 0);
  std::string json =
      R"({"objects": [{"name": "Guard", "components": [{"type": "WakesChildWalking"}],
      "children": [{"name": "Model", "components": [
        {"type": "Animator", "fields": {"controller": ")" +
      path_ + R"("}}]}]}]})";
  LogCapture log;
  BuildResult ok = buildSceneFromText(*scene, json, "yard.json");
  ASSERT_TRUE(ok.ok) << ok.error;
  rt.replaceActiveScene(std::move(scene));
  Animator& a = *rt.find("Model")->getComponent<Animator>();
  EXPECT_EQ(a.getInteger("AnimState"), 1);
  run(0.5f);
  EXPECT_EQ(a.currentStateName(), "Walk");
  EXPECT_EQ(log.count("unknown parameter"), 0u);
}

// Both animators name the same file and setController returns false for each, yet the load error
// is logged a single time.
TEST_F(AnimatorComponent, BrokenControllerIsLoggedOnceWithFileAndEntry) {
  std::string bad = (dir_ / "bad.json").string();
  std::ofstream(bad) << R"({"layers": [{"name": "Base", "states": [{"name": "A",
      "transitions": [{"to": "B", "exitTime": 1}]}]}]})";
  LogCapture log;
  GameObject& one = rt.activeScene().createObject("One");
  EXPECT_FALSE(one.addComponent<Animator>().setController(bad));
  GameObject& two = rt.activeScene().createObject("Two");
  EXPECT_FALSE(two.addComponent<Animator>().setController(bad));
  EXPECT_EQ(log.count("bad.json: layers[0] 'Base'.states[0] 'A'.transitions[0]: unknown state 'B'"),
            1u);
  Animator& a = *one.getComponent<Animator>();
  EXPECT_FALSE(a.hasController());
  a.setBool("x", true);  // inert, and says so once
  rt.step(kDt);
  EXPECT_EQ(log.count("unknown parameter 'x'"), 1u);
}

}  // namespace
}  // namespace engine
