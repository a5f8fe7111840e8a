// The movement rules on their own: one step of state, command and a trace
// through real Bullet against a table of floors, walls and steps.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "player/body/walker_step.h"

namespace kestrel {
namespace {

using engine::Vector3;

// Full extents along each axis, not half extents: a size of 1 reaches 0.5 either side of the
// centre.
struct Box {
  Vector3 centre, size;
};

// A world of static boxes and the rules' view of it.
class RulesWorld {
 public:
  // Builds one object per box, then wraps the runtime's physics queries as the three callbacks the
  // rules ask for. An empty list gives a world where every cast misses, which the airborne tests
  // use.
  explicit RulesWorld(const std::vector<Box>& boxes) {
    for (const Box& b : boxes) {
      engine::GameObject& o = rt.activeScene().createObject("Box");
      o.transform().setPosition(b.centre);
      o.addComponent<engine::BoxCollider>().setSize(b.size);
    }
    // The callbacks keep this raw pointer to the member `rt`, so they work only while this object
    // lives and stays at the same address. A copied or moved world would leave them pointing at
    // the old runtime.
    engine::Runtime* r = &rt;
    auto convert = [](const std::optional<engine::RaycastHit>& h) -> std::optional<WalkerHit> {
      // A miss stays an empty optional, so the rules can tell it from a hit at distance 0.
      if (!h) return std::nullopt;
      // The rigidbody reference shrinks to a yes or no. The boxes made above carry no Rigidbody,
      // so it is false for them.
      return WalkerHit{h->distance, h->point, h->normal, static_cast<bool>(h->rigidbody), true, ""};
    };
    trace.capsuleCast = [r, convert](Vector3 p1, Vector3 p2, float radius, Vector3 dir, float d) {
      return convert(engine::Physics(*r).capsuleCast(p1, p2, radius, dir, d));
    };
    trace.ray = [r, convert](Vector3 o, Vector3 dir, float d) {
      return convert(engine::Physics(*r).raycast(o, dir, d));
    };
    trace.checkCapsule = [r](Vector3 p1, Vector3 p2, float radius) {
      return engine::Physics(*r).checkCapsule(p1, p2, radius);
    };
  }
  // Declared before `trace`, so it is built first and destroyed last, after the callbacks that
  // point into it.
  engine::Runtime rt;
  WalkerTrace trace;
};

constexpr float kRadius = 0.4f;
// The top face lies at -0.5 + 1 / 2 = 0, so a walker whose feet are at y = 0 stands exactly on it.
const Box kFloor{{0, -0.5f, 0}, {40, 1, 40}};

// A walker standing (capsule centre 1 m above its feet) at `feet`, pushing `moveY`.
struct Walker {
  WalkerTuning tuning;
  WalkerState state;
  WalkerCommand cmd;
  // Starts grounded, with the clock at 5 s rather than 0, so that a time stamp of 0 in the state
  // counts as long past. The same radius goes to the tuning and to the command, so both describe
  // one capsule.
  explicit Walker(Vector3 feet, float moveY = 1) {
    prepareWalker(tuning, state, kRadius);
    state.grounded = true;
    cmd.position = feet + Vector3{0, 1, 0};
    cmd.radius = kRadius;
    cmd.moveY = moveY;
    cmd.now = 5;
  }
  // Runs the physics-step rules `times` times, moving the clock on by `cmd.dt` after each. Only
  // the last result is returned, so an event reported by an earlier step is lost; a caller who
  // needs it must step one at a time. The helper never applies a result to `cmd.position`: a test
  // that wants the body elsewhere sets it.
  WalkerStepResult step(const WalkerTrace& trace, int times = 1) {
    WalkerStepResult r;
    for (int i = 0; i < times; ++i) {
      r = walkerStep(tuning, state, cmd, trace);
      cmd.now += cmd.dt;
    }
    return r;
  }
};

struct GroundCase {
  const char* name;
  std::vector<Box> boxes;
  float moveY;
  bool grounded;
  float inputY;  // after the step
  bool raised;   // an automatic step lifts the body
};

TEST(WalkerRules, FloorsWallsAndSteps) {
  // The capsule's front is at z = 0.4. The wall's near face is at 0.8 - 0.2 = 0.6, just ahead of
  // it. The low step starts at z = 0.5 and is 0.5 m high, while the block starts at 0.4 and is 1.2
  // m high, so height decides between climbing and stopping.
  const std::vector<GroundCase> cases = {
      {"open floor", {kFloor}, 1, true, 1, false},
      {"wall ahead stops forward input",
       {kFloor, {{0, 1.5f, 0.8f}, {4, 3, 0.4f}}},
       1,
       true,
       0,
       false},
      {"backing away from a wall still works",
       {kFloor, {{0, 1.5f, 0.8f}, {4, 3, 0.4f}}},
       -1,
       true,
       -1,
       false},
      {"a knee-high step is climbed", {kFloor, {{0, 0.25f, 1.0f}, {4, 0.5f, 1}}}, 1, true, 1, true},
      {"a chest-high block is a wall",
       {kFloor, {{0, 0.6f, 0.9f}, {4, 1.2f, 1}}},
       1,
       true,
       0,
       false},
      {"no floor: airborne", {}, 1, false, 1, false},
  };
  for (const GroundCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own world and walker, so no collider or state leaks into the next one.
    RulesWorld world(c.boxes);
    Walker w({0, 0, 0}, c.moveY);
    const WalkerStepResult r = w.step(world.trace);
    EXPECT_EQ(w.state.grounded, c.grounded);
    // This is the processed input and not the smoothed one, so it reaches its final value within
    // the single step.
    EXPECT_FLOAT_EQ(w.state.inputY, c.inputY);
    EXPECT_EQ(r.raise > 0, c.raised) << "raise " << r.raise;
  }
}

TEST(WalkerRules, FallDamageFollowsTheDrop) {
  struct Case {
    float drop, damage;
  };
  // 5.5 m or less is free; beyond it, 2 per metre of the whole drop.
  for (const Case c : {Case{2, 0}, Case{5.5f, 0}, Case{6, 12}, Case{8, 16}}) {
    SCOPED_TRACE(c.drop);
    RulesWorld world({kFloor});
    Walker w({0, 0, 0}, 0);
    w.state.grounded = true;
    w.state.falling = true;
    // The fall is set up in the state instead of being simulated. Levels are those of the capsule
    // centre: it stands at y = 1, so a 6 m drop starts at 7 and costs 6 * 2 = 12. The chosen drops
    // are exact in binary, which lets 5.5 test the limit itself.
    w.state.fallStartLevel = w.cmd.position.y + c.drop;
    const WalkerStepResult r = w.step(world.trace);
    EXPECT_FLOAT_EQ(r.fallDamage, c.damage);
    // A drop of exactly 2 m ends the fall but is not reported as a landing; the limit is
    // exclusive.
    EXPECT_EQ(r.landed, c.drop > 2);
    EXPECT_FALSE(w.state.falling);
  }
  WalkerTuning noDamage;
  // A multiplier of 0 turns the damage off even for a drop far beyond the free height.
  noDamage.fallDamageMultiplier = 0;
  EXPECT_EQ(fallingDamage(noDamage, 20), 0);
}

TEST(WalkerRules, LeavingTheGroundStartsAFallFromThatHeight) {
  RulesWorld world({});
  Walker w({0, 10, 0}, 0);
  w.state.grounded = false;
  w.step(world.trace);
  EXPECT_TRUE(w.state.falling);
  // The feet are at 10 and the level is taken at the capsule centre, 1 m higher.
  EXPECT_FLOAT_EQ(w.state.fallStartLevel, 11);
  // Moved by hand to 4 m below the start. The second step must keep the first level of 11, giving
  // 11 - 7 = 4, instead of starting a new fall from here.
  w.cmd.position.y = 7;
  w.step(world.trace);
  EXPECT_FLOAT_EQ(w.state.fallingDistance, 4);
}

TEST(WalkerRules, StandingUpNeedsRoomAbove) {
  const Box beam{{0, 1.7f, 0}, {4, 0.4f, 4}};  // underside 1.5 m above the floor
  for (bool withBeam : {false, true}) {
    SCOPED_TRACE(withBeam ? "under a beam" : "in the open");
    RulesWorld world(withBeam ? std::vector<Box>{kFloor, beam} : std::vector<Box>{kFloor});
    Walker w({0, 0, 0}, 0);
    // The flag, the capsule height and the time are set together so that the walker looks like one
    // that crouched earlier. With the clock at 5 s, a crouch at 0 is well past the delay, leaving
    // the headroom as the only thing that can refuse.
    w.state.crouched = true;
    w.state.capsuleHeight = w.tuning.crouchingCapsuleHeight;
    w.state.lastCrouchTime = 0;
    w.cmd.crouchHold = true;
    const WalkerFrameResult r = walkerFrame(w.tuning, w.state, w.cmd, world.trace);
    EXPECT_EQ(r.stoodUp, !withBeam);
    EXPECT_EQ(w.state.crouched, withBeam);
  }
}

TEST(WalkerRules, CrouchTogglesOncePerPressAndNotWithinTheDelay) {
  RulesWorld world({kFloor});
  Walker w({0, 0, 0}, 0);
  w.cmd.crouchHold = true;
  EXPECT_TRUE(walkerFrame(w.tuning, w.state, w.cmd, world.trace).crouchedNow);
  // The clock runs 5 s at the crouch, 6 s here, 6.1 s at the second press and 6.3 s at the third.
  w.cmd.now += 1;
  EXPECT_FALSE(walkerFrame(w.tuning, w.state, w.cmd, world.trace).stoodUp) << "held, not pressed";
  w.cmd.crouchHold = false;
  // A frame with the key up is needed between presses; without it the next hold would still belong
  // to the old press.
  walkerFrame(w.tuning, w.state, w.cmd, world.trace);
  w.cmd.crouchHold = true;
  w.cmd.now += 0.1f;  // 1.1 s after the crouch
  EXPECT_TRUE(walkerFrame(w.tuning, w.state, w.cmd, world.trace).stoodUp);
  w.cmd.crouchHold = false;
  walkerFrame(w.tuning, w.state, w.cmd, world.trace);
  w.cmd.crouchHold = true;
  w.cmd.now += 0.2f;  // within the crouch delay
  EXPECT_FALSE(walkerFrame(w.tuning, w.state, w.cmd, world.trace).crouchedNow);
}

TEST(WalkerRules, JumpVelocityAndNoSecondJumpBeforeLeavingTheGround) {
  RulesWorld world({kFloor});
  Walker w({0, 0, 0}, 0);
  w.cmd.jumpPress = true;
  const WalkerFrameResult first = walkerFrame(w.tuning, w.state, w.cmd, world.trace);
  // 4 / (1 - (2 - 2.24) / 2) = 3.57 m of jump setting under 9.81 m/s^2.
  EXPECT_NEAR(first.jumpVelocityChange, 8.37f, 0.02f);
  // Only the clock moves on. No `walkerStep` runs, so the state still says grounded and the jump
  // key is still down, yet the second frame must add no velocity.
  w.cmd.now += 1.0f / 60;
  EXPECT_EQ(walkerFrame(w.tuning, w.state, w.cmd, world.trace).jumpVelocityChange, 0)
      << "a frame without a physics step must not jump twice";
}

TEST(WalkerRules, ProcessedInputStaysInRangeAndSmoothingNeverOvershoots) {
  RulesWorld world({kFloor});
  struct Case {
    float moveX, moveY, dt;
  };
  // The touch stick reaches 2; a frame may last a second or no time at all.
  for (const Case c :
       {Case{2, 1.9f, 0.02f}, Case{-2, -2, 0.02f}, Case{1.5f, 2, 1.0f}, Case{1, 1, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << c.moveX << "," << c.moveY << " dt " << c.dt);
    Walker w({0, 0, 0});
    w.cmd.moveX = c.moveX;
    w.cmd.moveY = c.moveY;
    // A zero frame would show up as NaN or infinity if the smoothing divided by it, and a
    // one-second frame as a value past its target if the blend factor could exceed 1.
    w.cmd.dt = c.dt;
    for (int i = 0; i < 5; ++i) w.step(world.trace);
    for (float v :
         {w.state.inputX, w.state.inputY, w.state.inputXSmoothed, w.state.inputYSmoothed}) {
      EXPECT_TRUE(std::isfinite(v));
      EXPECT_LE(std::fabs(v), 1.0f);
    }
    EXPECT_TRUE(w.state.velocityChange.isFinite());
  }
}

TEST(WalkerRules, TheWeaponGoesDownWhileClimbingSwimmingOrCarrying) {
  RulesWorld world({kFloor});
  struct Case {
    const char* name;
    bool climbing, underWater, carrying, lowerForCarry;
    bool hidden;
  };
  const Case cases[] = {
      {"free hands", false, false, false, true, false},
      {"on a ladder", true, false, false, true, true},
      {"holding breath", false, true, false, true, true},
      {"carrying", false, false, true, true, true},
      {"carrying with the gun kept up", false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Walker w({0, 0, 0}, 0);
    w.tuning.lowerGunForHold = c.lowerForCarry;
    w.state.climbing = c.climbing;
    w.state.holdingBreath = c.underWater;
    w.state.holdingObject = c.carrying;
    w.step(world.trace);
    EXPECT_EQ(w.state.hideWeapon, c.hidden);
  }
}

TEST(WalkerRules, VerticalSpeedIsHeldBetweenTheFallAndRiseLimits) {
  RulesWorld world({});
  struct Case {
    float vy;
    // Empty means the rules leave the body's own vertical speed alone; a value replaces it.
    std::optional<float> setTo;
  };
  for (const Case& c :
       {Case{12, 9.0f}, Case{3, std::nullopt}, Case{-400, std::nullopt}, Case{-650, -500.0f}}) {
    SCOPED_TRACE(c.vy);
    Walker w({0, 50, 0}, 0);
    w.state.grounded = false;
    w.cmd.velocity = {0, c.vy, 0};
    const WalkerStepResult r = w.step(world.trace);
    EXPECT_EQ(r.setVerticalVelocity, c.setTo);
  }
}

TEST(WalkerRules, SprintLatchesOnATapAndRunsOnlyWhileHeldAfterALongPush) {
  RulesWorld world({kFloor});
  struct Case {
    const char* name;
    float holdSeconds;
    bool sprintingAfterRelease;
  };
  for (const Case c : {Case{"tap latches", 0.2f, true}, Case{"long push holds", 1.0f, false}}) {
    SCOPED_TRACE(c.name);
    Walker w({0, 0, 0}, 1);
    w.cmd.sprintHold = true;
    // The hold is turned into whole steps, rounded down. The two holds lie on either side of the
    // limit between a tap and a push.
    w.step(world.trace, static_cast<int>(c.holdSeconds / w.cmd.dt));
    EXPECT_TRUE(w.state.canRun);
    w.cmd.sprintHold = false;
    // A few steps with the key up show whether the sprint was latched or ended with the release.
    w.step(world.trace, 5);
    EXPECT_EQ(w.state.sprintActive, c.sprintingAfterRelease);
  }
}

TEST(WalkerRules, FiringOrBackingAwayEndsTheSprint) {
  RulesWorld world({kFloor});
  for (int cause = 0; cause < 2; ++cause) {
    Walker w({0, 0, 0}, 1);
    w.cmd.sprintHold = true;
    w.step(world.trace, 3);
    // Without a running sprint here, the checks below would pass for the wrong reason.
    ASSERT_TRUE(w.state.canRun);
    if (cause == 0)
      w.cmd.fireHold = true;
    else
      w.cmd.moveY = -1;
    w.step(world.trace);
    EXPECT_FALSE(w.state.sprintActive) << cause;
    EXPECT_FALSE(w.state.canRun) << cause;
  }
}

TEST(WalkerRules, StaminaRunsOutThenRefillsAfterTheWait) {
  RulesWorld world({kFloor});
  Walker w({0, 0, 0}, 1);
  w.cmd.sprintHold = true;
  bool breath = false;
  // Steps are taken one by one because `staminaRanOut` belongs to the result of a single step. The
  // cap of 300 keeps the test from hanging if stamina never ends.
  for (int i = 0; i < 300 && !w.state.staminaDepleted; ++i)
    breath |= w.step(world.trace).staminaRanOut;
  EXPECT_TRUE(w.state.staminaDepleted);
  EXPECT_TRUE(breath) << "the catch-breath sound plays once";
  EXPECT_FALSE(w.state.canRun);
  w.cmd.sprintHold = false;
  w.step(world.trace, static_cast<int>(2.5f / w.cmd.dt));
  EXPECT_TRUE(w.state.staminaDepleted) << "within the regeneration wait";
  // 2.5 s plus this second makes 3.5 s since the release, so the wait must end between those two
  // points.
  w.step(world.trace, static_cast<int>(1.0f / w.cmd.dt));
  EXPECT_FALSE(w.state.staminaDepleted);
  EXPECT_FLOAT_EQ(w.state.staminaForSprintAmt, w.tuning.staminaForSprint);
}

}  // namespace
}  // namespace kestrel
