/*
 * Tests when routines and delayed calls run, and what time scale, disabling, stopping and
 * destroying do to them. Host's coroutines and operations append to its log, some entries stamped
 * with the frame number, while the fixture steps the runtime by 0.02 s a frame, so order and
 * timing can be compared exactly. Routines start from a coroutine object, whereas delayed calls
 * and invoke find their target by the names Host registers in reflect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {

class Host : public Component {
  KESTREL_COMPONENT(Host)

 public:
  std::vector<std::string> log;
  int ticks = 0;

  static void reflect(TypeBuilder& t) {
    t.operation("tick", &Host::tick)
        .operation("chain", &Host::chain)
        .operation("blink", &Host::blink);
  }
  void tick() { log.push_back("tick@" + std::to_string(time().frameCount())), ++ticks; }
  // Scheduling from inside a call: fires on a later frame, even with delay 0.
  void chain() {
    log.push_back("chain@" + std::to_string(time().frameCount()));
    callLater("tick", 0);
  }
  TimedRoutine blink(int n) {
    for (int i = 0; i < n; ++i) {
      log.push_back("blink");
      co_await waitFrame();
    }
  }

  TimedRoutine scaledWait(float s) {
    log.push_back("before");
    co_await waitSeconds(s);
    log.push_back("after@" + std::to_string(time().frameCount()));
  }
  TimedRoutine realWait(float s) {
    co_await waitRealSeconds(s);
    log.push_back("real@" + std::to_string(time().frameCount()));
  }
  TimedRoutine child() {
    log.push_back("child start");
    co_await waitSeconds(0.1f);
    log.push_back("child end");
  }
  TimedRoutine parent() {
    log.push_back("parent start");
    co_await child();
    log.push_back("parent end");
  }
  TimedRoutine stopsEverything() {
    co_await waitFrame();
    stopAllRoutines();
    log.push_back("still running after stopAll");  // the current step ends normally
    co_await waitFrame();
    log.push_back("never");
  }
};

class RoutinesTest : public ::testing::Test {
 protected:
  Runtime rt;
  Host& host = rt.activeScene().createObject("host").addComponent<Host>();
  void frames(int n, float dt = 0.02f) {
    for (int i = 0; i < n; ++i) rt.step(dt);
  }
  bool has(const std::string& entry) const {
    return std::find(host.log.begin(), host.log.end(), entry) != host.log.end();
  }
};

TEST_F(RoutinesTest, StartRunsSynchronouslyToTheFirstWait) {
  host.startRoutine("w", host.scaledWait(0.1f));
  EXPECT_EQ(host.log, (std::vector<std::string>{"before"}));
  EXPECT_TRUE(host.isRoutineRunning("w"));
}

TEST_F(RoutinesTest, AZeroWaitStillYieldsOneFrame) {
  host.startRoutine("w", host.scaledWait(0));
  // The wait suspends even for zero seconds: only "before" is logged until a frame has run.
  EXPECT_EQ(host.log.size(), 1u);
  frames(1);
  EXPECT_EQ(host.log.back(), "after@1");
}

TEST_F(RoutinesTest, TimeScaleZeroFreezesScaledWaitsAndCallsButNotRealWaitsOrFrames) {
  host.startRoutine("scaled", host.scaledWait(0.5f));
  host.startRoutine("real", host.realWait(0.5f));
  host.callLater("tick", 0.5f);
  frames(10);  // 0.2 s
  rt.time().setTimeScale(0);
  const int updatesBefore = static_cast<int>(rt.time().frameCount());
  frames(50);  // 1 s of real time, none of game time
  EXPECT_TRUE(has("real@26")) << "real time ran on: 0.5 s after the start is frame 26";
  EXPECT_FALSE(host.isCallPending("tick") == false) << "the call is still pending";
  EXPECT_EQ(host.ticks, 0);
  EXPECT_TRUE(host.isRoutineRunning("scaled"));
  EXPECT_GT(rt.time().frameCount(), updatesBefore) << "frames go on";
  rt.time().setTimeScale(1);
  frames(14);  // 0.28 s more: 0.48 s of game time
  EXPECT_TRUE(host.isRoutineRunning("scaled"));
  // This makes 0.52 s of game time. The checks sit at 0.48 and 0.52, either side of the 0.5 s due
  // time, so rounding in the summed steps cannot decide them.
  frames(2);
  EXPECT_FALSE(host.isRoutineRunning("scaled"));
  EXPECT_EQ(host.ticks, 1);
}

TEST_F(RoutinesTest, StoppedByNameOnDisableAndOnDestroy) {
  host.startRoutine("a", host.scaledWait(1));
  host.startRoutine("b", host.scaledWait(1));
  host.stopRoutine("a");
  EXPECT_FALSE(host.isRoutineRunning("a"));
  EXPECT_TRUE(host.isRoutineRunning("b"));
  host.setEnabled(false);
  EXPECT_FALSE(host.isRoutineRunning("b"));
  // Enabled again before c starts, so that the end of c comes from destroying the object and not
  // from the earlier disable.
  host.setEnabled(true);
  host.startRoutine("c", host.scaledWait(1));
  destroy(&host.gameObject());
  frames(1);
  // The count covers the whole runtime, so it would also show a routine that could no longer be
  // looked up through its host.
  EXPECT_EQ(rt.routines().count(), 0u);
}

TEST_F(RoutinesTest, RefusedOnAnInactiveHost) {
  host.gameObject().setActive(false);
  LogCapture log;
  EXPECT_FALSE(host.startRoutine("w", host.scaledWait(1)));
  EXPECT_TRUE(log.contains("not started"));
}

TEST_F(RoutinesTest, AwaitingAChildAndStoppingTheParentStopsTheChild) {
  host.startRoutine("p", host.parent());
  EXPECT_EQ(host.log, (std::vector<std::string>{"parent start", "child start"}));
  frames(6);  // 0.12 s
  EXPECT_EQ(host.log.back(), "parent end") << "the parent goes on in the frame its child ends";

  host.log.clear();
  host.startRoutine("p", host.parent());
  host.stopRoutine("p");
  // This is 0.2 s, twice the child's wait, so a child that outlived its parent would have logged
  // its end by now.
  frames(10);
  EXPECT_EQ(host.log, (std::vector<std::string>{"parent start", "child start"}));
  EXPECT_EQ(rt.routines().count(), 0u);
}

TEST_F(RoutinesTest, StoppingAllFromInsideARunningRoutineIsSafe) {
  // On its first resume x stops every routine, itself included, yet it is still executing: it must
  // be able to run on to its next wait and then not be resumed. The other routine's 5 s wait
  // cannot end by itself within three frames, so the zero count shows that it was stopped.
  host.startRoutine("x", host.stopsEverything());
  host.startRoutine("other", host.scaledWait(5));
  frames(3);
  EXPECT_TRUE(has("still running after stopAll"));
  EXPECT_FALSE(has("never"));
  EXPECT_EQ(rt.routines().count(), 0u);
}

TEST_F(RoutinesTest, OperationsReturningARoutineStartItUnderTheirName) {
  host.invoke("blink", 3);
  EXPECT_TRUE(host.isRoutineRunning("blink"));
  // The first entry is logged inside invoke and the next two on frames 1 and 2; frame 3 lets the
  // loop finish, which ends the routine.
  frames(3);
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "blink"), 3);
  EXPECT_FALSE(host.isRoutineRunning("blink"));
}

TEST_F(RoutinesTest, DelayedCallsOfOneNameAllFireAndCancelByName) {
  host.callLater("tick", 0.1f);
  host.callLater("tick", 0.1f);
  host.callLater("chain", 0.3f);
  frames(6);
  EXPECT_EQ(host.ticks, 2);
  // Only 0.12 s have passed, so chain, due at 0.3 s, is still pending. The 20 frames after this go
  // well past that time, and a surviving chain would have added a third tick.
  host.cancelCalls("chain");
  frames(20);
  EXPECT_EQ(host.ticks, 2);
  EXPECT_FALSE(host.isCallPending());
}

TEST_F(RoutinesTest, ACallScheduledDuringDispatchFiresNextFrameAtTheEarliest) {
  host.callLater("chain", 0);
  frames(1);
  EXPECT_EQ(host.log, (std::vector<std::string>{"chain@1"}));
  frames(1);
  EXPECT_EQ(host.log, (std::vector<std::string>{"chain@1", "tick@2"}));
}

TEST_F(RoutinesTest, RepeatingCallsAndUnknownNames) {
  host.callRepeating("tick", 0.1f, 0.2f);
  frames(26);  // 0.52 s: at 0.1, 0.3, 0.5
  EXPECT_EQ(host.ticks, 3);
  // Without a name this drops every pending call of the host, including the repeating one.
  host.cancelCalls();
  LogCapture log;
  EXPECT_FALSE(host.callLater("nope", 1));
  EXPECT_TRUE(log.contains("no operation 'nope'"));
}

TEST_F(RoutinesTest, DisablingKeepsDelayedCallsDestroyingCancelsThem) {
  host.callLater("tick", 0.05f);
  host.setEnabled(false);
  // The call is due at 0.05 s, so it fires on the third frame although the host is disabled.
  frames(5);
  EXPECT_EQ(host.ticks, 1);
  host.callLater("tick", 0.05f);
  // Only the component is destroyed, not its object. After this the test asks the runtime for its
  // count and leaves host alone, as the reference no longer names a live component.
  destroy(&host);
  frames(5);
  EXPECT_EQ(rt.delayedCalls().count(), 0u);
}

}  // namespace
}  // namespace engine
