// Scripted enemies: their grenade and flash-bang tables, the hits that kill
// them, their scripts' loops and the kill they report.

#include <cmath>
#include <limits>

#include "enemies/scripted/enemy_base.h"
#include "enemies/scripted/enemy_controller.h"
#include "profile/globals.h"
#include "tests/combat/damage_scene.h"

namespace kestrel::test {
namespace {

using engine::Vector3;

// Checks two families of scripted enemy: EnemyBase with its runner and strafer, and
// EnemyController with its movement and running parts. The two distance tables are tested as plain
// functions; the other tests make an enemy, give it a sighting, a hit or a flash, step the clock
// and read back its state. Much of that state hangs on timed calls, so a test steps a little past
// the moment a call is due, or stops just short of it.
TEST(ScriptedEnemyTables, GrenadeLossByDistance) {
  const struct {
    float d;
    int loss;
  } cases[] = {{10, 0}, {12, 20}, {20, 60}, {8, 30}, {5, 120}, {2.5f, 360}};
  // The rows fit |1200 / d - 120|: at 8 m 150 - 120 = 30, and at 12 m 100 - 120 = -20 counts as
  // 20. So the loss is nothing at 10 m and grows on both sides of it.
  for (auto c : cases) EXPECT_EQ(grenadeLoss(c.d), c.loss) << c.d;
  // At the enemy itself, or a hair away, the loss is everything and no overflow.
  for (float d : {0.0f, -0.0f, 1e-30f, std::numeric_limits<float>::quiet_NaN()})
    EXPECT_GE(grenadeLoss(d), 100000) << d;
}

TEST(ScriptedEnemyTables, FlashBlindnessByDistanceAndLevel) {
  const struct {
    float d;
    int level;
    float seconds;
  } cases[] = {{3, 1, 10}, {8.9f, 1, 8}, {15, 1, 2},  {6, 1, 10},  {7, 1, 9},
               {0, 1, 10}, {40, 1, 2},   {15, 5, 10}, {1e9f, 1, 2}};
  // At level 1 the rows fit 16 less the whole metres, held between 2 and 10: 8.9 m gives 16 - 8 =
  // 8, and 15 m gives 1, raised to 2. Level 5 lifts the same 15 m to 10.
  for (auto c : cases) EXPECT_FLOAT_EQ(flashBlindness(c.d, c.level), c.seconds) << c.d;
}

class ScriptedEnemyTest : public DamageScene {
 protected:
  ScriptedEnemyTest() {
    box("Ground", {0, -0.5f, 0}, {80, 1, 80});
    player->gameObject().addComponent<engine::CapsuleCollider>();
  }
  // An enemy of `kind` at the origin facing the player (30 m down -z).
  EnemyBase& enemy(const char* kind, Vector3 at = {}) {
    // `kind` completes the template's file name, and its root must carry an EnemyBase, since the
    // result is dereferenced unchecked.
    engine::GameObject& root = spawn(std::string("templates/enemies/scripted_") + kind + ".json",
                                     at, engine::Quaternion::euler(0, 180, 0));
    return *root.getComponent<EnemyBase>();
  }
  HitOutcome hitBody(EnemyBase& e, float damage) {
    return shoot(part(e.gameObject(), "BodyHit"), damage);
  }
};

TEST_F(ScriptedEnemyTest, ThreeHitPointsDieOnTheSecondHitOfTwoAndIgnoreTheThird) {
  EnemyBase& e = enemy("stationary");
  frames(2);
  EXPECT_TRUE(hitBody(e, 2).damaged);
  EXPECT_FALSE(e.isDead);
  EXPECT_TRUE(hitBody(e, 2).damaged);
  EXPECT_TRUE(e.isDead);
  EXPECT_EQ(kills(), 1);
  hitBody(e, 2);
  // The two hits took 3 to 1 and then to -1, so a bullet's loss is not stopped at zero; a third
  // counted hit would show as -3.
  EXPECT_EQ(e.HP, -1) << "a third hit on the dead is ignored";
  EXPECT_EQ(kills(), 1);
}

TEST_F(ScriptedEnemyTest, OneBlastReachesAnEnemyOnceAndAFlashBangBlastHurtsNobody) {
  EnemyBase& e = enemy("stationary");
  e.HP = 100;
  frames(2);
  DamageHit blast = blastHit(50, {0, 0, 8});  // 8 m away: a loss of 30
  blast.blastId = nextBlastId();
  dispatchHit(part(e.gameObject(), "BodyHit"), blast, HitSource::Blast);
  // The same blast id as the body's hit makes this one a repeat: one loss of 30 leaves 70, two
  // would leave 40.
  dispatchHit(part(e.gameObject(), "HeadHit"), blast, HitSource::Blast);
  EXPECT_EQ(e.HP, 70);
  DamageHit flash = blastHit(0, {0, 0, 2});
  // A fresh id keeps the once-per-blast rule from hiding a loss. By distance alone 2 m would cost
  // 1200 / 2 - 120 = 480, so it is the zero damage that spares the enemy.
  flash.blastId = nextBlastId();
  dispatchHit(part(e.gameObject(), "BodyHit"), flash, HitSource::Blast);
  EXPECT_EQ(e.HP, 70);
}

TEST_F(ScriptedEnemyTest,
       AStationaryEnemyThatSeesThePlayerShootsHimAndRepeatedSightingsDoNotMultiplyFire) {
  player->transform().setPosition({0, 1, -12});
  EnemyBase& e = enemy("stationary");
  runFor(1.0f);
  EXPECT_EQ(e.target.get(), &player->gameObject()) << "it noticed the player";
  // Were each sighting to start its own firing loop, these five would add shots beyond the two
  // expected below.
  for (int i = 0; i < 5; ++i) e.sawPlayerInRange(&player->gameObject());
  const float before = player->hitPoints;
  runFor(3.1f);  // fireSpeed 1.5: two shots
  EXPECT_NEAR(before - player->hitPoints, 2 * e.fireStrength, 0.01f);
}

TEST_F(ScriptedEnemyTest, EachShotRestartsTheMuzzleFlash) {
  player->transform().setPosition({0, 1, -12});
  EnemyBase& e = enemy("stationary");
  frames(2);
  e.target = &player->gameObject();
  engine::GameObject& flash = part(e.gameObject(), "BulletPoint/MuzzleFlash");
  ASSERT_TRUE(e.fireAtPlayer());
  EXPECT_TRUE(flash.activeSelf());
  runFor(0.07f);
  ASSERT_TRUE(e.fireAtPlayer());
  // By the end of this step 0.14 s have passed since the first shot, so its own 0.1 s timer would
  // have hidden the flash had the second shot not replaced it.
  runFor(0.07f);
  EXPECT_TRUE(flash.activeSelf()) << "the second shot's flash runs its own 0.1 s";
  runFor(0.1f);
  EXPECT_FALSE(flash.activeSelf());
}

TEST_F(ScriptedEnemyTest, AGrenadeKillCountsOnce) {
  EnemyBase& e = enemy("hider");
  frames(2);
  DamageHit blast = blastHit(100, {0, 0, 2.5f});
  blast.blastId = nextBlastId();
  for (const char* p : {"BodyHit", "HeadHit"})
    dispatchHit(part(e.gameObject(), p), blast, HitSource::Blast);
  EXPECT_TRUE(e.isDead);
  // At 2.5 m the loss is 1200 / 2.5 - 120 = 360, yet health stops at 0, unlike the -1 a bullet can
  // leave.
  EXPECT_EQ(e.HP, 0);
  EXPECT_EQ(kills(), 1);
  EXPECT_EQ(headShots(), 0);
}

TEST_F(ScriptedEnemyTest, TheDeadIgnoreFlashBangsAndDoNotReviveAfterOne) {
  EnemyBase& e = enemy("stationary");
  frames(2);
  e.hitByFlash({0, 0, 3});
  EXPECT_TRUE(e.isFlashed);
  hitBody(e, 5);
  ASSERT_TRUE(e.isDead);
  runFor(11);
  EXPECT_FALSE(e.isFlashed);
  EXPECT_EQ(e.target.get(), nullptr) << "removeFlash gave the dead no target";
  EXPECT_EQ(flashScriptedEnemies(rt, {0, 0, 1}, 10), 0);
}

TEST_F(ScriptedEnemyTest, RunnersCycleWithoutStopAtLastAndStayAtTheLastWithIt) {
  for (bool stopAtLast : {false, true}) {
    SCOPED_TRACE(stopAtLast);
    EnemyBase& e = enemy("runner", {stopAtLast ? 10.0f : -10.0f, 0, 0});
    auto& runner = *e.getComponent<EnemyRunner>();
    const Vector3 start = e.transform().position();
    runner.moveToPoints = {start, start + Vector3{3, 0, 0}, start + Vector3{3, 0, 3}};
    runner.moveToPoints[0] = start;
    runner.stopAtLast = stopAtLast;
    runner.stayTimeMin = runner.stayTimeMax = 0.5f;
    runner.startDelay = 0;
    e.sawPlayerInRange(&player->gameObject());
    std::vector<int> visited;
    for (int i = 0; i < 600; ++i) {
      frames(1);
      if (visited.empty() || visited.back() != runner.currentPointIndex)
        visited.push_back(runner.currentPointIndex);
    }
    if (stopAtLast) {
      // The index moves on to 0 after the last point though the runner stays at point 2, so the
      // position is checked too: the index alone does not tell where he stands.
      EXPECT_EQ(visited, (std::vector<int>{1, 2, 0}));
      EXPECT_LT(Vector3::distance(e.transform().position(), runner.moveToPoints[2]), 0.15f);
    } else {
      ASSERT_GE(visited.size(), 5u);
      EXPECT_EQ(std::vector<int>(visited.begin(), visited.begin() + 5),
                (std::vector<int>{1, 2, 0, 1, 2}));
    }
    engine::destroy(&e.gameObject());
    frames(1);
  }
}

TEST_F(ScriptedEnemyTest, AFlashBangedStraferKeepsSlidingAndFiresInPlaceAfter) {
  player->transform().setPosition({0, 1, -12});
  EnemyBase& e = enemy("strafer");
  auto& strafer = *e.getComponent<EnemyStrafer>();
  strafer.maxMoveToPos = {4, 0, 0};
  strafer.targetPos = strafer.maxMoveToPos;
  engine::GameObject& whiteout = scene().createObject("Whiteout");
  whiteout.setActive(false);
  gc->falseEffectObj = &whiteout;
  e.sawPlayerInRange(&player->gameObject());
  runFor(0.7f);
  ASSERT_TRUE(strafer.canMove);
  e.hitByFlash({0, 0, 15});  // 2 s
  const float x = e.transform().position().x;
  runFor(0.5f);
  EXPECT_NE(e.transform().position().x, x) << "it slides on while blind";
  EXPECT_TRUE(whiteout.activeSelf()) << "the player sees the bang's whiteout";
  runFor(2.0f);
  EXPECT_FALSE(e.isFlashed);
  // Both calls are looked up by name: a pending startStrafing would mean the cycle began anew
  // instead of firing in place.
  EXPECT_TRUE(strafer.isCallPending("Fire"));
  EXPECT_FALSE(strafer.isCallPending("startStrafing"));
}

// The other family, built as level design would: the enemy with a bullet
// point at chest height and a body part, its sidestep beside it.
class EnemyControllerTest : public ScriptedEnemyTest {
 protected:
  // Builds the gunman in code, so its timings and reach are set here and not by a template. With
  // withRun it also gets a two-point run and has cantMove set.
  EnemyController& controller(bool withRun = false) {
    engine::GameObject& root = scene().createObject("Gunman");
    root.transform().setRotation(engine::Quaternion::euler(0, 180, 0));
    engine::GameObject& muzzle = scene().createObject("BulletPoint");
    muzzle.transform().setParent(&root.transform(), false);
    // The root is turned by 180 degrees, so this local point comes to z = -0.5 in the world, on
    // the side where the tests put the player.
    muzzle.transform().setLocalPosition({0, 1.5f, 0.5f});
    engine::GameObject& flash = scene().createObject("Flash");
    flash.transform().setParent(&muzzle.transform(), false);
    flash.setActive(false);
    engine::GameObject& body = box("BodyHit", {0, 1, 0}, {0.5f, 1.8f, 0.5f}, kLayerCharacters);
    body.transform().setParent(&root.transform(), true);
    auto& movement = root.addComponent<EnemyMovementController>();
    movement.maxMoveTo = {4, 0, 0};
    movement.movementSpeed = 2;
    auto& e = root.addComponent<EnemyController>();
    e.bulletPoint = &muzzle;
    e.fireSpeed = 0.4f;
    e.enemyMovement = &movement;
    e.colliders = {body.getComponent<engine::Collider>()};
    if (withRun) {
      auto& run = root.addComponent<EnemyRunningController>();
      run.moveToPoints = {{0, 0, 0}, {3, 0, 0}};
      run.firstRunDelay = 0.5f;
      e.enemyRunning = &run;
      e.cantMove = true;
    }
    frames(1);
    return e;
  }
  // Must be called before the flash-bang goes off: it hands gc the object, hidden, so that finding
  // it active later shows the bang switched it on.
  engine::GameObject& whiteout() {
    engine::GameObject& w = scene().createObject("Whiteout");
    w.setActive(false);
    gc->falseEffectObj = &w;
    return w;
  }
};

TEST_F(EnemyControllerTest, SidestepsFiresInThePausesAndDiesOnceOfItsHits) {
  player->transform().setPosition({0, 1, -12});
  EnemyController& e = controller();
  EnemyMovementController& movement = *e.enemyMovement;
  e.sawPlayerInRange(&player->gameObject());
  runFor(1.0f);
  EXPECT_TRUE(movement.canMove);
  EXPECT_GT(e.transform().position().x, 0.5f) << "it sidesteps";
  runFor(1.2f);  // "stopAndFire" came after 1.5 to 2 s
  EXPECT_FALSE(movement.canMove);
  EXPECT_TRUE(e.isCallPending("fireAtPlayer"));
  EXPECT_TRUE(e.isCallPending("startMovingAgain"));
  runFor(1.6f);
  EXPECT_LT(player->hitPoints, 100) << "shots in the pause met the player";
  // The pause may or may not be over by now, so the two are tested together instead of one by one.
  EXPECT_FALSE(e.isCallPending("fireAtPlayer") && movement.canMove) << "no fire while moving";

  const int killed = kills();
  e.takeHit(2, nullptr, {0, 0, 1});
  e.takeHit(2, nullptr, {0, 0, 1});
  e.takeHit(2, nullptr, {0, 0, 1});
  EXPECT_TRUE(e.isDead);
  EXPECT_EQ(kills(), killed + 1);
  EXPECT_FALSE(movement.canMove);
  // A call left pending would make the dead gunman fire or slide again.
  EXPECT_FALSE(e.isCallPending("fireAtPlayer") || e.isCallPending("stopAndFire") ||
               e.isCallPending("startMovingAgain"));
  EXPECT_FALSE(e.colliders.front()->enabled());
}

TEST_F(EnemyControllerTest, AFlashBangBlindsItShowsTheWhiteoutAndItMovesAgainAfter) {
  player->transform().setPosition({0, 1, -12});
  engine::GameObject& white = whiteout();
  EnemyController& e = controller();
  e.sawPlayerInRange(&player->gameObject());
  runFor(1.0f);
  e.hitByFlash({0, 0, 15});  // 2 s of blindness
  EXPECT_TRUE(e.isFlashed);
  EXPECT_EQ(e.target.get(), nullptr);
  EXPECT_FALSE(e.enemyMovement->canMove);
  // Sent while blind, this sighting must not set the target, yet once the blindness ends the
  // player is the target without a further call from here.
  e.sawPlayerInRange(&player->gameObject());
  EXPECT_EQ(e.target.get(), nullptr) << "blind, it notices nobody";
  runFor(1.6f);
  EXPECT_TRUE(white.activeSelf());
  runFor(0.5f);
  EXPECT_FALSE(e.isFlashed);
  EXPECT_EQ(e.target.get(), &player->gameObject());
  EXPECT_TRUE(e.enemyMovement->canMove) << "back to its sidestep";
  EXPECT_TRUE(e.isCallPending("stopAndFire"));

  // The dead are past blinding.
  e.takeHit(10, nullptr, {});
  e.hitByFlash({0, 0, 1});
  EXPECT_FALSE(e.isFlashed);
}

TEST_F(EnemyControllerTest, ARunnerRunsToItsNextPointOnEachSightingAndCyclesBack) {
  player->transform().setPosition({0, 1, -12});
  EnemyController& e = controller(true);
  EnemyRunningController& run = *e.enemyRunning;
  e.sawPlayerInRange(&player->gameObject());
  EXPECT_TRUE(e.isRunning);
  runFor(2.0f);
  EXPECT_EQ(run.currentPointIndex, 1);
  EXPECT_FALSE(e.isRunning);
  EXPECT_LT(Vector3::distance(e.transform().position(), {3, 0, 0}), 0.11f);
  EXPECT_FALSE(e.isCallPending("fireAtPlayer")) << "the run schedules no shots";
  e.sawPlayerInRange(&player->gameObject());
  EXPECT_EQ(run.currentPointIndex, 0) << "past the last point: back to the first";
  // 0.4 s is short of the 0.5 s firstRunDelay, so he must not have left; 2 s more cover the wait
  // and the 3 m back.
  runFor(0.4f);
  EXPECT_LT(Vector3::distance(e.transform().position(), {3, 0, 0}), 0.11f)
      << "the first point waits firstRunDelay";
  runFor(2.0f);
  EXPECT_LT(Vector3::distance(e.transform().position(), {0, 0, 0}), 0.11f);
}

}  // namespace
}  // namespace kestrel::test
