// Framework characters, case by case: the target search, the back-turned
// test, waypoint picking, bursts, spawner limits, follow speeds and orders.

#include <cmath>
#include <vector>

#include "combat/explosives.h"
#include "engine/physics/rigidbody.h"
#include "tests/enemies/framework_scene.h"

namespace kestrel::test {
namespace {

using engine::Vector3;

// Checks single decisions of a framework character against rows of inputs and expected results.
// Level-design fields go in through character()'s tweak, before the first frame. Many tests then
// step one frame and call stopBehaviour(), so that the character's own routines do not disturb the
// fields set by hand, and call one method directly. Table rows that spawn a character destroy it
// and step a frame before the next row. The later tests let time run instead, for spawning,
// orders, turns and hunting.
class FrameworkTables : public FrameworkScene {};

TEST(FrameworkFactions, WhoMayTargetWhom) {
  // The order of the two factions matters: 4 as the searcher gets false against 1, while 4 as the
  // target gets true from 3. Among 1, 2 and 3, each may target the other two but not its own.
  const struct {
    int mine, theirs;
    bool may;
  } cases[] = {{1, 1, false}, {1, 2, true},  {1, 3, true},  {2, 1, true},
               {2, 2, false}, {2, 3, true},  {3, 1, true},  {3, 2, true},
               {3, 3, false}, {4, 1, false}, {0, 2, false}, {3, 4, true}};
  for (auto c : cases) EXPECT_EQ(factionMayTarget(c.mine, c.theirs), c.may) << c.mine << c.theirs;
}

TEST_F(FrameworkTables, TargetSearch) {
  // Others stand along +z and the player along +x, so distance alone separates the candidates. A
  // row that omits `active` gets an active character.
  struct Other {
    int faction;
    float dist;
    bool active = true;
  };
  // Negative, so that 0 and above stay free as indexes into the row's `others`.
  constexpr int kPlayer = -1, kNone = -2;
  const struct {
    const char* what;
    int faction;
    float playerDist;
    bool crouched, heard;
    std::vector<Other> others;
    int expect;
  } cases[] = {
      {"the player within range", 2, 20, false, false, {}, kPlayer},
      {"the player beyond range", 2, 31, false, false, {}, kNone},
      {"a crouching player beyond the sneak range", 2, 13, true, false, {}, kNone},
      {"a crouching player within it", 2, 11, true, false, {}, kPlayer},
      {"a crouching player who was heard", 2, 20, true, true, {}, kPlayer},
      {"faction 1 never picks the player", 1, 5, false, false, {{2, 10}}, 0},
      {"faction 1 ignores its own", 1, 5, false, false, {{1, 3}}, kNone},
      {"a nearer enemy beats the player", 2, 20, false, false, {{1, 10}}, 0},
      {"the player strictly nearer beats an enemy", 2, 9, false, false, {{1, 10}}, kPlayer},
      {"a tie goes to the character", 2, 10, false, false, {{3, 10}}, 0},
      {"of two equally near the first registered", 3, 50, false, false, {{1, 8}, {2, 8}}, 0},
      {"strictly nearer replaces", 3, 50, false, false, {{1, 8}, {2, 7.9f}}, 1},
      {"a nearer inactive one is passed over", 2, 50, false, false, {{1, 4, false}, {3, 9}}, 1},
      {"faction 3 spares faction 3", 3, 50, false, false, {{3, 4}}, kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    movePlayer({c.playerDist, 0, 0});
    // Crouching is expressed by the capsule's height alone: 1 for crouched, 2 for standing. The
    // rows put the crouched limit between 11 and 13 m, unless the player was heard.
    capsule->setHeight(c.crouched ? 1.0f : 2.0f);
    FrameworkAi& searcher =
        character({0, 0, 0}, 0, [&](FrameworkAi& a) { a.factionNum = c.faction; });
    searcher.heardPlayer = c.heard;
    std::vector<FrameworkAi*> others;
    for (const Other& o : c.others) {
      FrameworkAi& n =
          character({0, 0, o.dist}, 0, [&](FrameworkAi& a) { a.factionNum = o.faction; });
      // Switched off only after it has been spawned. In its row the inactive one at 4 m must lose
      // to the active one at 9 m, index 1.
      if (!o.active) n.gameObject().setActive(false);
      others.push_back(&n);
    }
    // Searches from the origin with a range of 30, so a player at 20 can be found and one at 31
    // cannot. No frame runs after the spawning, so the characters must be known to the registry by
    // now.
    registry->findClosestTarget(searcher, {0, 0, 0}, 30, c.faction);
    if (c.expect == kPlayer) {
      EXPECT_EQ(searcher.target.get(), &player->gameObject());
      // A null TargetAIComponent beside a set target is what tells the player from a character.
      EXPECT_EQ(searcher.TargetAIComponent.get(), nullptr);
    } else if (c.expect == kNone) {
      EXPECT_EQ(searcher.target.get(), nullptr);
    } else {
      EXPECT_EQ(searcher.TargetAIComponent.get(), others[static_cast<size_t>(c.expect)]);
      EXPECT_EQ(searcher.target.get(), &others[static_cast<size_t>(c.expect)]->gameObject());
    }
    engine::destroy(&searcher.gameObject());
    for (FrameworkAi* o : others) engine::destroy(&o->gameObject());
    frames(1);
  }
}

TEST_F(FrameworkTables, AnUnawareCharacterDoesNotSeeAWalkingPlayerBehindIt) {
  // The body supplies the speed by which a sprint is told from a walk. Gravity is off so that the
  // player stays at the height set below.
  auto& body = player->gameObject().addComponent<engine::Rigidbody>();
  body.setUseGravity(false);
  // The edge lies between 116 and 117.5 degrees off the facing, that is between cosines of about
  // -0.44 and -0.46. Directly behind, at 180, only a sprint or a recent attack lets the player be
  // seen.
  const struct {
    float degreesOffFacing;
    bool sprinting, alerted;
    bool seen;
  } cases[] = {{0, false, false, true},    {116, false, false, true}, {117.5f, false, false, false},
               {180, false, false, false}, {180, true, false, true},  {180, false, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degreesOffFacing);
    FrameworkAi& ai = character({0, 0, 0});
    frames(1);
    ai.stopBehaviour();
    // Makes the character at least 10 s old even in the first frames of game time.
    ai.spawnTime = -10;
    // Angle 0 is +z, the way a character with yaw 0 faces, so sine goes to x and cosine to z: 180
    // degrees puts the player at z = -10.
    const float rad = c.degreesOffFacing * 3.14159265f / 180;
    // Level with the eye, 10 m off, so the direction's angle is the one asked for.
    movePlayer({10 * std::sin(rad), ai.eyeHeight, 10 * std::cos(rad)});
    // No frame runs between this and canSeeTarget(), so the velocity does not move the player off
    // the chosen angle.
    body.setVelocity(c.sprinting ? Vector3{8, 0, 0} : Vector3{2, 0, 0});
    // Attacked this very moment, or at least 16 s ago.
    ai.attackedTime = c.alerted ? rt.time().time() : -16;
    ai.target = &player->gameObject();
    // The player already stands at eye height, so an added eye offset would tilt the line of
    // sight.
    ai.targetEyeHeight = 0;
    ai.canSeeTarget();
    EXPECT_EQ(ai.targetVisible, c.seen);
    EXPECT_EQ(ai.playerIsBehind, !c.seen);
    engine::destroy(&ai.gameObject());
    frames(1);
  }
}

TEST_F(FrameworkTables, HearingNeedsAnUnsilencedShotWithinRangeAndTwoSeconds) {
  const struct {
    const char* what;
    float distance;
    bool silent;
    float ago;
    int faction;
    bool heard;
  } cases[] = {{"a shot nearby", 20, false, 0.1f, 2, true},
               {"a silenced shot", 20, true, 0.1f, 2, false},
               {"beyond the listen range", 35, false, 0.1f, 2, false},
               {"more than 2 s ago", 20, false, 2.1f, 2, false},
               {"a friend does not listen", 20, false, 0.1f, 1, false}};
  runFor(3);  // past the first 2.5 s of game time
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Turned to face -z while the player is placed on +z, so that the rows test hearing and not
    // sight.
    FrameworkAi& ai = character({0, 0, 0}, 180, [&](FrameworkAi& a) { a.factionNum = c.faction; });
    frames(1);
    ai.stopBehaviour();
    ai.spawnTime = -10;
    movePlayer({0, 1, c.distance});
    // The noise is reported at the origin, where the character stands, yet the 35 m row expects no
    // hearing: the distance that counts is the player's. The time is set back by `ago`; after the
    // 3 s run above, even 2.1 s ago is still a positive time.
    reportShotNoise(rt, {}, rt.time().time() - c.ago, c.silent);
    ai.canSeeTarget();
    EXPECT_EQ(ai.heardPlayer, c.heard);
    engine::destroy(&ai.gameObject());
    frames(1);
  }
}

TEST_F(FrameworkTables, WaypointsAreWalkedBackAndForth) {
  WaypointGroup& group = route({{0, 0, 5}, {5, 0, 5}, {10, 0, 5}});
  FrameworkAi& ai = character({0, 0, 0}, 0, [&](FrameworkAi& a) { a.waypointGroup = &group; });
  std::vector<int> walked;
  int i = 0;
  for (int step = 0; step < 8; ++step) {
    // Each answer is fed back in as the next start. Index 1 leads to 2 on the way out and to 0 on
    // the way back, so the direction has to be remembered between calls.
    i = group.indexOf(ai.pickNextWaypoint(i));
    walked.push_back(i);
  }
  EXPECT_EQ(walked, (std::vector<int>{1, 2, 1, 0, 1, 2, 1, 0}));
}

TEST_F(FrameworkTables, FirstWaypointOffTheRouteIsClampedAndNoRouteMeansWatch) {
  WaypointGroup& group = route({{0, 0, 5}, {5, 0, 5}});
  // firstWaypoint counts from 1 while the result is an index from 0: 2 gives index 1. On this
  // route of two, 9 is pulled down to index 1, and 0 and -3 up to index 0.
  const struct {
    int first;
    bool withRoute;
    int expect;  // index of the waypoint it heads for; -1 standing watch
  } cases[] = {{1, true, 0}, {2, true, 1},  {9, true, 1},
               {0, true, 0}, {-3, true, 0}, {1, false, -1}};
  for (auto c : cases) {
    SCOPED_TRACE(c.first);
    FrameworkAi& ai = character({0, 0, 0}, 0, [&](FrameworkAi& a) {
      a.waypointGroup = c.withRoute ? &group : nullptr;
      a.firstWaypoint = c.first;
    });
    // The first frame picks the routine and the waypoint, which is why the route has to be set in
    // the tweak.
    frames(1);
    if (c.expect < 0) {
      EXPECT_TRUE(ai.isRoutineRunning("StandWatch"));
    } else {
      EXPECT_TRUE(ai.isRoutineRunning("Patrol"));
      EXPECT_EQ(ai.curWayPoint.get(), group.at(c.expect));
    }
    engine::destroy(&ai.gameObject());
    frames(1);
  }
}

TEST_F(FrameworkTables, BurstLengths) {
  // randomShots is an exclusive upper limit on the extra shots: 2 with 3 gives 2 + 0 to 2, so 2 to
  // 4, and 2 with 1 gives exactly 2. A burst of 0 still fires once.
  const struct {
    int burstShots, randomShots;
    int fewest, most;
  } cases[] = {{0, 0, 1, 1}, {1, 0, 1, 1}, {3, 0, 3, 3}, {2, 1, 2, 2}, {2, 3, 2, 4}};
  movePlayer({0, 1, 5});
  for (auto c : cases) {
    SCOPED_TRACE(c.burstShots * 10 + c.randomShots);
    FrameworkAi& ai = character({0, 0, 0});
    frames(1);
    ai.stopBehaviour();
    NpcAttack& gun = *ai.NPCAttackComponent;
    gun.burstShots = c.burstShots;
    gun.randomShots = c.randomShots;
    ai.target = &player->gameObject();
    ai.lastVisibleTargetPosition = player->transform().position();
    gun.fire();
    int fired = 0;
    for (int f = 0; f < 120; ++f) {
      frames(1);
      // Samples the counter only while the burst is running and keeps the highest value seen.
      if (!gun.doneShooting) fired = std::max(fired, gun.shotsFired);
    }
    // A single shot can be over before the first sample, so a count of 0 is read as 1.
    fired = std::max(fired, 1);
    EXPECT_GE(fired, c.fewest);
    EXPECT_LE(fired, c.most);
    engine::destroy(&ai.gameObject());
    frames(1);
  }
}

TEST_F(FrameworkTables, SpawnerLimitsAndRandomSpawnChance) {
  WaypointGroup& group = route({{0, 0, 5}, {5, 0, 5}});
  engine::GameObject& at = scene().createObject("Spawner");
  at.transform().setPosition({0, 0, -5});
  NpcSpawner& spawner = at.addComponent<NpcSpawner>();
  spawner.NPCPrefab = "templates/enemies/framework_character.json";
  spawner.spawnDelay = 0.1f;
  // Two limits work together here: 2 alive at a time and 3 in total.
  spawner.maxActiveNpcs = 2;
  spawner.unlimitedSpawning = false;
  spawner.NpcsToSpawn = 3;
  spawner.waypointGroup = &group;
  spawner.firstWaypoint = 7;  // beyond the route: clamped
  movePlayer({0, 1, -60});
  runFor(1);
  ASSERT_EQ(spawner.Npcs.size(), 2u) << "no more than maxActiveNpcs alive";
  EXPECT_EQ(spawner.spawnedNpcAmt, 2);
  EXPECT_TRUE(spawner.Npcs[0]->orderedMove);
  // The clamped waypoint, index 1, becomes the start position of the spawned character.
  EXPECT_EQ(spawner.Npcs[0]->startPosition, group.at(1)->transform().position());
  // Held as a plain pointer because the shot takes the character out of spawner.Npcs at once,
  // before another frame.
  FrameworkAi* first = spawner.Npcs[0].get();
  shoot(part(first->gameObject(), "Model/Body/hips/spine/ChestHit"), 500);
  EXPECT_EQ(spawner.Npcs.size(), 1u) << "the dead leave the spawner";
  runFor(1);
  // One death frees one place, so the third and last character appears and the total reaches 3.
  EXPECT_EQ(spawner.Npcs.size(), 2u);
  EXPECT_EQ(spawner.spawnedNpcAmt, 3);
  // Loops over a copy, because each kill removes an entry from spawner.Npcs and would invalidate
  // the loop's iterators.
  for (auto& n : std::vector(spawner.Npcs))
    shoot(part(n->gameObject(), "Model/Body/hips/spine/ChestHit"), 500);
  runFor(1);
  EXPECT_TRUE(spawner.Npcs.empty()) << "it stops after NpcsToSpawn";
  EXPECT_EQ(kills(), 3);

  // A character left out by its spawn chance leaves registry and spawner, and counts.
  spawner.NpcsToSpawn = 4;
  spawner.NPCPrefab = "templates/enemies/framework_character.json";
  FrameworkAi* doomed = spawner.spawn();
  ASSERT_NE(doomed, nullptr);
  // Set before the character's first frame; with -1 it must be left out, and that still raises the
  // kill count from 3 to 4.
  doomed->randomSpawnChance = -1;
  frames(2);
  EXPECT_TRUE(spawner.Npcs.empty());
  EXPECT_TRUE(registry->Npcs.empty());
  EXPECT_EQ(kills(), 4);
}

TEST_F(FrameworkTables, FollowSpeeds) {
  // At 2 m it halts and at 6 m it runs. At 4 m the time since its last run decides: after 5 s it
  // walks at 1.5, after 1 s it keeps running at 5, which stops it from flickering between the two
  // speeds.
  const struct {
    float dp;
    float sinceRun;
    float speed;  // 0: halted
  } cases[] = {{2, 5, 0}, {4, 5, 1.5f}, {4, 1, 5}, {6, 5, 5}, {6, 1, 5}};
  for (auto c : cases) {
    SCOPED_TRACE(c.dp);
    FrameworkAi& ai = character({0, 0, 0}, 0, [](FrameworkAi& a) { a.factionNum = 1; });
    frames(1);
    ai.stopBehaviour();
    movePlayer({0, 0, c.dp});
    runFor(0.1f);
    // Starts from the run speed, so that a 0 or 1.5 can only come from followStep().
    ai.speedAmt = ai.runSpeed;
    ai.lastRunTime = rt.time().time() - c.sinceRun;
    ai.followStep();
    EXPECT_FLOAT_EQ(ai.speedAmt, c.speed);
    engine::destroy(&ai.gameObject());
    frames(1);
  }
}

TEST_F(FrameworkTables, OrdersFollowStayAndAreIgnoredTooSoonOrFromFoes) {
  FrameworkAi& ai = character({0, 0, 0}, 0, [](FrameworkAi& a) {
    a.factionNum = 1;
    a.followOnUse = true;
  });
  runFor(1);
  ai.commandNpc();
  EXPECT_TRUE(ai.followPlayer);
  ai.commandNpc();
  EXPECT_TRUE(ai.followPlayer) << "a second press within 0.5 s is no order";
  // Longer than the 0.5 s between orders, so this press counts and turns following off.
  runFor(0.6f);
  ai.commandNpc();
  EXPECT_FALSE(ai.followPlayer) << "stay";
  EXPECT_EQ(ai.startPosition, ai.transform().position()) << "its post is where it stands";
  // The wait has passed again, so only the changed faction can be the reason for the refusal; an
  // accepted press would have turned following on.
  runFor(0.6f);
  ai.factionNum = 2;
  ai.commandNpc();
  EXPECT_FALSE(ai.followPlayer) << "a foe takes no orders";
}

TEST_F(FrameworkTables, ARestartLeavesNoStuckTurnOrShot) {
  FrameworkAi& ai = character({0, 0, 0});
  frames(1);
  // The state that a turn and a shot cut off midway would leave. No frame runs before the checks,
  // so spawnNpc() itself has to clear it.
  ai.turning = ai.cancelRotate = true;
  ai.attackFinished = false;
  ai.spawnNpc();
  EXPECT_FALSE(ai.turning);
  EXPECT_FALSE(ai.cancelRotate);
  EXPECT_TRUE(ai.attackFinished);
}

TEST_F(FrameworkTables, ATurnEndsOnlyWhenFacingOnBothAxes) {
  // Straight along x: the z offset is zero, yet there is a quarter turn to make.
  FrameworkAi& ai = character({0, 0, 0});
  frames(1);
  ai.stopBehaviour();
  ai.target = nullptr;
  ai.startTurn({10, 0, 0}, 20, 2, false);
  runFor(1);
  // A dot product above 0.99 means facing +x to within about 8 degrees.
  EXPECT_GT(Vector3::dot(ai.transform().forward(), {1, 0, 0}), 0.99f);
  // Brings the total to 2.1 s, just past the 2 given to startTurn().
  runFor(1.1f);
  EXPECT_FALSE(ai.turning) << "the turn ends with its timer";
}

TEST_F(FrameworkTables, AHunterWhoseTargetIsClearedHuntsThePlayerAgain) {
  movePlayer({0, 1, 40});
  FrameworkAi& ai = character({0, 0, 0}, 0, [](FrameworkAi& a) { a.huntPlayer = true; });
  runFor(1.5f);
  ASSERT_TRUE(ai.isRoutineRunning("AttackTarget"));
  // Cleared in the middle of the attack: within half a second the hunter must have the player back
  // as its target.
  ai.target = nullptr;
  runFor(0.5f);
  EXPECT_EQ(ai.target.get(), &player->gameObject());
  EXPECT_TRUE(ai.isRoutineRunning("AttackTarget"));
}

TEST_F(FrameworkTables, AFollowerOrderedToAPostHoldsItThere) {
  movePlayer({0, 1, -40});
  FrameworkAi& ai = character({0, 0, 0}, 0, [](FrameworkAi& a) { a.factionNum = 1; });
  runFor(1.2f);
  // Following is switched on deliberately with the player 40 m away, so that the order to a post
  // has to win over it.
  ai.followPlayer = true;
  ai.goToPosition(ai.transform().position(), true);
  runFor(2);
  EXPECT_LT(Vector3::distance(ai.transform().position(), {0, 0, 0}), 0.5f)
      << "it stays at the ordered post, not after the player";
  EXPECT_FLOAT_EQ(ai.speedAmt, 0);
}

TEST_F(FrameworkTables, ShotsHurtPropsInTheWay) {
  movePlayer({0, 1, 10});
  engine::GameObject& barrel = spawn("templates/targets/explosive_barrel.json", {0, 1, 5});
  auto& explosive = *barrel.getComponent<ExplosiveObject>();
  const float before = explosive.hitPoints;
  FrameworkAi& ai = character({0, 0, 0});
  frames(1);
  ai.stopBehaviour();
  ai.target = &player->gameObject();
  ai.targetEyeHeight = 0;
  ai.lastVisibleTargetPosition = {0, 0.4f, 10};  // low: the barrel stands in the line
  // No spread, so the shot takes the exact line to the point set above and the result does not
  // depend on chance.
  ai.NPCAttackComponent->inaccuracy = 0;
  ai.NPCAttackComponent->fireOneShot();
  EXPECT_LT(explosive.hitPoints, before) << "the barrel took the shot";
  EXPECT_FLOAT_EQ(player->hitPoints, 100) << "and shielded the player";
}

}  // namespace
}  // namespace kestrel::test
