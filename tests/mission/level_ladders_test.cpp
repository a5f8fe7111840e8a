// A ladder's climbing volume is a trigger the player walks into: it must not stop his shots at
// a gunman behind or beside it.
#include <gtest/gtest.h>

#include <string>

#include "combat/shot_cast.h"
#include "engine/physics/physics.h"
#include "player/body/fps_rigid_body_walker.h"
#include "player/weapons/weapon_behavior.h"
#include "tests/mission/shipped_levels.h"

namespace kestrel {
namespace {

class LevelLadders : public ::testing::TestWithParam<int>, protected testing::ShippedLevels {};

TEST_P(LevelLadders, ShotsPassThroughTheClimbingVolume) {
  ASSERT_TRUE(start(GetParam()));
  frames(2);
  const auto ladders = level().gameObject().getComponentsInChildren<LadderOld>();
  ASSERT_FALSE(ladders.empty());
  engine::LayerMask bullets = 0;
  for (WeaponBehavior* gun : rt.findObjectsOfType<WeaponBehavior>(true)) bullets |= gun->bulletMask;
  ASSERT_NE(bullets, 0u);
  engine::Physics physics(rt);
  for (LadderOld* ladder : ladders) {
    // Across the volume along the wall, clear of the rails at its wall side.
    const engine::Vector3 centre = ladder->transform().position();
    const engine::Vector3 from = centre + engine::Vector3{0, 0, -3};
    const ShotHits hits = castShot(physics, from, engine::Vector3{0, 0, 1}, 6, bullets, 0);
    if (hits.first) {
      EXPECT_NE(hits.first->gameObject, &ladder->gameObject()) << "it took the shot";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(MissionsWithLadders, LevelLadders, ::testing::Values(2, 8),
                         [](const ::testing::TestParamInfo<int>& mission) {
                           return "Mission" + std::to_string(mission.param);
                         });

}  // namespace
}  // namespace kestrel
