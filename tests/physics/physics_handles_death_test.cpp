#include <gtest/gtest.h>

#include "engine/physics/physics_world.h"
#include "tests/support/death_test.h"

namespace engine {
namespace {

ColliderDef boxDef() {
  ColliderDef d;
  d.shape = ShapeDef::box({1, 1, 1});
  return d;
}

class ForeignHandle : public AssertDeathTest {
 protected:
  PhysicsWorld mine, theirs;
  BodyId theirBody = theirs.createBody({});
  ColliderId theirCollider = theirs.createCollider(theirBody, boxDef());
};

// Slot 1, generation 1 exists in both worlds: without the world in the handle, each of these
// would quietly act on the wrong body or collider.
TEST_F(ForeignHandle, GivenToAnotherWorldStops) {
  const BodyId myBody = mine.createBody({});
  const ColliderId myCollider = mine.createCollider(myBody, boxDef());
  ASSERT_EQ(myBody.index1, theirBody.index1);
  ASSERT_EQ(myCollider.index1, theirCollider.index1);

  EXPECT_DEATH(mine.setLinearVelocity(theirBody, {1, 0, 0}), "body id of another PhysicsWorld");
  EXPECT_DEATH(mine.isValid(theirBody), "body id of another PhysicsWorld");
  EXPECT_DEATH(mine.destroyBody(theirBody), "body id of another PhysicsWorld");
  EXPECT_DEATH(mine.createCollider(theirBody, boxDef()), "body id of another PhysicsWorld");
  EXPECT_DEATH(mine.attachCollider(myCollider, theirBody, {}, Quaternion::identity()),
               "body id of another PhysicsWorld");
  EXPECT_DEATH(mine.setColliderLayer(theirCollider, 3), "collider id of another PhysicsWorld");
  EXPECT_DEATH(mine.destroyCollider(theirCollider), "collider id of another PhysicsWorld");
  EXPECT_DEATH(mine.setIgnoreCollision(myCollider, theirCollider),
               "collider id of another PhysicsWorld");
}

TEST_F(ForeignHandle, OfAWorldThatIsGoneStops) {
  BodyId orphan;
  {
    PhysicsWorld gone;
    orphan = gone.createBody({});
  }
  mine.createBody({});
  EXPECT_DEATH(mine.bodyPosition(orphan), "body id of another PhysicsWorld");
}

TEST(PhysicsHandles, NullAndStaleOnesOfTheSameWorldStayQuiet) {
  // Weak handles by design: a destroyed body or collider simply reaches nothing.
  PhysicsWorld world;
  const BodyId body = world.createBody({});
  const ColliderId collider = world.createCollider(body, boxDef());
  world.destroyCollider(collider);
  world.destroyBody(body);
  EXPECT_FALSE(world.isValid(body));
  EXPECT_FALSE(world.isValid(collider));
  EXPECT_FALSE(world.isValid(BodyId{}));
  world.setLinearVelocity(body, {1, 0, 0});
  world.setColliderLayer(collider, 3);
  EXPECT_TRUE(world.colliderBody(ColliderId{}).isNull());
  // Hits and events carry this world's handles, which it accepts back.
  const ColliderId floor = world.createCollider({}, boxDef());
  const auto hit = world.raycast({0, 5, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, floor);
  EXPECT_TRUE(world.isValid(hit->collider));
}

}  // namespace
}  // namespace engine
