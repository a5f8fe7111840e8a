// Hits on a terrorist through the combat dispatch: health, bar, kill and head
// shot reports, the corpse, and what the dead no longer do; its bullets; the
// flash-bang.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "combat/combat_events.h"
#include "enemies/terrorist/enemy_bullet.h"
#include "enemies/terrorist/enemy_locator.h"
#include "enemies/terrorist/flash_reach.h"
#include "engine/audio/audio_system.h"
#include "tests/enemies/terrorist_scene.h"

namespace kestrel::test {
namespace {

using engine::Vector3;

// Sends weapon and blast hits to a terrorist's body parts and checks what comes out: health, kill
// and head shot counts, and the corpse that takes his place. A table of cases drives the first
// test; the others cover the push, death sound, bullets and flash-bangs one at a time. Where a
// terrorist is placed, settle() runs before anything is fired, and a killed one is gone a frame
// later unless his corpse is switched off.
struct Hit {
  const char* part;
  float damage;
  bool explosion = false;
};
// What a terrorist is hit with and what must be left: `health` is the exact value after all the
// hits, and it may be below zero.
struct DamageCase {
  const char* name;
  std::vector<Hit> hits;  // all in one frame
  float health;
  bool killed;
  int headShots;
};

constexpr const char* kHead = "hips/spine/head/Head";
constexpr const char* kTorso = "hips/spine/Torso";
constexpr const char* kArm = "hips/spine/leftArm/LeftUpperArm";

class TerroristDamage : public TerroristScene, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(TerroristDamage, HealthKillAndHeadShot) {
  const DamageCase& c = GetParam();
  auto& t = terrorist({0, 0, 10});
  settle();
  const uint64_t blastId = nextBlastId();  // every blast part of a case is one blast
  for (const Hit& h : c.hits) {
    engine::GameObject& target = part(t.gameObject(), h.part);
    if (h.explosion) {
      DamageHit blast = blastHit(h.damage, {0, 0, 12});
      blast.blastId = blastId;
      dispatchHit(target, blast, HitSource::Blast);
    } else {
      EXPECT_TRUE(shoot(target, h.damage).damaged);
    }
  }
  // `t` is read before the next frame, as a killed terrorist's object is gone after it.
  EXPECT_FLOAT_EQ(t.Health, c.health);
  EXPECT_EQ(t.dead, c.killed);
  EXPECT_EQ(kills(), c.killed ? 1 : 0);
  EXPECT_EQ(headShots(), c.headShots);
  frames(1);
  EXPECT_EQ(rt.find("Terrorist") == nullptr, c.killed) << "a corpse takes the living one's place";
  EXPECT_EQ(rt.find("Terrorist Corpse") != nullptr, c.killed);
}

// From 100 health, a head hit of 30 costs 60 and leaves 40, an arm hit costs 15 and leaves 85. The
// killing hit leaves exactly 0, and a later one is taken from there: in two_lethal 150 ends at 0,
// then the doubled 300 gives -300. In blast_once the head comes first, so 40 doubled leaves 20,
// and the torso is dropped as the same blast.
INSTANTIATE_TEST_SUITE_P(
    Table, TerroristDamage,
    ::testing::Values(
        // The head doubles, limbs halve.
        DamageCase{"head", {{kHead, 30}}, 40, false, 0},
        DamageCase{"arm", {{kArm, 30}}, 85, false, 0},
        DamageCase{"body_kill", {{kTorso, 100}}, 0, true, 0},
        DamageCase{"lethal_head", {{kHead, 30}, {kHead, 30}}, 0, true, 1},
        // Earlier head hits do not make a body kill a head shot.
        DamageCase{"head_then_body", {{kHead, 30}, {kTorso, 60}}, 0, true, 0},
        // Two lethal hits in one frame: one kill; the second still lowers health.
        DamageCase{"two_lethal", {{kTorso, 150}, {kHead, 150}}, -300, true, 0},
        // A blast reaching every part is one hit, and no head shot.
        DamageCase{"blast", {{kHead, 120, true}, {kTorso, 120, true}}, 0, true, 0},
        DamageCase{"blast_once", {{kHead, 40, true}, {kTorso, 40, true}}, 20, false, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(TerroristScene, TheBarFollowsHealthAndAZeroTotalReadsEmpty) {
  // The fraction is a plain quotient, negative for health below zero; a total of 0 gives 0 instead
  // of a division by it.
  EXPECT_FLOAT_EQ(TerroristController::healthFraction(40, 100), 0.4f);
  EXPECT_FLOAT_EQ(TerroristController::healthFraction(40, 0), 0);
  EXPECT_FLOAT_EQ(TerroristController::healthFraction(-10, 100), -0.1f);
}

TEST_F(TerroristScene, GrenadePushIsBoundedAtAnyDistance) {
  // The push is 1200 divided by the distance, and at most 1200: 10 m gives 120. Zero, negative and
  // NaN distances get the full 1200.
  EXPECT_EQ(grenadePush(10), 120);
  EXPECT_EQ(grenadePush(1), 1200);
  EXPECT_EQ(grenadePush(0), 1200);
  EXPECT_EQ(grenadePush(-3), 1200);
  EXPECT_EQ(grenadePush(std::numeric_limits<float>::quiet_NaN()), 1200);
  EXPECT_EQ(grenadePush(std::numeric_limits<float>::infinity()), 0);
}

TEST_F(TerroristScene, TheCorpseTakesThePoseAndOnlyItsOwnBodiesArePushed) {
  auto& t = terrorist({0, 0, 10});
  settle();
  engine::GameObject& head = part(t.gameObject(), "hips/spine/head");
  head.transform().setLocalRotation(engine::Quaternion::euler(30, 0, 0));
  const engine::Quaternion pose = head.transform().rotation();
  // A crate right behind the character on the line of fire, on the cast's layers.
  engine::GameObject& crate = box("Crate", {0.5f, 1.4f, 11}, {0.5f, 0.5f, 0.5f}, 13);
  auto& crateBody = crate.addComponent<engine::Rigidbody>();
  // No frame runs between setting the head's pose and this shot, so no animation can change it.
  // The line from z = -5 meets the terrorist at 10 before the crate at 11.
  shoot(part(t.gameObject(), kTorso), 200, {0.5f, 1.4f, -5});
  engine::GameObject* corpse = rt.find("Terrorist Corpse");
  ASSERT_NE(corpse, nullptr);
  engine::Transform* corpseHead = corpse->transform().find("hips/spine/head");
  ASSERT_NE(corpseHead, nullptr);
  EXPECT_LT(engine::Quaternion::angle(corpseHead->rotation(), pose), 0.5f);
  EXPECT_TRUE(corpse->getComponent<RemoveBody>()->enabled());
  runFor(0.1f);
  EXPECT_LT(std::abs(crateBody.velocity().z), 0.2f) << "the crate was never the corpse";
  auto* hips = corpse->transform().find("hips")->gameObject().getComponent<engine::Rigidbody>();
  EXPECT_GT(hips->velocity().magnitude(), 1.0f);
}

TEST_F(TerroristScene, TheDeathSoundPlaysAtThePointOfDeath) {
  auto& t = terrorist({3, 0, 10});
  settle();
  auto& audio = rt.system<engine::AudioSystem>();
  // Forgets what was played while settling, so the count below holds just the sounds from the shot
  // on.
  audio.clearRecords();
  shoot(part(t.gameObject(), kTorso), 200);
  frames(2);
  int atPoint = 0;
  for (const engine::PlayRecord& r : audio.records())
    if (r.kind == engine::PlayRecord::Kind::AtPoint && r.clip == "pain_2") {
      ++atPoint;
      EXPECT_NEAR(r.position.x, 3, 0.01f);
    }
  EXPECT_EQ(atPoint, 1) << "heard, though its object is gone";
}

TEST_F(TerroristScene, WithoutACorpseTheDeadStopForGood) {
  auto& t = terrorist({0, 0, 10}, [](TerroristController& c) {
    c.deadReplacement.clear();
    c.MyName = "Rangers";
  });
  settle();
  shoot(part(t.gameObject(), kTorso), 200);
  ASSERT_TRUE(t.dead);
  EXPECT_EQ(kills(), 1);
  EXPECT_FALSE(t.isCallPending());
  EXPECT_FALSE(t.isRoutineRunning("_standing_shooting"));
  // With the shooting flag forced on, an unchanged FireBurst shows that death itself stops the
  // fire.
  t.Anim->setBool("IsShoot", true);
  const int burst = t.FireBurst;
  runFor(5);
  EXPECT_EQ(t.FireBurst, burst) << "a dead terrorist fires no more";
  EXPECT_NE(rt.find("Terrorist"), nullptr) << "it stays where it fell";
  t.canAlertOther = true;
  // An alert and a fresh setup() are the two calls tried here to wake the dead; neither may start
  // the routine.
  t.getAlert();
  t.setup();
  EXPECT_FALSE(t.isRoutineRunning("_standing_shooting"));
  shoot(part(t.gameObject(), kTorso), 50);
  EXPECT_EQ(kills(), 1) << "killed once";
}

TEST_F(TerroristScene, BulletsHurtThePlayerAndNeitherTheirShooterNorTriggers) {
  auto& t = terrorist({0, 0, 10}, [](TerroristController& c) { c.bulletInaccuracy = 0; });
  // A trigger zone on the line of fire.
  box("Zone", {0, 1.3f, -10}, {4, 4, 1}).getComponent<engine::BoxCollider>()->setTrigger(true);
  settle();
  const float before = player->hitPoints;
  t.fireOneShot();
  runFor(0.8f);
  EXPECT_FLOAT_EQ(player->hitPoints, before - 5);
  // A wall: the bullet stops there, no damage.
  box("Wall", {0, 1.3f, 0}, {4, 4, 0.3f});
  t.fireOneShot();
  runFor(0.8f);
  EXPECT_FLOAT_EQ(player->hitPoints, before - 5);
}

TEST_F(TerroristScene, ABulletFliesStraightForItsLifeTime) {
  auto& t = terrorist({0, 0, 10});
  settle();
  auto built = engine::instantiateTemplate(scene(), engine::dataPath(t.bullet), {50, 30, 0},
                                           engine::Quaternion::euler(0, 90, 0));
  ASSERT_TRUE(built.ok) << built.error;
  engine::Ref<engine::GameObject> shot = built.root;
  runFor(1);
  // Yaw 90 turns the flight along +x: from 50 to 150 in 1 s is 100 m/s.
  EXPECT_NEAR(shot->transform().position().x, 150, 2);
  runFor(1.1f);
  EXPECT_FALSE(shot) << "destroyed after its life time";
}

TEST_F(TerroristScene, AFlashBangBlindsOnlyThoseThatSeeItWithinItsRadius) {
  auto& seen = terrorist({0, 0, 10});
  auto& far = terrorist({0, 0, 30});
  auto& hidden = terrorist({10, 0, 10});
  box("Wall", {7, 1.5f, 10}, {0.3f, 4, 4});
  settle();
  // The bang is 3 m from `seen` and about 20 m from `far`. `hidden` is 7 m away, inside the radius
  // of 8, but the wall at x = 7 stands between.
  EXPECT_EQ(blindTerroristsInSight(rt, {3, 1, 10}, 8), 1);
  EXPECT_TRUE(seen.isFlashed);
  EXPECT_FALSE(far.isFlashed);
  EXPECT_FALSE(hidden.isFlashed);
  EXPECT_TRUE(seen.Anim->getBool("isFlash"));
  // The combat event reaches them too, through the mission's relay.
  combatEvents(rt)->flashBang({0, 1, 26}, 7);
  EXPECT_TRUE(far.isFlashed);
  // Blindness lasts flashTime; a second bang does not lengthen it.
  runFor(3);
  blindTerroristsInSight(rt, {3, 1, 10}, 8);
  // The check falls 5.1 s after the first bang and just 2.1 s after the second, so a second bang
  // that began the time anew would show.
  runFor(2.1f);
  EXPECT_FALSE(seen.isFlashed);
  EXPECT_FALSE(seen.Anim->getBool("isFlash"));
  EXPECT_FLOAT_EQ(seen.flashTime, seen.initialFlashTime);
}

}  // namespace
}  // namespace kestrel::test
