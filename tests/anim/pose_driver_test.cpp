// A primitive body posed from its animator's state.

#include "engine/anim/pose_driver.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/core/runtime.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

// Drives a small body through an Animator and a PoseDriver and checks the joints' local rotations.
// The controller is written to a temporary file and loaded by its path, then frames are stepped by
// hand. The first step runs in Still, which has no pose; setting Nod leads to Nodding, which turns
// only the head.
constexpr const char* kNod = R"({
  "parameters": [{"name": "Nod", "type": "bool"}],
  "layers": [{"name": "Base", "states": [
    {"name": "Still", "length": 1, "loop": true,
     "transitions": [{"to": "Nodding", "conditions": [["Nod", "if"]], "duration": 0}]},
    {"name": "Nodding", "length": 1, "loop": true, "pose": {"head": {"rotation": [30, 0, 0]}}}]}]})";

TEST(PoseDriver, JointsTurnFromTheirRestRotationOnlyWhereThePoseMovesThem) {
  registerAnimTypes();
  test_support::TempDir dir;
  std::ofstream(dir / "nod.json") << kNod;
  Runtime rt;
  GameObject& body = rt.activeScene().createObject("Body");
  GameObject& neck = rt.activeScene().createObject("neck", &body.transform());
  GameObject& head = rt.activeScene().createObject("head", &neck.transform());
  GameObject& arm = rt.activeScene().createObject("leftArm", &body.transform());
  // The rest is not identity, so a driver that overwrote the rotation instead of adding to it
  // would fail below.
  head.transform().setLocalRotation(Quaternion::euler(0, 90, 0));
  arm.transform().setLocalRotation(Quaternion::euler(0, 0, 10));
  Animator& animator = body.addComponent<Animator>();
  animator.setController((dir / "nod.json").string());
  body.addComponent<PoseDriver>();

  rt.step(1 / 60.0f);
  EXPECT_NEAR(Quaternion::angle(head.transform().localRotation(), Quaternion::euler(0, 90, 0)), 0,
              0.1f);
  animator.setBool("Nod", true);
  // The transition has duration 0, so five frames, about 0.08 s, leave no blend to wait out.
  for (int i = 0; i < 5; ++i) rt.step(1 / 60.0f);
  // Order matters: rest on the left makes the 30 degrees a turn about the head's own x axis.
  EXPECT_NEAR(Quaternion::angle(head.transform().localRotation(),
                                Quaternion::euler(0, 90, 0) * Quaternion::euler(30, 0, 0)),
              0, 0.5f)
      << "a nested joint is found by name and turns from its rest";
  EXPECT_NEAR(Quaternion::angle(arm.transform().localRotation(), Quaternion::euler(0, 0, 10)), 0,
              0.1f)
      << "a joint the pose leaves alone keeps what it had";
}

}  // namespace
}  // namespace engine
