// Framework characters in play: hearing, sight, the attack on the player,
// patrols, spawners and death through the character damage.

#include "tests/enemies/framework_scene.h"

namespace kestrel::test {
namespace {

using engine::Vector3;

class FrameworkAiTest : public FrameworkScene {};

TEST_F(FrameworkAiTest, HearsAnUnsilencedShotAttacksAndHurtsThePlayer) {
  // Out of sight range (40 m > 30) but within hearing once the player closes to 25 m, behind it.
  movePlayer({0, 1, -25});
  FrameworkAi& ai = character({0, 0, 0}, 0, [](FrameworkAi& a) { a.listenRange = 30; });
  runFor(3.0f);
  EXPECT_FALSE(ai.heardPlayer);
  EXPECT_TRUE(ai.playerIsBehind) << "an unaware character does not see a walking player behind it";
  playerShot(true);
  runFor(1.0f);
  EXPECT_FALSE(ai.heardPlayer) << "a silenced shot behind it goes unheard";
  runFor(2.0f);
  playerShot(false);
  runFor(0.5f);
  EXPECT_TRUE(ai.heardPlayer);
  EXPECT_EQ(ai.target.get(), &player->gameObject());
  runFor(8.0f);
  EXPECT_LT(health(), 100) << "the character turned, shot and hit the player";
}

TEST_F(FrameworkAiTest, SeesAPlayerInFrontWithinRangeAndFires) {
  movePlayer({0, 1, 12});
  FrameworkAi& ai = character({0, 0, 0});
  runFor(4.0f);
  EXPECT_EQ(ai.target.get(), &player->gameObject());
  EXPECT_LT(health(), 100);
}

TEST_F(FrameworkAiTest, DiesThroughCharacterDamageOnceAndLeavesTheRoster) {
  movePlayer({0, 1, -40});
  FrameworkAi& ai = character({0, 0, 0});
  frames(2);
  ASSERT_EQ(registry->Npcs.size(), 1u);
  engine::GameObject& head = part(ai.gameObject(), "Model/Body/hips/spine/head/HeadHit");
  shoot(head, 30);
  EXPECT_EQ(kills(), 1);
  EXPECT_EQ(headShots(), 1);
  EXPECT_FALSE(ai.enabled());
  EXPECT_TRUE(registry->Npcs.empty());
  shoot(head, 30);
  EXPECT_EQ(kills(), 1);
}

}  // namespace
}  // namespace kestrel::test
