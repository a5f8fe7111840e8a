/*
 * Loads the shooting range scene from its data file and plays it as a whole, from aimed shots to
 * chained barrels. Shots take the same two steps as the player's weapons: castShot from the camera
 * finds the surfaces, then dispatchHit passes damage to each object found. The object names,
 * counts and pool entry numbers used here come from the scene and its templates, so a change to
 * that data can fail these tests with no change in code.
 */
#include <gtest/gtest.h>

#include "app/game_types.h"
#include "combat/character_damage.h"
#include "combat/explosives.h"
#include "combat/hit_dispatch.h"
#include "combat/object_pool.h"
#include "combat/shot_cast.h"
#include "combat/weapon_effects.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_file.h"
#include "player/body/fps_player.h"
#include "profile/profile.h"

namespace kestrel::test {
namespace {

using engine::GameObject;
using engine::Vector3;

// Each test gets a freshly built range, so barrels and targets used up in one test are whole again
// in the next.
class ShootingRangeTest : public ::testing::Test {
 protected:
  ShootingRangeTest() {
    // The profile is reset and the types are registered before the scene is built, because the
    // builder looks components up by type name.
    Profile::reset();
    engine::registerPhysicsTypes();
    registerGameTypes();
    auto range = rt.makeScene("ShootingRange", 0);
    const engine::BuildResult built =
        engine::buildScene(*range, engine::dataPath("scenes/shooting_range.json"));
    // A gtest ASSERT cannot be used in a constructor, so a failed build is recorded with EXPECT.
    EXPECT_TRUE(built.ok) << built.error;
    rt.replaceActiveScene(std::move(range));
    // Lets the scene start up before a test looks for targets or fires.
    frames(2);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.step(1.0f / 60);
  }
  // Takes a plain name or a path with slashes. The path is needed where a name such as Head may
  // occur under several parents.
  GameObject& named(const char* path) {
    GameObject* o = rt.find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  Vector3 eye() { return named("Player/CameraRig/MainCamera").transform().position(); }

  // A player's shot from the camera toward `at`, as the weapons fire it.
  ShotHits fireAt(Vector3 at, float damage) {
    engine::Physics physics(rt);
    const engine::LayerMask bullets = engine::kAllLayers & ~engine::layerBit(2);
    ShotHits shot = castShot(physics, eye(), at - eye(), 100, bullets, liquidMaskOf(bullets));
    // A shot into water yields two hits, and both are dispatched, the surface first and then what
    // lies below. The pointers let one loop serve both results without copying them.
    for (auto* hit : {&shot.first, &shot.belowWater}) {
      if (!*hit) continue;
      DamageHit dh;
      dh.damage = damage;
      dh.direction = (at - eye()).normalized();
      dh.attackerPosition = eye();
      dh.isPlayer = true;
      // The hit holds a reference that may be empty by now, so an object that is gone is passed
      // over.
      if (GameObject* object = (*hit)->gameObject.get())
        dispatchHit(*object, dh, HitSource::Weapon);
    }
    // The cast result goes back to the caller, so a test can check what was hit as well as the
    // damage done.
    return shot;
  }

  engine::Runtime rt;
};

TEST_F(ShootingRangeTest, TheRangeHasItsTargetsPropsWaterAndPool) {
  EXPECT_EQ(rt.findObjectsOfType<CharacterDamage>().size(), 5u);
  EXPECT_EQ(rt.findObjectsOfType<ExplosiveObject>().size(), 3u);
  EXPECT_EQ(rt.findObjectsOfType<BreakableObject>().size(), 3u);
  GameObject& water = named("Water");
  // Both are checked because a shot goes on below a surface only if the layer and the tag agree
  // that it is water.
  EXPECT_EQ(water.layer(), kLayerWater);
  EXPECT_TRUE(isWater(water));
  ObjectPool* pool = ObjectPool::current(rt);
  ASSERT_NE(pool, nullptr);
  ASSERT_EQ(pool->objRegistry.size(), 10u);
  EXPECT_EQ(pool->objRegistry[0].pooledObjs.size(), 16u);
  // The first copy is looked at to see which kind of object an entry holds: 0 has sound emitters,
  // while 1 and 9 both hold GrenadeObjects.
  EXPECT_NE(pool->objRegistry[0].pooledObjs[0]->getComponent<TempAudioTimer>(), nullptr);
  EXPECT_NE(pool->objRegistry[1].pooledObjs[0]->getComponent<GrenadeObject>(), nullptr);
  EXPECT_NE(pool->objRegistry[9].pooledObjs[0]->getComponent<GrenadeObject>(), nullptr)
      << "flash-bangs";
}

TEST_F(ShootingRangeTest, AShotFromThePlayerFindsTheHeadItAimsAt) {
  GameObject& dummy = named("Dummy Centre");
  const Vector3 head = named("Dummy Centre/Head").transform().position();
  ShotHits shot = fireAt(head, 10);
  ASSERT_TRUE(shot.first);
  EXPECT_EQ(shot.first->gameObject->name(), "Head");
  // The shot strikes the head, but the hit points are kept on the dummy itself, so this also
  // checks the way up from part to character.
  EXPECT_FLOAT_EQ(dummy.getComponent<CharacterDamage>()->hitPoints, 60);
}

TEST_F(ShootingRangeTest, AShotIntoThePoolHitsThePlateBelowTheSurface) {
  // The aim is at the plate, yet the surface must come back as the first hit and the plate as the
  // second.
  ShotHits shot = fireAt(named("Sunken Plate").transform().position(), 10);
  ASSERT_TRUE(shot.first);
  EXPECT_EQ(shot.first->gameObject->name(), "Water");
  ASSERT_TRUE(shot.belowWater);
  EXPECT_EQ(shot.belowWater->gameObject->name(), "Sunken Plate");
}

TEST_F(ShootingRangeTest, AnImpactOnTheBermLeavesAStoneMark) {
  ShotHits shot = fireAt({1.5f, 1.5f, 22}, 10);  // between the dummies
  ASSERT_TRUE(shot.first);
  ASSERT_EQ(shot.first->gameObject->name(), "Berm");
  WeaponEffects* effects = WeaponEffects::current(rt);
  ASSERT_NE(effects, nullptr);
  // The effect and the mark are separate calls fed from the same hit: one needs the collider,
  // point and normal, the other the whole hit.
  effects->impactEffects(shot.first->collider.get(), shot.first->point, false, false,
                         shot.first->normal);
  effects->bulletMarks(*shot.first, false);
  // Entry 7 holds the stone marks in this scene. Nothing has been marked before, so the first copy
  // is the one in use.
  const auto& stoneMarks = ObjectPool::current(rt)->objRegistry[7].pooledObjs;
  EXPECT_TRUE(stoneMarks[0]->activeSelf());
  EXPECT_EQ(stoneMarks[0]->transform().parent(), &named("Berm").transform());
  EXPECT_TRUE(named("World Effects/Stone Impact").activeSelf());
}

TEST_F(ShootingRangeTest, ShootingTheFirstBarrelSetsOffTheSecond) {
  auto* a = named("Barrel A").getComponent<ExplosiveObject>();
  auto* b = named("Barrel B").getComponent<ExplosiveObject>();
  auto* c = named("Barrel C").getComponent<ExplosiveObject>();
  // Four shots of 25 add up to 100, the barrel's hit points. It stands until the last one, so all
  // four casts can strike it.
  for (int i = 0; i < 4; ++i) fireAt(named("Barrel A").transform().position(), 25);
  EXPECT_TRUE(a->detonated);
  // Half a second covers two delays in a row, from the first barrel to the second and from the
  // second to its own blast.
  for (int i = 0; i < 30; ++i) rt.step(1.0f / 60);
  EXPECT_TRUE(b->detonated);
  EXPECT_TRUE(b->audioPlayed);
  EXPECT_FALSE(c->detonated);  // far across the range
}

TEST_F(ShootingRangeTest, ABarrelBlastBesideThePlayerHurtsThemInTheRangeToo) {
  GameObject& player = named("Player");
  // The vitals sit somewhere below the Player object, so the children are searched too.
  auto* vitals = player.getComponentInChildren<FPSPlayer>();
  ASSERT_NE(vitals, nullptr);
  const float before = vitals->hitPoints;
  const Vector3 barrel = named("Barrel C").transform().position();
  player.transform().setPosition(barrel + Vector3{0, 0, -2.5f});
  // The player is moved by hand, so the scene gets two frames to take in the new place before the
  // blast looks for them.
  frames(2);
  named("Barrel C").getComponent<ExplosiveObject>()->applyDamage(500);
  for (int i = 0; i < 30; ++i) rt.step(1.0f / 60);
  // A drop is enough here. The exact fall-off is checked in the explosives tests, with distances
  // made for it.
  EXPECT_LT(vitals->hitPoints, before)
      << "the range has no mission, but its relay carries the blast";
}

}  // namespace
}  // namespace kestrel::test
