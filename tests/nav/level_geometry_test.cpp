// The navigation mesh of a scene built from its colliders.

#include "engine/nav/level_geometry.h"

#include <gtest/gtest.h>

#include "engine/nav/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_file.h"

namespace engine {
namespace {

// The floor's top lies at y = 0. The wall spans x from -6 to 6 on a floor reaching 10 either way,
// which leaves a 4 m gap at each end.
constexpr const char* kYard = R"({"objects": [
  {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
  {"name": "Wall", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "fields": {"size": [12, 2, 1]}}]},
  {"name": "Trigger", "position": [6, 1, 6], "components": [{"type": "BoxCollider", "fields": {"size": [3, 2, 3], "isTrigger": true}}]},
  {"name": "Crate", "position": [-6, 0.5, 6], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]},
  {"name": "Walker", "position": [0, 0, -5], "components": [{"type": "NavAgent", "fields": {"speed": 4}}],
   "children": [{"name": "Body", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "fields": {"size": [0.4, 1.6, 0.3]}}]}]}
]})";

// Two boxes of 12 triangles each give the expected count of 24.
TEST(LevelGeometry, StaticSolidCollidersMakeTheMeshAndAgentsWalkRoundTheWall) {
  // Both sets of types are registered before the scene text that names them is built.
  registerNavTypes();
  registerPhysicsTypes();
  Runtime rt;
  auto scene = rt.makeScene("Yard", 0);
  const BuildResult r = buildSceneFromText(*scene, kYard, "yard.json");
  ASSERT_TRUE(r.ok) << r.error;
  rt.replaceActiveScene(std::move(scene));

  // The floor and the wall count; the trigger, the falling crate and the walker's own body do not.
  EXPECT_EQ(navInputFromStaticColliders(rt.activeScene()).geometry.triangleCount(), 24u);

  NavSystem& nav = rt.system<NavSystem>();
  ASSERT_TRUE(nav.rebuild().ok);
  NavAgent* walker = rt.find("Walker")->getComponent<NavAgent>();
  ASSERT_TRUE(walker->setDestination({0, 0, 5}));
  // Straight across is 10 m. Round a wall end it is at least 16 m: 7.5 m to the corner, 1 m past
  // the wall and 7.5 m on.
  EXPECT_GT(walker->remainingDistance(), 12.0f)
      << "the path goes round the 12 m wall, not through it";
  // Ten seconds at 4 m/s allow 40 m, well over the way round.
  for (int i = 0; i < 600; ++i) rt.step(1 / 60.0f);
  EXPECT_LT(Vector3::distance(walker->transform().position(), {0, 0, 5}), 0.5f);
}

}  // namespace
}  // namespace engine
