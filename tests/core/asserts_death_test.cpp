/*
 * Checks that using a destroyed object, an empty Ref or an object of another Runtime ends the
 * process with a message naming the misuse. Meddler carries a chosen misuse into its own teardown:
 * a test sets it, asks for destruction and steps the Runtime, and the step runs the callbacks that
 * commit it. The last test makes similar calls on an object that is merely inactive and expects
 * them to return normally.
 */
#include <gtest/gtest.h>

#include "engine/core/assert.h"
#include "engine/core/component.h"
#include "engine/core/runtime.h"
#include "tests/support/death_test.h"

namespace engine {
namespace {

using AssertMacro = AssertDeathTest;

TEST_F(AssertMacro, NamesTheFileTheLineAndTheMisuse) {
  // The macro has to stay on the very next line: anything put between the two, even a comment,
  // makes the expected number wrong.
  const int line = __LINE__ + 1;
  EXPECT_DEATH(KESTREL_ASSERT(1 + 1 == 3, "arithmetic misused"),
               "asserts_death_test.cpp:" + std::to_string(line) + ": .*arithmetic misused");
}

TEST(AssertCondition, IsEvaluatedOnlyWhereAssertsExist) {
  // The condition counts its own evaluations. With asserts on, ++evaluated yields 1, so the
  // condition holds and execution goes on; otherwise the counter stays 0.
  int evaluated = 0;
  KESTREL_ASSERT(++evaluated == 1, "never printed");
  EXPECT_EQ(evaluated, kAssertsEnabled ? 1 : 0) << "compiled out with NDEBUG, not evaluated";
}

// Each misuses its own object from inside its teardown.
class Meddler : public Component {
  KESTREL_COMPONENT(Meddler)

 public:
  enum class Misuse { None, AddComponent, StartRoutine, CallLater, LeaveParent };
  // None by default, so a callback that no test has armed does nothing.
  Misuse onDisableDoes = Misuse::None;
  Misuse onDestroyDoes = Misuse::None;

  // Registered by name because callLater and isCallPending refer to the call as the string "poke".
  static void reflect(TypeBuilder& t) { t.operation("poke", &Meddler::poke); }
  void poke() {}
  TimedRoutine idle() { co_await waitFrame(); }

 protected:
  void onDisable() override { misuse(onDisableDoes); }
  void onDestroy() override { misuse(onDestroyDoes); }

 private:
  void misuse(Misuse m) {
    switch (m) {
      case Misuse::None:
        break;
      case Misuse::AddComponent:
        gameObject().addComponent<Meddler>();
        break;
      case Misuse::StartRoutine:
        startRoutine("idle", idle());
        break;
      case Misuse::CallLater:
        callLater("poke", 1);
        break;
      case Misuse::LeaveParent:
        // Only has a parent to leave when the Meddler sits on a child object, as in the escaping
        // child test.
        transform().setParent(nullptr);
        break;
    }
  }
};

using DestroyedObjectDeathTest = AssertDeathTest;

TEST_F(DestroyedObjectDeathTest, TeardownThatUsesItsObjectAsIfLiveStops) {
  using M = Meddler::Misuse;
  struct Case {
    const char* what;
    M onDisable, onDestroy;
    // Destroying the object and destroying a lone component are separate requests, and both must
    // count as destroyed during the callbacks.
    bool wholeObject;  // else only the component is destroyed
    const char* message;
  };
  const Case cases[] = {
      {"component added in onDestroy", M::None, M::AddComponent, true,
       "adding a component to a destroyed object"},
      {"component added in onDisable", M::AddComponent, M::None, true,
       "adding a component to a destroyed object"},
      {"routine started in onDisable", M::StartRoutine, M::None, true,
       "starting a routine on a destroyed component"},
      {"routine started in onDestroy of a lone component", M::None, M::StartRoutine, false,
       "starting a routine on a destroyed component"},
      {"delayed call in onDestroy", M::None, M::CallLater, true,
       "a delayed call on a destroyed component"},
      {"delayed call in onDisable of a lone component", M::CallLater, M::None, false,
       "a delayed call on a destroyed component"},
  };
  for (const Case& c : cases) {
    // The Runtime is built inside the statement, so it lives and dies in the child process and no
    // case affects the next. The block is a macro argument: a comma outside parentheses would
    // split it.
    EXPECT_DEATH(
        {
          Runtime rt;
          GameObject& o = rt.activeScene().createObject("meddler");
          Meddler& m = o.addComponent<Meddler>();
          m.onDisableDoes = c.onDisable;
          m.onDestroyDoes = c.onDestroy;
          if (c.wholeObject)
            destroy(&o);
          else
            destroy(&m);
          rt.step(0.02f);
        },
        c.message)
        << c.what;
  }
}

// Only the parent is destroyed. The child is torn down with it, and its onDisable then tries to
// detach.
TEST_F(DestroyedObjectDeathTest, AChildEscapingItsDestroyedParentStops) {
  EXPECT_DEATH(
      {
        Runtime rt;
        GameObject& parent = rt.activeScene().createObject("parent");
        GameObject& child = rt.activeScene().createObject("child");
        child.transform().setParent(&parent.transform());
        child.addComponent<Meddler>().onDisableDoes = Meddler::Misuse::LeaveParent;
        destroy(&parent);
        rt.step(0.02f);
      },
      "parenting to or from a destroyed object");
}

TEST_F(DestroyedObjectDeathTest, AReferenceToItUsedAsLiveStops) {
  Runtime rt;
  GameObject& object = rt.activeScene().createObject("gone");
  const Ref<GameObject> ref(&object);
  const Ref<Meddler> none;
  destroy(&object);
  rt.step(0.02f);
  // Fatal on purpose: if the object were still alive, the death checks below would prove nothing.
  ASSERT_FALSE(ref);
  EXPECT_DEATH(static_cast<void>(ref->name()), "an empty Ref used as live");
  EXPECT_DEATH(static_cast<void>((*none).enabled()), "an empty Ref used as live");
}

using OtherRuntimeDeathTest = AssertDeathTest;

TEST_F(OtherRuntimeDeathTest, ObjectsStayInTheirOwnRuntime) {
  Runtime first, second;
  GameObject& mine = first.activeScene().createObject("mine");
  GameObject& theirs = second.activeScene().createObject("theirs");
  EXPECT_DEATH(mine.transform().setParent(&theirs.transform()),
               "parenting an object to one of another Runtime");
  // The parenting above was attempted in the child process, so both Runtimes are unchanged here.
  EXPECT_DEATH(second.dontDestroyOnLoad(mine), "keeping an object of another Runtime");
}

TEST(DestroyedObject, DisablingIsNotDestroying) {
  // The same calls on a disabled or inactive object are soft: refused or kept, never fatal.
  Runtime rt;
  GameObject& o = rt.activeScene().createObject("meddler");
  Meddler& m = o.addComponent<Meddler>();
  m.onDisableDoes = Meddler::Misuse::CallLater;
  o.setActive(false);
  // onDisable ran inside setActive(false), and the call it scheduled is kept.
  EXPECT_TRUE(m.isCallPending("poke"));
  LogCapture log;
  EXPECT_FALSE(m.startRoutine("idle", m.idle()));
  EXPECT_TRUE(log.contains("not started"));
  o.addComponent<Meddler>();
  // The second Meddler is accepted although the object is inactive.
  EXPECT_EQ(o.getComponents<Meddler>().size(), 2u);
}

}  // namespace
}  // namespace engine
