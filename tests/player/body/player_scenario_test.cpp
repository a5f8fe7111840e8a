// The player rig in headless scenes with real Bullet: walking, sprinting,
// crouching under a beam, jumping onto a box, falling from a ledge, ladders.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "player/body/footsteps.h"
#include "tests/player/body/player_rig.h"

namespace kestrel::test {
namespace {

using engine::Vector3;

// Adds nothing to the base world: each test lays its own floor and obstacles and then spawns the
// player. The rig pointers are null until spawn, so the stick, input and look can be set only
// after it.
class PlayerScenario : public PlayerWorld {};

TEST_F(PlayerScenario, PadPushWalksAtWalkSpeedAndTheStickPastTheSprintMarkRuns) {
  floor();
  spawn({0, 0, 0});
  // An active HeldStick runs after the pad axes and would overwrite the scripted push with 0.
  stick->active = false;
  playScript("time 0.5  axis \"Joystick Move Y\" 1\n");
  run(2.5f);
  EXPECT_NEAR(horizontalSpeed(), walker->walkSpeed, 0.3f);
  EXPECT_GT(feet().z, 5.0f) << "walked forward, along +z";
  EXPECT_NEAR(feet().x, 0, 0.05f);

  // The touch controller's full push: moveY 1.9 with the sprint button held.
  stick->active = true;
  stick->moveY = 1.9f;
  stick->sprint = true;
  run(1.5f);
  EXPECT_TRUE(walker->canRun);
  EXPECT_NEAR(horizontalSpeed(), walker->sprintSpeed, 0.4f);
  // The push of 1.9 selects the sprint but must not scale the speed: the walker's own input stays
  // capped at 1.
  EXPECT_LE(walker->inputY, 1.0f);
}

TEST_F(PlayerScenario, TheBodyWalksWhereTheViewFaces) {
  floor();
  spawn({0, 0, 0}, 90);  // facing +x
  stick->moveY = 1;
  run(2);
  EXPECT_GT(feet().x, 4.0f);
  EXPECT_NEAR(feet().z, 0, 0.1f);
}

TEST_F(PlayerScenario, CrouchUnderALowBeamAndStandingUpIsRefusedThere) {
  floor();
  // Underside 1.5 m above the floor, from z = 2 to z = 4.
  box("Beam", {0, 1.7f, 3}, {6, 0.4f, 2});
  spawn({0, 0, 0});
  // A true followed by a false is one press and release, and it toggles the stance. The run after
  // it gives the capsule time to change height.
  input->crouch(true);
  run(0.1f);
  input->crouch(false);
  run(0.6f);
  ASSERT_TRUE(walker->crouched);
  EXPECT_NEAR(walker->capsuleHeight, walker->crouchingCapsuleHeight, 0.01f);

  stick->moveY = 1;
  // z = 3 is the middle of the beam, so the next press asks to stand with the beam right overhead.
  ASSERT_TRUE(runUntil([&] { return feet().z > 3.0f; }, 6)) << "crouched, it fits under";
  stick->moveY = 0;
  run(0.5f);
  input->crouch(true);
  run(0.1f);
  input->crouch(false);
  run(0.5f);
  EXPECT_TRUE(walker->crouched) << "no room to stand";
  EXPECT_LT(feet().y, 0.1f);

  stick->moveY = 1;
  // At z = 5.5 the player is 1.5 m past the beam's far side and nothing blocks standing up.
  ASSERT_TRUE(runUntil([&] { return feet().z > 5.5f; }, 6));
  stick->moveY = 0;
  input->crouch(true);
  run(0.1f);
  input->crouch(false);
  run(0.8f);
  EXPECT_FALSE(walker->crouched) << "in the open it stands";
  EXPECT_NEAR(walker->capsuleHeight, walker->standingCapsuleheight, 0.01f);
}

// The counterpart of the crouch test: it shows that the beam really stops a standing capsule, so
// passing under it crouched means something.
TEST_F(PlayerScenario, StandingHeightBlocksTheBeam) {
  floor();
  box("Beam", {0, 1.7f, 3}, {6, 0.4f, 2});
  spawn({0, 0, 0});
  stick->moveY = 1;
  run(3);
  EXPECT_LT(feet().z, 2.0f) << "a standing player does not pass under a 1.5 m beam";
}

TEST_F(PlayerScenario, AJumpLandsOnABox) {
  floor();
  box("Crate", {0, 0.5f, 4}, {2, 1, 4.5f});  // 1 m high, from z = 1.75 to 6.25
  spawn({0, 0, 0});
  stick->moveY = 1;
  // A short run-up gives the jump the forward speed it needs to reach the crate.
  run(0.3f);
  input->jumpPress = true;
  run(0.1f);
  input->jumpPress = false;
  auto* camAnim = rt.findWithTag("MainCamera")->getComponent<engine::Animator>();
  ASSERT_NE(camAnim, nullptr);
  EXPECT_EQ(camAnim->currentStateName(1), "CamJump") << "the camera plays its jump";
  run(0.8f);
  // The push ends in time to stop on the crate, before its far edge at z = 6.25.
  stick->moveY = 0;
  run(0.5f);
  EXPECT_NEAR(feet().y, 1.0f, 0.1f) << "standing on the crate";
  EXPECT_GT(feet().z, 1.8f);
  EXPECT_TRUE(walker->grounded);
  EXPECT_FLOAT_EQ(player->hitPoints, 100);
}

TEST_F(PlayerScenario, HoldingJumpJumpsAgainAfterEachLanding) {
  floor();
  spawn({0, 0, 0});
  // The press is never released, so any jump after the first comes from holding it.
  input->jumpPress = true;
  int takeOffs = 0;
  bool wasUp = false;
  for (int i = 0; i < 60 * 4; ++i) {
    rt.step(kFrame);
    const bool up = feet().y > 0.3f;
    // Counts rising edges, so one flight adds one however many frames it lasts. The 0.3 m mark
    // keeps small movements at ground level from counting.
    takeOffs += up && !wasUp;
    wasUp = up;
  }
  EXPECT_GE(takeOffs, 3);
}

// A ledge of the given height over the floor; the player walks off it.
TEST_F(PlayerScenario, StepsSoundOfTheSurfaceUnderfootAndNotWhenStill) {
  // The floor's tag is what the footsteps report as materialType and what selects the wood clips.
  floor().setTag("Wood");
  spawn({0, 0, 0});
  auto* steps = walker->getComponent<Footsteps>();
  ASSERT_NE(steps, nullptr);
  auto& audio = rt.system<engine::AudioSystem>();
  // With a single clip in the list, the number of plays of footstep_3 is the number of steps
  // heard.
  steps->woodSteps = {audio.clip("footstep_3")};
  run(0.5f);
  steps->footstepSfx();
  EXPECT_EQ(steps->stepsPlayed(), 0) << "standing still";
  stick->moveY = 1;
  run(0.5f);
  steps->footstepSfx();
  EXPECT_EQ(clipsPlayed("footstep_3"), 1);
  EXPECT_EQ(steps->materialType, "Wood");
  // A surface with no clips of its own repeats the last step.
  steps->woodSteps.clear();
  steps->footstepSfx();
  EXPECT_EQ(clipsPlayed("footstep_3"), 2);
}

class LedgeFall : public PlayerWorld, public ::testing::WithParamInterface<float> {};

// The player walks off a ledge and the health lost is compared with the measured drop. Past the
// threshold the whole drop counts at 2 points a metre, not just the excess: a 9 m drop that
// exceeds it costs 18.
TEST_P(LedgeFall, FallingHurtsByTheDropBeyondTheThreshold) {
  const float ledge = GetParam();
  floor();
  box("Ledge", {0, ledge / 2, -3}, {6, ledge, 6});  // its edge at z = 0
  spawn({0, ledge, -1});
  run(0.3f);
  ASSERT_FALSE(walker->falling);
  stick->moveY = 1;
  ASSERT_TRUE(runUntil([&] { return walker->falling; }, 3));
  const float start = walker->fallStartLevel;
  float landedAt = 0;
  ASSERT_TRUE(runUntil(
      [&] {
        // Keeps the height of the last frame still seen as falling, since the walker clears the
        // flag on landing. The sample can be a frame early, so the damage check allows 0.35 m of
        // error, which is 0.7 points.
        if (walker->falling) landedAt = walker->transform().position().y;
        return !walker->falling;
      },
      5));
  run(0.5f);
  const float drop = start - landedAt;
  EXPECT_NEAR(drop, ledge, 1.0f);
  const float expected = drop > walker->fallDamageThreshold ? 2 * drop : 0;
  EXPECT_NEAR(100 - player->hitPoints, expected, 2 * 0.35f) << "drop " << drop;
  EXPECT_LT(feet().y, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Heights, LedgeFall, ::testing::Values(4.0f, 9.0f));

TEST_F(PlayerScenario, ALadderClimbsWhileLookingUpAndPushingForward) {
  floor();
  // A wall up to a roof 3 m high, its face at z = 2; the ladder zone stands before it.
  box("Wall", {0, 1.5f, 4}, {6, 3, 4});
  engine::GameObject& ladder = box("Ladder", {0, 1.6f, 1.7f}, {1.2f, 3.2f, 0.8f});
  // As a trigger the zone lets the player walk into it; a solid box would stop them in front of
  // it. It spans z = 1.3 to 2.1 and reaches 0.2 m above the roof.
  ladder.getComponent<engine::BoxCollider>()->setTrigger(true);
  ladder.addComponent<LadderOld>();
  spawn({0, 0, 0});
  look->rotationY = 45;  // looking up climbs up
  stick->moveY = 1;
  ASSERT_TRUE(runUntil([&] { return walker->climbing; }, 3)) << "reached the ladder";
  // Both conditions are needed: height alone could be met while still hanging on the ladder, in
  // front of the wall face at z = 2.
  ASSERT_TRUE(runUntil([&] { return feet().y > 3.0f && feet().z > 2.2f; }, 10))
      << "at " << feet().y << ", " << feet().z;
  run(1);
  EXPECT_FALSE(walker->climbing);
  EXPECT_NEAR(feet().y, 3.0f, 0.1f) << "standing on the roof";
  EXPECT_FLOAT_EQ(player->hitPoints, 100);
}

}  // namespace
}  // namespace kestrel::test
