/*
 * Checks that misusing a TimedRoutine stops the process with a message: starting or awaiting one
 * already moved from, or resuming its handle outside the scheduler. Runner supplies the
 * coroutines, RoutineMisuse puts each misuse in a death test, and the last test runs the same
 * ticks routine properly to its end.
 */
#include <gtest/gtest.h>

#include <utility>

#include "engine/core/component.h"
#include "engine/core/runtime.h"
#include "tests/support/death_test.h"

namespace engine {
namespace {

class Runner : public Component {
  KESTREL_COMPONENT(Runner)

 public:
  int steps = 0;
  TimedRoutine ticks(int n) {
    for (int i = 0; i < n; ++i) {
      ++steps;
      co_await waitFrame();
    }
  }
  // The second await is of the moved-from routine.
  TimedRoutine awaitsOneChildTwice() {
    TimedRoutine child = ticks(1);
    // This await takes the coroutine out of child, so the next one finds it empty.
    co_await std::move(child);
    co_await std::move(child);  // NOLINT(bugprone-use-after-move): the misuse under test
  }
};

class RoutineMisuse : public AssertDeathTest {
 protected:
  Runtime rt;
  Runner& runner = rt.activeScene().createObject("runner").addComponent<Runner>();
};

TEST_F(RoutineMisuse, StartingOneRoutineTwiceStops) {
  TimedRoutine routine = runner.ticks(3);
  ASSERT_TRUE(runner.startRoutine("first", std::move(routine)));
  EXPECT_DEATH(runner.startRoutine("again", std::move(routine)),  // NOLINT(bugprone-use-after-move)
               "starting an empty TimedRoutine");
  EXPECT_DEATH(runner.startRoutine(TimedRoutine()), "starting an empty TimedRoutine");
}

TEST_F(RoutineMisuse, AwaitingOneChildTwiceStops) {
  // Starting only reaches the first child's waitFrame; the second await comes in a later step, so
  // the stepping belongs inside the death statement.
  EXPECT_DEATH(
      {
        runner.startRoutine("parent", runner.awaitsOneChildTwice());
        for (int i = 0; i < 3; ++i) rt.step(0.02f);
      },
      "awaiting an empty TimedRoutine");
}

TEST_F(RoutineMisuse, ResumingAHandleByHandStopsAtItsFirstWait) {
  EXPECT_DEATH(runner.ticks(2).release().resume(), "resumed by hand");
}

TEST(RoutineUse, TheRightWayStillRunsToTheEnd) {
  // The same routines through the scheduler: the asserts stay quiet.
  Runtime rt;
  Runner& runner = rt.activeScene().createObject("runner").addComponent<Runner>();
  runner.startRoutine("ticks", runner.ticks(2));
  // Two waits need two frames; the others are slack.
  for (int i = 0; i < 4; ++i) rt.step(0.02f);
  EXPECT_EQ(runner.steps, 2);
  EXPECT_FALSE(runner.isRoutineRunning("ticks"));
}

}  // namespace
}  // namespace engine
