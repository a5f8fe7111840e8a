/*
 * Sets off barrels, grenades and mines in a stepped scene and reads the hit points of crates, a
 * guard and the player around them. The usual path is to place the objects, trigger one by damage,
 * fuse or contact, run the clock past a short delay and compare. Triggering and blasting are
 * separate moments, so several tests look once inside the delay and once after it. Distances are
 * picked so that the expected damage follows from the linear fall-off in the first test, except
 * for mines, which hit at full strength.
 */
#include <gtest/gtest.h>

#include "tests/combat/effects_scene.h"

namespace kestrel::test {
namespace {

using engine::GameObject;
using engine::Vector3;

constexpr const char* kBarrel = "templates/targets/explosive_barrel.json";

class ExplosivesTest : public EffectsScene {
 protected:
  // The slab is 1 m thick and centred at y = -0.5, so its top face lies at y = 0 and heights in
  // the tests count from the floor.
  ExplosivesTest() { box("Floor", {0, -0.5f, 0}, {60, 1, 60}, kLayerWorld, "Dirt"); }

  // A 0.5 m world prop that breaks, optionally loose.
  BreakableObject& crate(const std::string& name, Vector3 at, bool loose = false) {
    GameObject& o = box(name, at, {0.5f, 0.5f, 0.5f});
    // Without gravity a loose crate stays where it was put, so velocity read later comes from the
    // blast and not from falling.
    if (loose) o.addComponent<engine::Rigidbody>().setUseGravity(false);
    return o.addComponent<BreakableObject>();
  }
};

TEST_F(ExplosivesTest, BlastDamageFallsOffToNothingAtTheRadius) {
  struct Case {
    float distance, radius, damage;
  };
  // Damage is 200 * (1 - distance / radius): at 3.5 m of 7 that is 100, and at 6.99 m about 0.29.
  const Case cases[] = {
      {0, 7, 200}, {3.5f, 7, 100}, {6.99f, 7, 200 * (0.01f / 7)}, {7, 7, 0}, {12, 7, 0},
      {1, 0, 0},   {1, -3, 0},  // a radius that is not positive does no damage, never NaN
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.distance) + " in " + std::to_string(c.radius));
    EXPECT_NEAR(blastDamageAt(200, c.distance, c.radius), c.damage, 1e-3f);
  }
}

TEST_F(ExplosivesTest, ABlastHurtsWhatItSeesWithinItsRadiusByDistance) {
  GameObject& barrel = spawn(kBarrel, {0, 0.45f, 0});
  BreakableObject& near = crate("Near", {3.5f, 0.45f, 0}, true);
  BreakableObject& edge = crate("Edge", {0, 0.45f, 6.99f}, true);
  // Same distance from the barrel as Near, on the other side, so the cover box alone explains a
  // different result.
  BreakableObject& hidden = crate("Hidden", {-3.5f, 0.45f, 0});
  box("Cover", {-2, 0.6f, 0}, {0.3f, 1.2f, 2});
  GameObject& guard = box("Guard", {0, 0.45f, -3.5f}, {0.5f, 0.5f, 0.5f}, kLayerCharacters);
  // The guard is inactive while its components go on, so both are in place before it goes live.
  guard.setActive(false);
  guard.addComponent<CharacterBrain>();
  auto& guardHealth = guard.addComponent<CharacterDamage>();
  guard.setActive(true);
  frames(1);

  barrel.getComponent<ExplosiveObject>()->applyDamage(100);
  // The two runs bracket the delay: at 0.15 s nothing has happened yet, and at 0.25 s in total the
  // blast is over.
  runFor(0.15f);
  EXPECT_FLOAT_EQ(near.hitPoints, 150);  // the blast waits for its delay
  runFor(0.1f);
  // 3.5 m is half the radius, so 100 of the crate's 150 hit points go and 50 stay.
  EXPECT_NEAR(near.hitPoints, 50, 1e-3f);
  EXPECT_FLOAT_EQ(edge.hitPoints, 150);    // below 1 damage: nothing
  EXPECT_FLOAT_EQ(hidden.hitPoints, 150);  // behind cover: nothing
  EXPECT_GT(near.getComponent<engine::Rigidbody>()->velocity().x, 0.1f);
  // The edge crate would take 200 * 0.01 / 7, about 0.29. That is too little to count, and it gets
  // no push either.
  EXPECT_EQ(edge.getComponent<engine::Rigidbody>()->velocity().magnitude(), 0);
  EXPECT_FLOAT_EQ(guardHealth.hitPoints, 0);  // 100 at 3.5 m
  // A kill by blast is counted, but it is neither a head shot nor a cause for bullet time.
  EXPECT_EQ(kills(), 1);
  EXPECT_EQ(headShots(), 0);
  EXPECT_FALSE(bulletTime());
}

TEST_F(ExplosivesTest, ABlastReachesThePlayerBody) {
  GameObject& barrel = spawn(kBarrel, {0, 0.45f, 0});
  GameObject& body = player->gameObject();
  body.transform().setPosition({0, 0.45f, 3.5f});
  body.addComponent<engine::CapsuleCollider>();
  frames(1);
  // 500 is more than enough to set the barrel off. The blast does not scale with it: at 3.5 m the
  // player still takes 100, which brings them to zero.
  barrel.getComponent<ExplosiveObject>()->applyDamage(500);
  runFor(0.3f);
  EXPECT_NEAR(player->hitPoints, 0, 1e-3f);
}

TEST_F(ExplosivesTest, ABarrelSetsOffTheNextOneWhichBlastsItsDelayLater) {
  GameObject& first = spawn(kBarrel, {0, 0.45f, 0});
  // Both barrels come from one template, so they need names of their own for the lookups at the
  // end.
  first.setName("First");
  GameObject& second = spawn(kBarrel, {3, 0.45f, 0});
  second.setName("Second");
  BreakableObject& far = crate("Far", {9, 0.45f, 0});  // beyond the first blast, inside the second
  frames(1);
  auto* a = first.getComponent<ExplosiveObject>();
  auto* b = second.getComponent<ExplosiveObject>();

  a->applyDamage(100);
  // At this point the first blast has reached the second barrel, which is set off but still
  // waiting. If it blasted in the same frame, the far crate would already be hurt.
  runFor(0.25f);
  EXPECT_TRUE(a->audioPlayed);
  EXPECT_TRUE(b->detonated);
  EXPECT_FALSE(b->audioPlayed);
  EXPECT_FLOAT_EQ(far.hitPoints, 150);
  runFor(0.2f);
  EXPECT_TRUE(b->audioPlayed);
  // The far crate is 6 m from the second barrel, so it takes 200 * (1 - 6/7), about 28.6, and
  // keeps about 121.4.
  EXPECT_NEAR(far.hitPoints, 150 - 200 * (1 - 6.0f / 7), 1e-2f);

  runFor(6);  // both go once their sound has played
  EXPECT_EQ(rt.find("First"), nullptr);
  EXPECT_EQ(rt.find("Second"), nullptr);
}

TEST_F(ExplosivesTest, AGrenadeGoesOffTheFrameAfterItsFuseAndReturnsToThePool) {
  ObjectPool& pool = makePool(2, 1, 1);
  BreakableObject& target = crate("Target", {2, 0.25f, 0});
  GameObject* grenade = pool.spawnPooledObject(kGrenades, {0, 0.06f, 0}, {});
  grenade->getComponent<GrenadeObject>()->fuseTimeAmt = 1.2f;
  auto* explosive = grenade->getComponent<ExplosiveObject>();

  int frame = 0;
  // The frame limit ends the loop if the fuse never runs out, so a failure shows as a wrong count
  // and not as a hang.
  while (!explosive->detonated && frame < 200) {
    rt.step(1.0f / 60);
    ++frame;
  }
  EXPECT_EQ(frame, 73);  // 72 frames make 1.2 s; the next one is the first after it
  runFor(0.15f);
  EXPECT_FLOAT_EQ(target.hitPoints, 150);
  runFor(0.1f);
  EXPECT_LT(target.hitPoints, 150);

  // Once back in the pool the grenade must look unused, with the flag cleared and hit points
  // restored, because the same object is handed out again.
  runFor(6);
  EXPECT_FALSE(grenade->activeSelf());
  EXPECT_EQ(grenade->transform().parent(), &pool.transform());
  EXPECT_FALSE(explosive->detonated);
  EXPECT_FLOAT_EQ(explosive->hitPoints, explosive->initialHitPoints);
}

TEST_F(ExplosivesTest, AMineSteppedOnBeepsThenBlastsAtFullDamageWithinReach) {
  GameObject& mine = spawn("templates/targets/land_mine.json", {0, 0.5f, 0});
  BreakableObject& close = crate("Close", {1.5f, 0.25f, 0});    // inside 1.5 x 1.2 m
  // The reach is 1.5 * 1.2 = 1.8 m, and the near face of this 0.5 m crate is at 1.95 m.
  BreakableObject& beyond = crate("Beyond", {2.2f, 0.25f, 0});  // outside
  frames(1);
  auto* root = mine.getComponent<MineExplosion>();
  EXPECT_TRUE(root->inPosition);
  EXPECT_NEAR(mine.transform().position().y, 0, 1e-3f);  // settled on the floor
  EXPECT_FLOAT_EQ(root->radius, 1.2f);

  // The rock has gravity and starts above the mine, so it falls on it and acts as the foot.
  GameObject& rock = box("Rock", {0.3f, 0.6f, 0}, {0.2f, 0.2f, 0.2f});
  rock.addComponent<engine::Rigidbody>();
  int frame = 0;
  while (!root->triggered && frame < 120) {
    rt.step(1.0f / 60);
    ++frame;
  }
  ASSERT_TRUE(root->triggered);
  EXPECT_FALSE(root->audioPlayed);  // the beep, then the delay
  runFor(0.25f);
  EXPECT_TRUE(root->audioPlayed);
  // With a barrel's fall-off the crate would take 200 * (1 - 1.5/1.8), about 33, and survive.
  // Breaking 150 hit points shows that the full 200 arrives.
  EXPECT_TRUE(close.broken);  // 200, no fall-off
  EXPECT_FLOAT_EQ(beyond.hitPoints, 150);
  runFor(5);
  EXPECT_EQ(rt.find("Land Mine"), nullptr);
}

TEST_F(ExplosivesTest, AMineShotGoesOffAtOnceAndBlastsItsDelayLater) {
  GameObject& mine = spawn("templates/targets/land_mine.json", {0, 0.5f, 0});
  BreakableObject& close = crate("Close", {0, 0.25f, 1.2f});
  // At 1.5 m this crate is within the 1.8 m reach, so what spares it is the cover at x = -0.8.
  BreakableObject& covered = crate("Covered", {-1.5f, 0.25f, 0});
  box("Cover", {-0.8f, 0.3f, 0}, {0.1f, 0.6f, 1});
  frames(1);
  auto* root = mine.getComponent<MineExplosion>();
  EXPECT_TRUE(shoot(mine, 5).damaged);
  // For a mine that is shot, the sound flag goes up at once and the blast follows later, so here
  // the flag does not mean that damage has been done. The contact flag stays down.
  EXPECT_TRUE(root->audioPlayed);
  EXPECT_FALSE(root->triggered);
  EXPECT_FLOAT_EQ(close.hitPoints, 150);
  runFor(0.25f);
  EXPECT_TRUE(close.broken);
  EXPECT_FLOAT_EQ(covered.hitPoints, 150);
}

TEST_F(ExplosivesTest, ABrokenPropGivesItsMarksBackBeforeItGoes) {
  ObjectPool& pool = makePool(2, 0, 2);
  GameObject& crateObj = spawn("templates/targets/breakable_crate.json", {0, 0.4f, 4});
  GameObject* mark = pool.spawnPooledObject(kMarks, {0, 0.4f, 3.6f}, {});
  // The mark hangs under the crate, as bullet marks hang under what they hit, so destroying the
  // crate would take it along.
  mark->transform().setParent(&crateObj.transform());
  auto* breakable = crateObj.getComponent<BreakableObject>();
  // 59 leaves the crate whole and one more breaks it, which pins its strength at exactly 60.
  breakable->applyDamage(59);
  EXPECT_FALSE(breakable->broken);
  breakable->applyDamage(1);
  EXPECT_TRUE(breakable->broken);
  // The collider goes off at once while the object lives on for its particles, so a broken crate
  // no longer blocks anything.
  EXPECT_FALSE(crateObj.getComponent<engine::BoxCollider>()->enabled());
  EXPECT_TRUE(breakable->breakParticles->isAlive());
  runFor(1.5f);
  EXPECT_EQ(rt.find("Breakable Crate"), nullptr);
  // The pool's reference must still be live: the mark has to leave the crate before the crate is
  // destroyed.
  ASSERT_TRUE(pool.objRegistry[kMarks].pooledObjs[0]);
  EXPECT_FALSE(mark->activeSelf());
  EXPECT_EQ(mark->transform().parent(), &pool.transform());
}

}  // namespace
}  // namespace kestrel::test

namespace kestrel::test {
namespace {

TEST_F(ExplosivesTest, AFlashBangFromTheSharedPoolBangsButHurtsNobodyWhileAGrenadeDoes) {
  GameObject& effects = spawn("templates/effects/world_effects.json");
  ObjectPool* pool = effects.getComponentInChildren<ObjectPool>();
  ASSERT_NE(pool, nullptr);
  // A broken crate is destroyed during the run. A Ref then tests false, where a plain reference
  // would dangle.
  const engine::Ref<BreakableObject> nearFlash(&crate("Near flash", {1, 0.25f, 0}));
  const engine::Ref<BreakableObject> nearGrenade(&crate("Near grenade", {21, 0.25f, 0}));
  // These are entry numbers in the template's own registry, not those of the small pool that
  // makePool builds.
  constexpr int kFlashBangs = 9, kHandGrenades = 1;
  GameObject* flash = pool->spawnPooledObject(kFlashBangs, {0, 0.06f, 0}, {});
  // The grenade lies 20 m from the flash-bang, so its blast cannot be what hurts the crate beside
  // the flash.
  GameObject* grenade = pool->spawnPooledObject(kHandGrenades, {20, 0.06f, 0}, {});
  ASSERT_TRUE(flash && grenade);
  runFor(3);
  EXPECT_TRUE(flash->getComponent<ExplosiveObject>()->audioPlayed) << "it still bangs";
  ASSERT_TRUE(nearFlash) << "a flash-bang is not a grenade";
  EXPECT_FLOAT_EQ(nearFlash->hitPoints, 150);
  EXPECT_TRUE(!nearGrenade || nearGrenade->hitPoints < 150)
      << "the grenade's crate is hurt or broken";
}

}  // namespace
}  // namespace kestrel::test
