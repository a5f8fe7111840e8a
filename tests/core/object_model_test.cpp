/*
 * Checks how objects and components live inside a Runtime: activation, update order, destruction,
 * references, messages, lookups, transforms and time. Probe, Early and Late append
 * "<object>.<call>" to one global list, and tests compare that list to pin down both the order and
 * the number of calls. A test builds objects in the active scene and steps the Runtime, because
 * start, update and destruction wait for a step while awake and enable do not. The last tests
 * drive their own Runtimes to compare fixed steps and suspended time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {

// Shared by the recording components of all tests and outlives each Runtime, so the fixture
// empties it before a test starts.
std::vector<std::string> g_events;

// Records every lifecycle call as "<object>.<call>".
class Probe : public Component {
  KESTREL_COMPONENT(Probe)

 public:
  // Counted instead of logged, so g_events stays free of per-frame entries.
  int updates = 0;
  std::string lastMessage;
  // Has to be set while the object is still inactive, since awake reads it once.
  bool deactivateInAwake = false;

  // The operations are what sendMessage and invoke find by string; a plain method without an entry
  // here would not be reached.
  static void reflect(TypeBuilder& t) {
    t.field("deactivateInAwake", &Probe::deactivateInAwake)
        .operation("hear", &Probe::hear)
        .operation("ping", &Probe::ping);
  }
  void hear(std::string text) { lastMessage = text; }
  void ping() { g_events.push_back(name() + ".ping"); }

 protected:
  void awake() override {
    g_events.push_back(name() + ".awake");
    // The event is logged first, so the list shows that awake ran even though the activation stops
    // here.
    if (deactivateInAwake) gameObject().setActive(false);
  }
  void onEnable() override { g_events.push_back(name() + ".enable"); }
  void start() override { g_events.push_back(name() + ".start"); }
  void update() override { ++updates; }
  void onDisable() override { g_events.push_back(name() + ".disable"); }
  void onDestroy() override { g_events.push_back(name() + ".destroy"); }
};

// Runs before default-order components.
class Early : public Component {
  KESTREL_COMPONENT(Early)

 public:
  // Lower values update earlier. Late sets no order and therefore runs after this one.
  static void reflect(TypeBuilder& t) { t.order(-100); }

 protected:
  void update() override { g_events.push_back(name() + ".early"); }
};

class Late : public Component {
  KESTREL_COMPONENT(Late)

 protected:
  void update() override { g_events.push_back(name() + ".late"); }
};

class ObjectModelTest : public ::testing::Test {
 protected:
  void SetUp() override { g_events.clear(); }
  // A fixture object is made for each test, so each starts with a fresh Runtime and an empty
  // active scene.
  Runtime rt;
  Scene& scene() { return rt.activeScene(); }
};

TEST_F(ObjectModelTest, AwakeAndEnableRunInsideTheActivatingCallStartBeforeFirstUpdate) {
  GameObject& a = scene().createObject("a");
  a.setActive(false);
  Probe& p = a.addComponent<Probe>();
  // The component exists, but its awake is held back until the object becomes active.
  EXPECT_TRUE(g_events.empty()) << "an inactive object creates nothing";
  a.setActive(true);
  EXPECT_EQ(g_events, (std::vector<std::string>{"a.awake", "a.enable"}));
  rt.step(0.016f);
  // One step ran both start and the first update; start is the last entry because updates are not
  // logged.
  EXPECT_EQ(g_events.back(), "a.start");
  EXPECT_EQ(p.updates, 1);
  a.setActive(false);
  a.setActive(true);
  rt.step(0.016f);
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"a.awake", "a.enable", "a.start", "a.disable", "a.enable"}))
      << "awake and start run once, enable on every activation";
}

TEST_F(ObjectModelTest, ActivatingAParentCreatesChildrenInHierarchyOrder) {
  GameObject& root = scene().createObject("root");
  root.setActive(false);
  root.addComponent<Probe>();
  GameObject& c1 = scene().createObject("c1", &root.transform());
  c1.addComponent<Probe>();
  GameObject& c2 = scene().createObject("c2", &root.transform());
  c2.addComponent<Probe>();
  GameObject& g = scene().createObject("g", &c1.transform());
  g.addComponent<Probe>();
  // Inactive by its own flag, so activating the root must not wake it.
  GameObject& off = scene().createObject("off", &root.transform());
  off.setActive(false);
  off.addComponent<Probe>();
  root.setActive(true);
  // Depth first, siblings in creation order: g was created after c2 but comes before it as a child
  // of c1. Each object finishes awake and enable before the next begins.
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"root.awake", "root.enable", "c1.awake", "c1.enable",
                                      "g.awake", "g.enable", "c2.awake", "c2.enable"}));
  EXPECT_FALSE(off.activeInHierarchy());
  EXPECT_TRUE(g.activeInHierarchy());
}

TEST_F(ObjectModelTest, AwakeThatDeactivatesItsObjectStopsTheActivation) {
  GameObject& a = scene().createObject("a");
  a.setActive(false);
  a.addComponent<Probe>().deactivateInAwake = true;
  GameObject& child = scene().createObject("child", &a.transform());
  child.addComponent<Probe>();
  a.setActive(true);
  EXPECT_FALSE(a.activeInHierarchy());
  // No enable follows, no disable answers for it, and the child, next in line, is never awakened.
  EXPECT_EQ(g_events, (std::vector<std::string>{"a.awake"}));
}

// The kinds are created alternately, so creation order alone would give l1, e1, l2, e2. Order
// decides first, and creation order only breaks ties.
TEST_F(ObjectModelTest, ExecutionOrderThenCreationOrder) {
  scene().createObject("l1").addComponent<Late>();
  scene().createObject("e1").addComponent<Early>();
  scene().createObject("l2").addComponent<Late>();
  scene().createObject("e2").addComponent<Early>();
  rt.step(0.016f);
  EXPECT_EQ(g_events, (std::vector<std::string>{"e1.early", "e2.early", "l1.late", "l2.late"}));
}

TEST_F(ObjectModelTest, DestroyIsDeferredToTheEndOfTheFrameAndSafeTwice) {
  GameObject& a = scene().createObject("a");
  a.addComponent<Probe>();
  GameObject& child = scene().createObject("child", &a.transform());
  child.addComponent<Probe>();
  Ref<GameObject> ref(&a), childRef(&child);
  rt.step(0.016f);
  // Drops the awake, enable and start entries so that only teardown is compared.
  g_events.clear();
  destroy(&a);
  // A repeated request must not produce a second disable or destroy in the list below.
  destroy(&a);
  EXPECT_TRUE(ref) << "still there until the frame ends";
  rt.step(0.016f);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef);
  // The whole subtree is disabled before anything in it is destroyed, parent before child in both
  // passes.
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"a.disable", "child.disable", "a.destroy", "child.destroy"}));
  EXPECT_EQ(scene().objectCount(), 0u);
}

TEST_F(ObjectModelTest, DelayedDestroyWaitsScaledTime) {
  GameObject& a = scene().createObject("a");
  Ref<GameObject> ref(&a);
  destroy(&a, 0.5f);
  for (int i = 0; i < 20; ++i) rt.step(0.02f);  // 0.4 s
  EXPECT_TRUE(ref);
  rt.time().setTimeScale(0);
  // Another second of frames at scale 0. If the delay ran on unscaled time, the object would be
  // gone by now.
  for (int i = 0; i < 50; ++i) rt.step(0.02f);
  EXPECT_TRUE(ref) << "frozen time holds the delay";
  rt.time().setTimeScale(1);
  // 0.4 s plus 6 x 0.02 s makes 0.52 s, just past the delay of 0.5 s.
  for (int i = 0; i < 6; ++i) rt.step(0.02f);
  EXPECT_FALSE(ref);
}

TEST_F(ObjectModelTest, ReferencesReadEmptyAfterTheirSceneIsReplaced) {
  GameObject& a = scene().createObject("a");
  Probe& p = a.addComponent<Probe>();
  Ref<GameObject> objectRef(&a);
  Ref<Probe> componentRef(&p);
  GameObject& kept = scene().createObject("kept");
  // Must come before the replacement, which takes everything still in the old scene with it.
  rt.dontDestroyOnLoad(kept);
  Ref<GameObject> keptRef(&kept);
  rt.replaceActiveScene(rt.makeScene("next", 1));
  // Empty at once: unlike destroy(), replacing the scene needs no step.
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(componentRef);
  EXPECT_TRUE(keptRef) << "persistent objects survive";
  // The same address, so the object was carried over and not copied.
  EXPECT_EQ(rt.find("kept"), &kept);
  EXPECT_EQ(rt.activeScene().name(), "next");
}

TEST_F(ObjectModelTest, ComponentDestroyLeavesTheObject) {
  GameObject& a = scene().createObject("a");
  Probe& p = a.addComponent<Probe>();
  Ref<Probe> ref(&p);
  // Destroys one component, yet it too waits for the end of the step.
  destroy(&p);
  rt.step(0.016f);
  EXPECT_FALSE(ref);
  EXPECT_EQ(a.getComponent<Probe>(), nullptr);
  EXPECT_TRUE(a.activeInHierarchy());
}

TEST_F(ObjectModelTest, MessagesReachEveryComponentWithTheOperationAndGoUpwards) {
  GameObject& root = scene().createObject("root");
  Probe& rp = root.addComponent<Probe>();
  GameObject& child = scene().createObject("child", &root.transform());
  Probe& c1 = child.addComponent<Probe>();
  Probe& c2 = child.addComponent<Probe>();
  child.addComponent<Late>();
  // The result counts the components that took the message. Late has no "hear" and is left out.
  EXPECT_EQ(child.sendMessage("hear", std::string("boom")), 2);
  EXPECT_EQ(c1.lastMessage, "boom");
  EXPECT_EQ(c2.lastMessage, "boom");
  EXPECT_EQ(rp.lastMessage, "");
  // Starts on the child itself, so its two Probes count along with the one on the root.
  EXPECT_EQ(child.sendMessageUpwards("hear", std::string("up")), 3);
  EXPECT_EQ(rp.lastMessage, "up");
  EXPECT_EQ(child.sendMessage("nobodyHasThis"), 0);
}

TEST_F(ObjectModelTest, FindsByNameTagTypeAndPath) {
  GameObject& a = scene().createObject("a");
  GameObject& b = scene().createObject("b", &a.transform());
  b.setTag("Player");
  b.addComponent<Probe>();
  GameObject& hidden = scene().createObject("hidden");
  hidden.addComponent<Probe>();
  hidden.setTag("Player");
  hidden.setActive(false);
  EXPECT_EQ(rt.find("b"), &b);
  EXPECT_EQ(rt.find("a/b"), &b);
  EXPECT_EQ(rt.find("hidden"), nullptr) << "inactive objects are not found by name";
  // Two objects carry the tag, but the inactive one is skipped.
  EXPECT_EQ(rt.findAllWithTag("Player").size(), 1u);
  EXPECT_EQ(rt.findObjectsOfType<Probe>().size(), 1u);
  // The true argument lets inactive objects in.
  EXPECT_EQ(rt.findObjectsOfType<Probe>(true).size(), 2u);
  EXPECT_EQ(a.getComponentInChildren<Probe>(), b.getComponent<Probe>());
  // The search upwards begins with the object itself.
  EXPECT_EQ(b.getComponentInParent<Probe>(), b.getComponent<Probe>());
}

TEST_F(ObjectModelTest, TransformWorldAndLocalPlacement) {
  GameObject& parent = scene().createObject("p");
  parent.transform().setPosition({10, 0, 0});
  parent.transform().setRotation(Quaternion::euler(0, 90, 0));
  parent.transform().setLocalScale({2, 2, 2});
  GameObject& child = scene().createObject("c");
  child.transform().setPosition({10, 0, 2});
  child.transform().setParent(&parent.transform(), true);
  EXPECT_NEAR(child.transform().position().z, 2, 1e-4f) << "world placement kept";
  // The child lies 2 along world z from the parent. The parent's 90 degree yaw points its own x
  // axis to world -z, so that is -2 in local x, and the scale of 2 halves it to -1.
  EXPECT_NEAR(child.transform().localPosition().x, -1, 1e-4f);
  // Scaled to (0, 0, 2), turned to (2, 0, 0), then moved by 10.
  EXPECT_NEAR(parent.transform().transformPoint({0, 0, 1}).x, 12, 1e-4f);
  const Vector3 back =
      parent.transform().inverseTransformPoint(parent.transform().transformPoint({1, 2, 3}));
  EXPECT_NEAR(back.y, 2, 1e-4f);
  // The child already hangs below the parent, so the reverse link would close a loop; it is
  // refused with false.
  EXPECT_FALSE(parent.transform().setParent(&child.transform())) << "no cycles";
  child.transform().setParent(nullptr, false);
  EXPECT_NEAR(child.transform().position().x, -1, 1e-4f) << "local placement kept";
  // A position that is not a number must not get into the transform.
  child.transform().setPosition({std::nanf(""), 0, 0});
  EXPECT_TRUE(child.transform().position().isFinite());
  // With a scale of 0 on x the inverse would divide by zero; the result only has to be finite.
  parent.transform().setLocalScale({0, 1, 1});
  EXPECT_TRUE(parent.transform().inverseTransformPoint({5, 5, 5}).isFinite());
}

TEST_F(ObjectModelTest, DisabledComponentGetsNoUpdatesButKeepsItsObjectActive) {
  GameObject& a = scene().createObject("a");
  Probe& p = a.addComponent<Probe>();
  rt.step(0.016f);
  p.setEnabled(false);
  rt.step(0.016f);
  // Still 1 from the first step: the step taken while disabled added nothing.
  EXPECT_EQ(p.updates, 1);
  EXPECT_FALSE(p.isActiveAndEnabled());
  p.setEnabled(true);
  rt.step(0.016f);
  EXPECT_EQ(p.updates, 2);
}

TEST_F(ObjectModelTest, NamedOperationsConvertTheirArgument) {
  GameObject& a = scene().createObject("a");
  Probe& p = a.addComponent<Probe>();
  EXPECT_TRUE(p.invoke("hear", std::string("x")));
  EXPECT_EQ(p.lastMessage, "x");
  LogCapture log;
  EXPECT_FALSE(p.invoke("missing"));
  // An unknown name is reported in the log as well as by the false result.
  EXPECT_TRUE(log.contains("has no operation 'missing'"));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The frames (counted from its scene's start) on which fixed steps ran.
class FixedSteps : public Component {
  KESTREL_COMPONENT(FixedSteps)

 public:
  std::vector<int64_t> frames;
  // Set before the scene is put in place, so that runs whose Runtimes have different frame counts
  // can be compared.
  int64_t firstFrame = 0;

 protected:
  void fixedUpdate() override { frames.push_back(time().frameCount() - firstFrame); }
};

// A mission played after another must step its physics as it would on its own.
TEST(RuntimeSceneLoad, ANewSceneStepsPhysicsOnTheFramesAFreshGameDoes) {
  auto stepsOfAScene = [](Runtime& rt) {
    auto scene = rt.makeScene("Level", 1);
    FixedSteps& probe = scene->createObject("Probe").addComponent<FixedSteps>();
    probe.firstFrame = rt.time().frameCount();
    // Ownership moves to the Runtime, while probe keeps referring to the component inside the
    // scene.
    rt.replaceActiveScene(std::move(scene));
    for (int i = 0; i < 12; ++i) rt.step(1.0f / 60);
    // Returned by value, so the list outlives the scene.
    return probe.frames;
  };
  Runtime fresh;
  const std::vector<int64_t> expected = stepsOfAScene(fresh);
  // Two empty lists would compare equal and hide a scene that never took a fixed step.
  ASSERT_FALSE(expected.empty());
  Runtime played;
  for (int i = 0; i < 7; ++i) played.step(1.0f / 60);  // leaves part of a step over
  EXPECT_EQ(stepsOfAScene(played), expected);
}

TEST(RuntimeSuspend, ABackgroundWindowHoldsGameTimeButNotFramesOrTheTimeScale) {
  Runtime rt;
  rt.step(0.02f);
  rt.setSuspended(true);
  for (int i = 0; i < 10; ++i) rt.step(0.02f);
  EXPECT_NEAR(rt.time().time(), 0.02f, 1e-6f);
  // All 11 frames count here, 11 x 0.02 s, while game time above stopped after the first.
  EXPECT_NEAR(rt.time().unscaledTime(), 0.22f, 1e-5f);
  EXPECT_EQ(rt.time().frameCount(), 11);
  EXPECT_EQ(rt.time().timeScale(), 1.0f) << "the game's own pause state is untouched";
  rt.setSuspended(false);
  rt.step(0.02f);
  EXPECT_NEAR(rt.time().time(), 0.04f, 1e-6f);
}

}  // namespace
}  // namespace engine
