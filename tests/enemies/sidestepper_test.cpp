// The sidestepping gunman as shipped: he notices the player, slides towards
// the far end of his post and fires in the pauses; three hits' worth kills
// him once, and level 4 places one.
#include <gtest/gtest.h>

#include "enemies/scripted/enemy_controller.h"
#include "tests/combat/damage_scene.h"

namespace kestrel::test {
namespace {

using engine::Vector3;

// Spawns the gunman from its shipped template, so that the template's own wiring is what gets
// tested. gunman() then sets the far end of the slide by hand, and the last test checks that the
// one placed in the level has a far end of its own.
class Sidestepper : public DamageScene {
 protected:
  Sidestepper() {
    box("Ground", {0, -0.5f, 0}, {80, 1, 80});
    player->gameObject().addComponent<engine::CapsuleCollider>();
  }
  EnemyController& gunman() {
    engine::GameObject& root =
        spawn("templates/enemies/enemy_controller.json", {}, engine::Quaternion::euler(0, 180, 0));
    auto* mover = root.getComponent<EnemyMovementController>();
    EXPECT_NE(mover, nullptr);
    // Set before any frame runs, and guarded so that a template without the mover fails the
    // expectation above instead of crashing here.
    if (mover) mover->maxMoveTo = {4, 0, 0};
    return *root.getComponent<EnemyController>();
  }
};

TEST_F(Sidestepper, NoticesThePlayerSidestepsAndHurtsHim) {
  player->transform().setPosition({0, 1, -10});
  EnemyController& e = gunman();
  ASSERT_NE(e.enemyMovement.get(), nullptr) << "the template wires its own movement";
  runFor(1);
  ASSERT_EQ(e.target.get(), &player->gameObject());
  // Health is read after the first second, so a shot fired before then does not count.
  const float before = player->hitPoints;
  runFor(6);
  EXPECT_GT(e.transform().position().x, 0.5f) << "it moved towards the far end";
  EXPECT_LT(player->hitPoints, before) << "its shots reach the player";
}

TEST_F(Sidestepper, DiesOnceOnItsThirdHitPoint) {
  EnemyController& e = gunman();
  frames(2);
  engine::GameObject& body = part(e.gameObject(), "BodyHit");
  EXPECT_TRUE(shoot(body, 2).damaged);
  EXPECT_FALSE(e.isDead);
  EXPECT_TRUE(shoot(body, 2).damaged);
  EXPECT_TRUE(e.isDead);
  shoot(body, 2);
  EXPECT_EQ(kills(), 1);
}

TEST_F(Sidestepper, LevelFourPlacesOne) {
  engine::GameObject& level = spawn("templates/levels/compound.json");
  std::vector<EnemyController*> placed = level.getComponentsInChildren<EnemyController>(true);
  // Stops an empty list before placed[0] is read.
  ASSERT_EQ(placed.size(), 1u);
  ASSERT_NE(placed[0]->enemyMovement.get(), nullptr);
  EXPECT_NE(placed[0]->enemyMovement->maxMoveTo.x, 0) << "the level sets the far end";
}

}  // namespace
}  // namespace kestrel::test
