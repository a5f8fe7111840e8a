// The input record, the look and the walk to a waypoint.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_system.h"
#include "mission/level_controller.h"
#include "mission/mission_relay.h"
#include "mission/mobile_input_controller.h"
#include "tests/player/body/player_rig.h"

namespace kestrel::test {
namespace {

using engine::Vector2;
using engine::Vector3;

// Yaw in degrees of the view's world forward, from +z towards +x: forward (1, 0, 0) gives 90.
// atan2 answers in -180..180, so compare it with angles inside that range. It reads the transform,
// so it shows the smoothed view, which can trail rotationX.
float yawOfView(const SmoothMouseLook& look) {
  const Vector3 f = look.transform().rotation() * Vector3::forward();
  return std::atan2(f.x, f.z) * engine::math::kRadToDeg;
}

class LookAndInput : public PlayerWorld {
 protected:
  void SetUp() override { floor(); }
};

// The mapping is 0.5 + 2.5 * stored, so 1 gives 3.0 and 0 gives 0.5. With nothing stored the
// result is 1.75, the same as a stored 0.5.
TEST_F(LookAndInput, StoredSensitivityMapsOntoTheLookRange) {
  struct Case {
    bool stored;
    float value, sensitivity;
  };
  // Outside 0..1 the value is clamped: below 0 it would turn the look around.
  for (const Case c : {Case{false, 0, 1.75f}, Case{true, 1, 3.0f}, Case{true, 0, 0.5f},
                       Case{true, -1, 0.5f}, Case{true, 4, 3.0f}}) {
    // The profile keeps its value from case to case, so the case with nothing stored has to come
    // first.
    if (c.stored) Profile::store().setFloat("Sensitivity", c.value);
    SmoothMouseLook probe;
    probe.updateSensitivity();
    EXPECT_FLOAT_EQ(probe.sensitivity, c.sensitivity) << c.value;
  }
}

// The remainder by 360 is taken before the clamp: -725 becomes -5, which lies inside -85..85.
// Clamping first would give -85. NaN comes out as 0 rather than passing into a rotation.
TEST(LookRules, ClampAngleKeepsTheRemainderAndItsSign) {
  struct Case {
    float angle, lo, hi, out;
  };
  for (const Case c : {Case{370, -360, 360, 10}, Case{-370, -360, 360, -10}, Case{100, -85, 85, 85},
                       Case{-725, -85, 85, -5}, Case{NAN, -85, 85, 0}}) {
    EXPECT_FLOAT_EQ(SmoothMouseLook::clampAngle(c.angle, c.lo, c.hi), c.out) << c.angle;
  }
}

// The dead zone works on the length of the vector, and what lies beyond it is stretched back to
// 0..1: (0.625 - 0.25) / (1 - 0.25) = 0.5. A diagonal push of length 1 keeps its length.
TEST(InputRules, RadialDeadZoneRescalesTheRest) {
  struct Case {
    Vector2 in;
    float length;
  };
  for (const Case c :
       {Case{{0.2f, 0}, 0}, Case{{0, 1}, 1}, Case{{0.625f, 0}, 0.5f}, Case{{0.6f, 0.8f}, 1}}) {
    EXPECT_NEAR(InputControl::applyDeadzone(c.in, 0.25f).magnitude(), c.length, 1e-5f);
  }
  EXPECT_EQ(InputControl::applyDeadzone({NAN, 0}, 0.25f), Vector2{});
}

TEST_F(LookAndInput, ThePlayerLooksFromTheFirstFrameAndPitchStopsAtItsLimit) {
  spawn({0, 0, 0});
  input->lookX = 1;
  input->lookY = 1;
  run(0.5f);
  EXPECT_GT(look->rotationX, 10) << "look works before any walk enabled it";
  input->lookX = input->lookY = 0;
  run(0.3f);  // the smoothing catches up
  EXPECT_NEAR(yawOfView(*look), look->rotationX, 0.5f);
  const Vector3 f = look->transform().rotation() * Vector3::forward();
  EXPECT_GT(f.y, 0) << "positive pitch looks up";
  // 50 a frame is far beyond the limit. inputY has to stop there together with rotationY, not run
  // on while the angle is held.
  input->lookY = 50;
  run(0.5f);
  EXPECT_FLOAT_EQ(look->rotationY, look->maximumY);
  EXPECT_FLOAT_EQ(look->inputY, look->maximumY);
}

// Three kinds of frame time are tried in turn: frames at time scale 0, a single frame of zero
// length, and one of a full second.
TEST_F(LookAndInput, PausedOrZeroLengthFramesDoNotTurnAndLongFramesDoNotOvershoot) {
  spawn({0, 0, 0});
  run(0.2f);
  input->lookX = 3;
  rt.time().setTimeScale(0);
  const float before = look->rotationX;
  run(0.5f);
  EXPECT_FLOAT_EQ(look->rotationX, before) << "paused";
  rt.time().setTimeScale(1);
  // With the input released, the 90 set by hand stays the target that the smoothing has to reach.
  input->lookX = 0;
  look->rotationX = 90;
  // Smoothing that divided by the frame time would leave NaN in the rotation here.
  rt.step(0);  // a frame of no time
  EXPECT_TRUE(look->transform().rotation().isFinite());
  rt.step(1.0f);  // a long frame: the smoothing lands on the target at once
  EXPECT_NEAR(yawOfView(*look), 90, 0.01f);
  EXPECT_TRUE(look->transform().rotation().isFinite());
}

TEST_F(LookAndInput, ATouchDragTurnsTheViewByTheStoredSensitivity) {
  const float stored = 0.8f;
  Profile::store().setFloat("Sensitivity", stored);
  spawn({0, 0, 0});
  // HeldStick shares the touch controller's slot in the frame and would write the move axes as
  // well.
  stick->active = false;
  auto& touch = rt.activeScene().createObject("Touch").addComponent<MobileInputController>();
  touch.input = input;
  playScript(
      "time 0.5 to 1.5  touch 1 drag 400 300 800 300\n"
      "time 1.6         touch 1 up\n");
  // The drag covers 800 - 300 - 100 = 400 px; with 0.8 stored that makes 400 * 0.08 * 0.8 * 2.5 =
  // 64 degrees.
  run(2);
  // Each frame: drag px * 0.08 * the touch sensitivity * the look's (stored * 2.5 + 0.5).
  const float expected = 400 * 0.08f * stored * (stored * 2.5f + 0.5f);
  EXPECT_NEAR(look->rotationX, expected, 1.5f);
  EXPECT_NEAR(yawOfView(*look), expected, 2.0f);
  EXPECT_EQ(input->lookX, 0) << "a lifted finger stops the turn";
}

// The walk to a station: a level with one station and one waiting enemy.
class AutoWalk : public PlayerWorld {
 protected:
  // The order matters: floor and wall must stand before the navigation rebuild so that the path
  // bends round them, and the level gets its input controller after spawn, which is what sets the
  // pointer. The wall spans x = -6 to 2, so its near end is at x = 2. The enemy starts inactive;
  // its becoming active is the sign of the alert.
  void SetUp() override {
    floor();
    box("Wall", {-2, 1, 6}, {8, 2, 1});  // the way to the station leads round its end
    station = &rt.activeScene().createObject("Station");
    station->transform().setPosition({0, 0, 12});
    enemy = &rt.activeScene().createObject("Enemy");
    enemy->setActive(false);
    engine::GameObject& levelObj = rt.activeScene().createObject("Level");
    level = &levelObj.addComponent<LevelController>();
    levelObj.addComponent<MissionRelay>();  // the arrival reaches the level through it
    level->playerPoints = {station};
    level->playerIndexWise = {1};
    level->levelEnemies = {enemy};
    level->currentPointIndex = 0;
    auto report = rt.system<engine::NavSystem>().rebuild();
    ASSERT_TRUE(report.ok) << report.error;
    spawn({0, 0, 0});
    level->inputController = input;
    run(0.2f);
  }
  engine::GameObject* station = nullptr;
  engine::GameObject* enemy = nullptr;
  LevelController* level = nullptr;
};

TEST_F(AutoWalk, WalksRoundTheWallToTheStationTurningAlongThePathThenAlerts) {
  // The touch controller still writes its centred stick every frame.
  stick->moveY = 0;
  input->moveToNextPos(station);
  // The walk must survive a repeated order for the same waypoint.
  input->moveToNextPos(station);  // the same waypoint again starts nothing new
  EXPECT_TRUE(input->changePoint);
  float maxYaw = 0;
  ASSERT_TRUE(runUntil(
      [&] {
        // The largest turn is sampled before each step, because the view may face straight ahead
        // again by the time the walk ends.
        maxYaw = std::max(maxYaw, std::fabs(yawOfView(*look)));
        return !input->changePoint;
      },
      20))
      << "still walking at " << feet().x << ", " << feet().z;
  EXPECT_LT(std::hypot(feet().x, feet().z - 12), 1.5f);
  EXPECT_GT(maxYaw, 15) << "the view turned to follow the way round the wall";
  EXPECT_FALSE(input->sprintHold);
  EXPECT_EQ(input->moveY, 0);
  // The alert follows the arrival after a delay, so the enemy is checked after 1.5 s and not at
  // once.
  run(1.5f);
  EXPECT_TRUE(enemy->activeSelf()) << "arrival alerts the level's next enemy";
  run(1);
  EXPECT_LT(horizontalSpeed(), 0.3f) << "stopped at the station";
}

// Neither walk can run its course: one point is 0.3 m from the player, the other lies far past the
// floor's edge at z = 30. Both must still clear the walk's flags and alert the level, or the
// mission would wait for an arrival that never comes.
TEST_F(AutoWalk, AWalkThatCannotStartOrIsAlreadyThereEndsAndAlerts) {
  struct Case {
    const char* name;
    Vector3 point;
  };
  // Where the player stands; and far off the navigation mesh.
  for (const Case c : {Case{"already there", {0, 0, 0.3f}}, Case{"unreachable", {0, 0, 500}}}) {
    SCOPED_TRACE(c.name);
    engine::GameObject& point = rt.activeScene().createObject(c.name);
    point.transform().setPosition(c.point);
    // Ends a waitToAlert left by the previous case; otherwise the last check could pass on the old
    // routine.
    level->stopAllRoutines();
    input->moveToNextPos(&point);
    run(0.2f);
    EXPECT_FALSE(input->changePoint);
    EXPECT_FALSE(input->sprintHold);
    EXPECT_TRUE(level->isRoutineRunning("waitToAlert")) << "the level was alerted";
  }
}

}  // namespace
}  // namespace kestrel::test
