// A character's shot is drawn as a streak from its muzzle to where the shot
// ended, for a moment only.
#include <gtest/gtest.h>

#include "engine/render/render_components.h"
#include "tests/enemies/framework_scene.h"

namespace kestrel::test {
namespace {

using engine::Vector3;

// Fires one shot by hand from a framework character whose own behaviour has been stopped, then
// reads the line's two points and steps time to see it shown and hidden again.
class NpcTracer : public FrameworkScene {};

TEST_F(NpcTracer, AShotDrawsAStreakFromTheMuzzleToTheWallItHitsThenHidesIt) {
  box("Wall", {0, 1.5f, 10}, {10, 3, 0.5f});
  movePlayer({30, 1, -30});
  FrameworkAi& ai = character({0, 0, 0});
  runFor(0.3f);
  ai.stopBehaviour();
  NpcAttack& attack = *ai.NPCAttackComponent;
  ASSERT_NE(attack.tracer.get(), nullptr) << "the template wires its tracer";
  EXPECT_FALSE(attack.tracer->gameObject().activeSelf());
  ai.transform().setRotation(engine::Quaternion::identity());
  ai.lastVisibleTargetPosition = {0, 1.6f, 20};
  attack.inaccuracy = 0;
  attack.fireOneShot();
  engine::LineRenderer& line = *attack.tracer;
  ASSERT_TRUE(line.gameObject().activeSelf());
  ASSERT_EQ(line.positionCount(), 2);
  EXPECT_LT(Vector3::distance(line.positions[0], attack.muzzleFlash->transform().position()),
            1e-3f);
  // The wall is 0.5 deep around z = 10, so its near face is at 9.75; the aim point at z = 20 lies
  // beyond it.
  EXPECT_NEAR(line.positions[1].z, 9.75f, 0.05f) << "it ends on the wall, not at the aim point";
  frames(1);
  EXPECT_TRUE(line.gameObject().activeSelf());
  // Counted from after the shot, the extra 0.05 s carries the clock past tracerTime.
  runFor(attack.tracerTime + 0.05f);
  EXPECT_FALSE(line.gameObject().activeSelf());
}

}  // namespace
}  // namespace kestrel::test
