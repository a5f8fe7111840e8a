/*
 * Sends hits to spawned characters and checks what they leave behind: hit points, head shots,
 * kills, bullet time and the body. A hit enters at one of three depths: through dispatchHit, as
 * shoot does, straight at a LocationDamage on a body part, or straight at CharacterDamage, which
 * leaves out the scaling by part. Each fixture test has its own runtime, but its counters and
 * bullet time run on through the test, so loops compare differences or clear the state themselves.
 * Time moves only when a test steps it, so a check right after a hit sees the same frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "tests/combat/damage_scene.h"

namespace kestrel::test {
namespace {

using engine::GameObject;
using engine::Vector3;

// The ragdoll target keeps its own object when it dies and lets its bodies go to physics; the
// stiff one is replaced by a separate corpse object, unless its deadReplacement is cleared.
constexpr const char* kRagdoll = "templates/targets/ragdoll_target.json";
constexpr const char* kStiff = "templates/targets/stiff_target.json";

class CharacterDamageTest : public DamageScene {
 protected:
  // Dereferences without a check, so the target must carry CharacterDamage on the object passed
  // in.
  CharacterDamage& damageOf(GameObject& target) { return *target.getComponent<CharacterDamage>(); }
};

// Targets start at 100 health. A player's hit counts four times on the head, once on the chest and
// half on a limb: 10 on the head takes 40 and leaves 60, 30 on a leg takes 15 and leaves 85.
TEST_F(CharacterDamageTest, PlayerHitsScaleByTheBodyPartHit) {
  struct Case {
    const char* part;
    float damage;
    float health;  // left after the hit
    int headShots;
    int kills;
  };
  const Case cases[] = {
      {"Head", 30, 0, 1, 1},       // 120 counts: exactly 0, one kill, one head shot
      {"Head", 10, 60, 1, 0},      // a head shot that does not kill still counts
      {"Chest", 30, 70, 0, 0},     //
      {"LeftLeg", 30, 85, 0, 0},   // limbs take half
      {"RightArm", 30, 85, 0, 0},  //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.part) + " " + std::to_string(c.damage));
    // Both counters keep running from case to case, so only the growth within this one can be
    // compared.
    const int headShotsBefore = headShots(), killsBefore = kills();
    GameObject& target = spawn(kRagdoll, {0, 0, 0});
    frames(1);
    EXPECT_TRUE(shoot(part(target, c.part), c.damage).damaged);
    EXPECT_FLOAT_EQ(damageOf(target).hitPoints, c.health);
    EXPECT_EQ(headShots() - headShotsBefore, c.headShots);
    EXPECT_EQ(kills() - killsBefore, c.kills);
    engine::destroy(&target);
    frames(1);
  }
}

// At four times the damage, each hit of 5 takes 20, so health goes 100, 80, 60 before the shot of
// 50 kills. The count must rise on wounds and on the kill alike.
TEST_F(CharacterDamageTest, EveryHeadHitCountsUntilTheCharacterIsDead) {
  GameObject& target = spawn(kRagdoll);
  frames(1);
  GameObject& head = part(target, "Head");
  shoot(head, 5);
  shoot(head, 5);
  EXPECT_EQ(headShots(), 2);
  shoot(head, 50);  // 200: the kill
  EXPECT_EQ(headShots(), 3);
  EXPECT_EQ(kills(), 1);

  // A corpse pays nothing, even while its brain would still take the call.
  target.getComponent<CharacterBrain>()->setEnabled(true);
  // Goes to the part directly, past dispatchHit, while the shot after it takes the usual way.
  // Neither may count once the character is dead.
  part(target, "Head")
      .getComponent<LocationDamage>()
      ->applyDamage(10, {0, 0, 1}, {0, 1.5f, -5}, nullptr, true, false);
  shoot(head, 10);
  frames(3);
  EXPECT_EQ(headShots(), 3);
  EXPECT_EQ(kills(), 1);
}

TEST_F(CharacterDamageTest, ABlastReachesEachPartOnItsOwnAndIsNoPlayerHit) {
  GameObject& target = spawn(kRagdoll);
  frames(1);
  auto& character = damageOf(target);
  // With a certain chance of slow motion on death, the missing bullet time at the end shows that a
  // blast kill does not use that chance at all, not that the draw was unlucky.
  character.sloMoDeathChance = 1;
  DamageHit blast = blastHit(30, {0, 0, -2});
  for (const char* p : {"Head", "Chest", "LeftLeg"})
    dispatchHit(part(target, p), blast, HitSource::Blast);
  EXPECT_FLOAT_EQ(character.hitPoints, 10);  // unscaled, 3 x 30
  EXPECT_EQ(headShots(), 0);
  EXPECT_FALSE(target.getComponent<CharacterBrain>()->damaged);
  // Only 10 health is left, so the first of these two hits kills and the second lands on a dead
  // character. The kill must still be counted once.
  dispatchHit(part(target, "Pelvis"), blast, HitSource::Blast);
  dispatchHit(part(target, "Pelvis"), blast, HitSource::Blast);
  EXPECT_EQ(kills(), 1);
  EXPECT_FALSE(bulletTime());
}

TEST_F(CharacterDamageTest, AFriendlyCharacterDiesWithoutAKillReport) {
  GameObject& target = spawn(kRagdoll);
  frames(1);
  // The flag changes only the report: 500 damage still kills, but the level's kill count stays at
  // 0.
  damageOf(target).isFriendlyWolf = true;
  shoot(part(target, "Chest"), 500);
  EXPECT_TRUE(damageOf(target).isDead());
  EXPECT_EQ(kills(), 0);
}

// The limit is judged on the health before the hit. At 70 a hit of 10 leaves 60, which is under
// 65, and still brings no reaction; a character already at 60 does react.
TEST_F(CharacterDamageTest, TheFirstWoundTurnsTheCharacterOnItsAttackerOnce) {
  struct Case {
    float health;
    bool player;
    int attackerFaction;  // 0: no attacker
    bool reacts;
  };
  const Case cases[] = {
      {70, true, 0, false},   // 70% is not below 65%
      {60, true, 0, true},    //
      {60, false, 1, false},  // same faction
      {60, false, 2, true},   // another faction becomes the target
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.health) + (c.player ? " player" : " npc"));
    GameObject& victim = spawn(kRagdoll, {0, 0, 0});
    GameObject& body = player->gameObject();
    GameObject& shooter = spawn(kRagdoll, {3, 0, 0});
    // In the player rows this shooter is a bystander with faction 0, needed only for the second
    // hit. In the others its faction decides whether the victim turns on it.
    shooter.getComponent<CharacterBrain>()->factionNum = c.attackerFaction;
    frames(1);
    auto& character = damageOf(victim);
    character.hitPoints = c.health;
    auto* brain = victim.getComponent<CharacterBrain>();
    GameObject* attacker = c.player ? &body : &shooter;
    // Called on the character itself, so no body part scales the 10.
    character.applyDamage(10, {1, 0, 0}, {0, 1.5f, -5}, attacker, c.player, false, nullptr, 0);
    EXPECT_EQ(brain->damaged, c.reacts);
    // The second hit swaps the attacker and the player flag. Health is then 50 and drops to 49, so
    // the victim is alive and well under the limit: only the rule of reacting once can keep the
    // first target.
    if (c.reacts) {
      EXPECT_EQ(brain->target.get(), attacker);
      EXPECT_EQ(brain->playerAttacked, c.player);
      // Once only: a later hit from someone else changes nothing.
      character.applyDamage(1, {1, 0, 0}, {}, c.player ? &shooter : &body, !c.player, false,
                            nullptr, 0);
      EXPECT_EQ(brain->target.get(), attacker);
    }
    for (GameObject* o : {&victim, &shooter}) engine::destroy(o);
    frames(1);
  }
}

// A backstab may take health below zero, as 100 - 5 x 32 = -60 shows, while an ordinary lethal hit
// stops at exactly 0. It needs all three: the player, a melee swing and a position behind. The
// last two rows each drop one of these and lose plain damage, 100 - 5 = 95.
TEST_F(CharacterDamageTest, OnlyThePlayersSwingFromBehindIsABackstabAndALethalHitStopsAtZero) {
  struct Case {
    float health, damage, left;
    bool bulletTime, isPlayer, isMelee;
  };
  const Case cases[] = {
      {100, 5, -60, true, true, true},   // 5 x 32 from behind with the player's knife
      {20, 25, 0, false, true, true},    // beyond the health: exactly 0, no backstab bullet time
      {100, 5, 95, false, false, true},  // another character's swing from behind
      {100, 5, 95, false, true, false},  // the player's shot from behind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    // The first row starts bullet time and the second expects none, so what is left of it has to
    // go before each hit.
    endBulletTime();
    GameObject& target = scene().createObject("Sentry");
    // Inactive until both components are on and the health is set, so that neither starts on a
    // half-built character. The object has no body parts; the hit goes to CharacterDamage itself.
    target.setActive(false);
    target.setLayer(kLayerCharacters);
    auto& brain = target.addComponent<CharacterBrain>();
    auto& character = target.addComponent<CharacterDamage>();
    character.hitPoints = c.health;
    target.setActive(true);
    // Set after activation and with no frame before the hit, so no update of the brain can come
    // between and change it.
    brain.playerIsBehind = true;
    character.applyDamage(c.damage, {0, 0, 1}, {}, nullptr, c.isPlayer, false, nullptr, 0,
                          c.isMelee);
    EXPECT_FLOAT_EQ(character.hitPoints, c.left);
    EXPECT_EQ(bulletTime(), c.bulletTime);
    engine::destroy(&target);
    frames(1);
  }
  // The total over all four rows: the backstab and the hit of 25 on 20 health kill, the two that
  // leave 95 do not.
  EXPECT_EQ(kills(), 2);
}

// The edges rule out a single comparison. A draw of 0.3 against 0.3 must miss, so the draw has to
// be below the chance, yet 1 against 1 must hit, so a chance of 1 needs to win whatever the draw.
TEST(SlowMotionChance, ZeroNeverHitsOneAlwaysDoes) {
  struct Case {
    float draw, chance;
    bool hits;
  } cases[] = {{0, 0, false}, {0.5f, 0, false},   {0, 1, true},       {0.999f, 1, true},
               {1, 1, true},  {0.2f, 0.3f, true}, {0.3f, 0.3f, false}};
  for (const Case& c : cases)
    EXPECT_EQ(chanceHits(c.draw, c.chance), c.hits) << c.draw << " against " << c.chance;
}

// Only the extremes are tried, because they have an exact answer for random draws: 0 of 20 kills
// or 20 of 20.
TEST_F(CharacterDamageTest, SlowMotionChanceOfZeroNeverStartsAndOneAlwaysDoes) {
  for (float chance : {0.0f, 1.0f}) {
    for (const char* hitPart : {"Chest", "Head"}) {
      SCOPED_TRACE(std::to_string(chance) + " " + hitPart);
      int started = 0;
      for (int i = 0; i < 20; ++i) {
        // Bullet time left from the kill before would be counted again as started by this one.
        endBulletTime();
        GameObject& target = spawn(kRagdoll, {static_cast<float>(i) * 2, 0, 0});
        frames(1);
        // The chest kill draws the character's chance, the close head kill the part's.
        damageOf(target).sloMoDeathChance = std::string(hitPart) == "Chest" ? chance : 0;
        auto* head = part(target, "Head").getComponent<LocationDamage>();
        // Set in the chest rounds too, where it plays no part because the head is not hit. In the
        // head rounds the character's own chance is 0, so this one alone can start bullet time.
        head->sloMoKillChance = chance;
        head->headShot = rt.system<engine::AudioSystem>().clip("pain_1");
        // The shooter moves along with the targets, which stand 2 apart, so that every shot comes
        // from the same short distance.
        shoot(part(target, hitPart), 200, target.transform().position() + Vector3{0, 1.5f, -5});
        started += bulletTime() ? 1 : 0;
        engine::destroy(&target);
      }
      frames(1);
      EXPECT_EQ(started, chance > 0 ? 20 : 0);
    }
  }
}

TEST_F(CharacterDamageTest, ARagdollDeathHandsTheBodiesToPhysicsAndPushesThePartHit) {
  // One unit high and centred at -0.5, so its top is at y = 0, the height the targets are spawned
  // at.
  box("Floor", {0, -0.5f, 0}, {40, 1, 40});
  GameObject& target = spawn(kRagdoll);
  frames(2);
  auto& character = damageOf(target);
  ASSERT_EQ(character.bodies.size(), 7u);
  // While the character lives its bodies are kinematic, so physics does not move them. They must
  // be free before a push can show as velocity.
  for (auto& b : character.bodies) EXPECT_TRUE(b->isKinematic());

  GameObject& chest = part(target, "Chest");
  shoot(chest, 150, {0, 1.35f, -5});
  // The ragdoll flag and the brain change within the hit itself; the bodies are looked at only
  // after a frame.
  EXPECT_TRUE(character.ragdollActive);
  EXPECT_FALSE(target.getComponent<CharacterBrain>()->enabled());
  frames(1);
  for (auto& b : character.bodies) EXPECT_FALSE(b->isKinematic());
  frames(3);  // the push comes 0.02 s after the death
  EXPECT_GT(chest.getComponent<engine::Rigidbody>()->velocity().z, 0.05f);
  EXPECT_NE(rt.find("Target Dummy"), nullptr);  // the ragdoll stays until its remover runs
  EXPECT_EQ(kills(), 1);
}

TEST_F(CharacterDamageTest, AOneBodyCharacterIsSwappedForACorpseInTheSamePose) {
  box("Floor", {0, -0.5f, 0}, {40, 1, 40});
  // Moved and turned on purpose: a corpse left at the origin or facing the default way would put
  // its chest somewhere else.
  GameObject& target = spawn(kStiff, {2, 0, 3}, engine::Quaternion::euler(0, 40, 0));
  frames(1);
  // Taken before the shot and compared before any step, so neither the death nor falling physics
  // can blur the pose.
  const Vector3 chestAt = part(target, "Chest").transform().position();
  shoot(part(target, "Chest"), 100);
  auto* corpse = damageOf(target).dead.get();
  ASSERT_NE(corpse, nullptr);
  EXPECT_EQ(corpse->name(), "Target Corpse");
  const Vector3 corpseChest = part(*corpse, "Chest").transform().position();
  EXPECT_NEAR(Vector3::distance(corpseChest, chestAt), 0, 1e-4f);
  frames(2);
  EXPECT_EQ(rt.find("Stiff Target"), nullptr);
  // The corpse has no CharacterDamage of its own, so nothing is left that could be killed a second
  // time.
  EXPECT_EQ(scene().findObjectsOfType<CharacterDamage>().size(), 0u);
  EXPECT_EQ(kills(), 1);
  EXPECT_NE(rt.find("Target Corpse"), nullptr);
}

TEST_F(CharacterDamageTest, WithoutACorpseTemplateTheCharacterStaysWhereItDied) {
  GameObject& target = spawn(kStiff, {1, 0, 1});
  frames(1);
  damageOf(target).deadReplacement.clear();
  const Vector3 eye{1, 1.3f, -4};
  const auto characters = engine::layerBit(kLayerCharacters);
  // The control for the last raycast, which uses the same ray: without a hit here, a miss after
  // the death would prove nothing. From z = -4 the ray reaches the character at z = 1 after about
  // 5 of its 20 units.
  ASSERT_TRUE(physics().raycast(eye, {0, 0, 1}, 20, characters)) << "alive, it is in the way";
  shoot(part(target, "Chest"), 100);
  frames(2);
  EXPECT_NE(rt.find("Stiff Target"), nullptr);
  EXPECT_FLOAT_EQ(damageOf(target).hitPoints, 0);
  EXPECT_EQ(kills(), 1);
  EXPECT_EQ(rt.find("Target Corpse"), nullptr);
  // Dead for the game too: it neither thinks nor fires, and takes no hit that
  // would show the hit marker on a corpse.
  EXPECT_FALSE(target.getComponent<CharacterBrain>()->enabled());
  // Three ways in are closed: a weapon on a part, a blast on a part and a blast on the root
  // object.
  EXPECT_FALSE(shoot(part(target, "Chest"), 100).damaged);
  EXPECT_FALSE(dispatchHit(part(target, "Head"), blastHit(100), HitSource::Blast).damaged);
  EXPECT_FALSE(dispatchHit(target, blastHit(100), HitSource::Blast).damaged);
  // Nothing aims at it: the rays pass where it stands.
  EXPECT_FALSE(physics().raycast(eye, {0, 0, 1}, 20, characters));
  EXPECT_EQ(kills(), 1);
}

// The stay is 0.5 s. The character first lives for 1 s, longer than that, and must remain; after
// the death it is still there at 0.3 s and gone at 0.7 s, but only with removeBody set.
TEST_F(CharacterDamageTest, ALivingCharacterIsNeverRemovedItsCorpseIsAfterTheStay) {
  for (bool removeBody : {false, true}) {
    SCOPED_TRACE(removeBody);
    GameObject& target = spawn(kRagdoll);
    auto& character = damageOf(target);
    auto* remover = target.getComponent<RemoveBody>();
    character.removeBody = removeBody;
    character.bodyStayTime = 0.5f;
    remover->bodyStayTime = 0.5f;
    runFor(1.0f);
    EXPECT_NE(rt.find("Target Dummy"), nullptr);
    // The remover stays disabled during life, which is what keeps its countdown from starting at
    // the spawn.
    EXPECT_FALSE(remover->enabled());
    shoot(part(target, "Chest"), 200);
    runFor(0.3f);
    EXPECT_NE(rt.find("Target Dummy"), nullptr);  // the stay counts from the death
    runFor(0.4f);
    EXPECT_EQ(rt.find("Target Dummy") == nullptr, removeBody);
    // With removeBody set the object is already gone here and the reference must not be used
    // again.
    if (!removeBody) engine::destroy(&target);
    frames(1);
  }
}

TEST_F(CharacterDamageTest, TheCorpsePushHitsTheCorpseNotTheDyingColliders) {
  box("Floor", {0, -0.5f, 0}, {40, 1, 40});
  GameObject& target = spawn(kStiff);
  // A living body's capsule round all its parts, as the characters have: it
  // stands nearer the shooter than the corpse's chest does.
  auto& bodyCapsule = target.addComponent<engine::CapsuleCollider>();
  // The capsule reaches from y = 0 to 2 and out to x = -0.45, so a cast from x = -5 at height 1.3
  // would meet it first if the dying body still took part.
  bodyCapsule.setRadius(0.45f);
  bodyCapsule.setHeight(2);
  bodyCapsule.setCentre({0, 1, 0});
  frames(1);
  // Sideways through the chest: the sphere cast meets the corpse's chest.
  shoot(part(target, "Chest"), 100, {-5, 1.3f, 0});
  GameObject* corpse = damageOf(target).dead.get();
  ASSERT_NE(corpse, nullptr);
  frames(1);
  // The shot travels towards +x, so the push has to show on that axis.
  EXPECT_GT(part(*corpse, "Chest").getComponent<engine::Rigidbody>()->velocity().x, 0.1f);
}

// Shots and blasts are both tried, since a zero vector has no direction to normalise and a NaN
// from it would spread into the positions.
TEST_F(CharacterDamageTest, AZeroAttackDirectionGivesNoPushAndNoNaN) {
  box("Floor", {0, -0.5f, 0}, {40, 1, 40});
  for (bool explosion : {false, true}) {
    SCOPED_TRACE(explosion);
    GameObject& target = spawn(kStiff);
    frames(1);
    // The attacker stands where the character is: every push direction is zero.
    const Vector3 at = target.transform().position();
    damageOf(target).applyDamage(100, Vector3::zero(), at + Vector3::up() * 2.5f, nullptr, false,
                                 explosion, nullptr, 0);
    GameObject* corpse = damageOf(target).dead.get();
    ASSERT_NE(corpse, nullptr);
    // Several steps, so that a bad velocity has time to reach the positions checked next.
    frames(5);
    for (auto* t : corpse->getComponentsInChildren<engine::Rigidbody>())
      EXPECT_TRUE(t->transform().position().isFinite());
    // Only the corpse is destroyed: it has taken the target's place.
    engine::destroy(corpse);
    frames(1);
  }
}

// The source is turned by 90 degrees before its arm gets a world position, so the arm's local and
// world positions differ and the copy has to come out right in the world.
TEST_F(CharacterDamageTest, CopyTransformsMatchesChildrenByNameAndLeavesTheRest) {
  GameObject& src = scene().createObject("Src");
  src.transform().setRotation(engine::Quaternion::euler(0, 90, 0));
  GameObject& srcArm = scene().createObject("Arm", &src.transform());
  srcArm.transform().setPosition({1, 2, 3});
  GameObject& dst = scene().createObject("Dst");
  dst.transform().setPosition({9, 9, 9});
  GameObject& dstArm = scene().createObject("Arm", &dst.transform());
  GameObject& dstTail = scene().createObject("Tail", &dst.transform());
  dstTail.transform().setLocalPosition({0, 0, -1});

  CharacterDamage::copyTransformsRecurse(src.transform(), dst.transform());
  EXPECT_NEAR(Vector3::distance(dst.transform().position(), Vector3::zero()), 0, 1e-5f);
  EXPECT_NEAR(Vector3::distance(dstArm.transform().position(), {1, 2, 3}), 0, 1e-5f);
  // Compared in local space: the unmatched child keeps its offset and so moves with its parent,
  // which goes from (9, 9, 9) to the origin.
  EXPECT_NEAR(Vector3::distance(dstTail.transform().localPosition(), {0, 0, -1}), 0, 1e-5f);
}

TEST_F(CharacterDamageTest, TheBombPushesEveryCharacterAwayFromThePlayer) {
  GameObject& body = player->gameObject();
  body.transform().setPosition({0, 0, -10});
  GameObject& a = spawn(kRagdoll, {0, 0, 10});
  spawn(kStiff, {10, 0, -10});
  frames(1);
  // The return value is the number of characters the blast reached, here both, and both die of it.
  EXPECT_EQ(applyBombBlast(rt, body), 2);
  EXPECT_EQ(kills(), 2);
  auto& ca = damageOf(a);
  // Length 1 from 20 units away: the direction is normalised and does not grow with the distance.
  // From z = -10 to z = 10 it points along +z.
  EXPECT_NEAR(ca.attackDir2.magnitude(), 1, 1e-5f);
  EXPECT_GT(ca.attackDir2.z, 0.99f);
  EXPECT_EQ(headShots(), 0);
}

TEST_F(CharacterDamageTest, TheKillSoundPlaysOnlyForACloseShotKillOncePerEnable) {
  struct Case {
    float distance;
    bool explosion;
    bool played;
  };
  // The distances 14.9 and 15.5 enclose the limit for the sound. The blast row is as close as the
  // first one, so only its kind can silence it.
  const Case cases[] = {
      {5, false, true}, {14.9f, false, true}, {15.5f, false, false}, {5, true, false}};
  auto clip = rt.system<engine::AudioSystem>().clip("pain_1");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.distance) + (c.explosion ? " blast" : ""));
    GameObject& target = spawn(kRagdoll);
    frames(1);
    GameObject& headObj = part(target, "Head");
    auto* head = headObj.getComponent<LocationDamage>();
    head->headShot = clip;
    // Measured from the head, not from the root at the feet, so the distance to the part hit is
    // exactly the one in the table.
    const Vector3 from = headObj.transform().position() + Vector3{0, 0, -c.distance};
    head->applyDamage(100, {0, 0, 1}, from, nullptr, true, c.explosion);
    EXPECT_TRUE(damageOf(target).isDead());
    EXPECT_EQ(head->headShotState, c.played);
    // Switching the part off and on stands for its reuse: the flag has to clear, or the sound
    // would stay spent.
    head->setEnabled(false);
    head->setEnabled(true);
    EXPECT_FALSE(head->headShotState);  // cleared whenever the part is enabled
    engine::destroy(&target);
    frames(1);
  }
}

TEST_F(CharacterDamageTest, TheDeadNoLongerCollideWithThePlayerOrTheLiving) {
  box("Floor", {0, -0.5f, 0}, {40, 1, 40});
  auto& capsule = player->gameObject().addComponent<engine::CapsuleCollider>();
  player->gameObject().transform().setPosition({0, 1, -2});
  GameObject& dead = spawn(kRagdoll, {0, 0, 0});
  GameObject& living = spawn(kRagdoll, {0.25f, 0, 0.2f});  // standing in the way of the fall
  living.setName("Living");
  frames(2);
  // Shot from the -x side, so the ragdoll is pushed towards the living character at x = 0.25.
  shoot(part(dead, "Chest"), 200, {-5, 1.35f, 0});
  frames(1);
  auto phys = physics();
  for (auto* c : dead.getComponentsInChildren<engine::Collider>())
    EXPECT_TRUE(phys.getIgnoreCollision(*c, capsule)) << c->gameObject().name();
  runFor(1.0f);
  // One ignored pair is enough, since which parts touch depends on how the body falls. Against the
  // player, every collider of the dead must be ignored after one frame.
  int ignored = 0;
  for (auto* mine : living.getComponentsInChildren<engine::Collider>())
    for (auto* theirs : dead.getComponentsInChildren<engine::Collider>())
      ignored += phys.getIgnoreCollision(*mine, *theirs) ? 1 : 0;
  EXPECT_GT(ignored, 0);  // the living pass through the ragdoll it fell onto
}

TEST_F(CharacterDamageTest, ABodyPartWithoutItsCharacterLogsAndDoesNothing) {
  GameObject& stray = box("Stray", {}, {1, 1, 1}, kLayerCharacters);
  auto& part = stray.addComponent<LocationDamage>();
  // Capturing starts after the box is built, so the line can only come from the hit. The text must
  // match the logged message.
  engine::LogCapture log;
  part.applyDamage(10, {}, {}, nullptr, true, false);
  EXPECT_TRUE(log.contains("NPC body part hit without reference to its main AI script"));
  EXPECT_EQ(headShots(), 0);
}

}  // namespace
}  // namespace kestrel::test
