/*
 * Follows a hit from the surface's tag to what the player sees and hears. The tag and the kind of
 * attack choose an effect and a list of sounds, the weapon's state sets the volume, and a pooled
 * mark is hung on the object that was hit, where it later fades and goes back. A mark has two
 * parts: a holder, which cancels the scale of its parent, and a decal below it, which carries the
 * position, the varying size and the fade. The mark tests use real ray hits, since bulletMarks
 * works from the object, point and normal in them.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "tests/combat/effects_scene.h"

namespace kestrel::test {
namespace {

using engine::GameObject;
using engine::Vector3;

class WeaponEffectsTest : public EffectsScene {
 protected:
  // Builds a stand-alone effect: an inactive parent with a Sparks child that has the particle
  // system.
  GameObject& impactObject(const std::string& name) {
    GameObject& o = scene().createObject(name);
    GameObject& sparks = scene().createObject("Sparks", &o.transform());
    auto& ps = sparks.addComponent<engine::ParticleSystem>();
    // With this off, switching the object on emits nothing by itself, so particles counted later
    // come from the effect being played.
    ps.playOnAwake = false;
    ps.looping = false;
    ps.emissionRate = 6;
    ps.simulationSpace = engine::SimulationSpace::World;
    // Starts inactive, so a test can see that the impact switched it on.
    o.setActive(false);
    return o;
  }

  // A real ray hit on the wall's face that looks down -z.
  engine::RaycastHit hitOn(GameObject& wall, Vector3 from = {0, 1, 0}) {
    auto hit = physics().raycast(from, {0, 0, 1}, 50);
    EXPECT_TRUE(hit);
    // Walls of earlier cases stand in the same place, so this also catches one that has not gone
    // yet.
    EXPECT_EQ(hit->gameObject.get(), &wall);
    return *hit;
  }
};

TEST_F(WeaponEffectsTest, TheSurfaceTagChoosesTheImpactAndItsSounds) {
  WeaponEffects& fx = makeEffects();
  // Each surface gets an effect object of its own, so comparing pointers is enough to tell which
  // was chosen.
  fx.glassImpact = &impactObject("Glass");
  fx.woodImpact = &impactObject("Wood");
  fx.stoneImpact = &impactObject("Stone");
  fx.metalImpact = &impactObject("Metal");
  fx.fleshImpact = &impactObject("Flesh");
  fx.waterImpact = &impactObject("Water");
  fx.dirtImpact = &impactObject("Dirt");
  struct Case {
    const char* tag;
    bool melee;
    GameObject* impact;
    bool rotates;
    const std::vector<engine::AudioClipPtr>* sounds;
  };
  // Untagged surfaces borrow the metal effect but do not turn its particles. Dirt has an effect of
  // its own but shares the default sounds. Glass and water are listed once with melee set, and
  // point to the same kind of list as for shots.
  const Case cases[] = {
      {"Glass", false, fx.glassImpact.get(), false, &fx.glassImpactSounds},
      {"Glass", true, fx.glassImpact.get(), false, &fx.glassImpactSounds},
      {"Wood", true, fx.woodImpact.get(), true, &fx.woodImpactSoundsMelee},
      {"Stone", false, fx.stoneImpact.get(), true, &fx.stoneImpactSounds},
      {"Metal", true, fx.metalImpact.get(), true, &fx.metalImpactSoundsMelee},
      {"Flesh", false, fx.fleshImpact.get(), false, &fx.fleshImpactSounds},
      {"Water", true, fx.waterImpact.get(), false, &fx.waterImpactSounds},
      {"Dirt", false, fx.dirtImpact.get(), true, &fx.defaultImpactSounds},
      {"Untagged", false, fx.metalImpact.get(), false, &fx.defaultImpactSounds},
      {"Untagged", true, fx.metalImpact.get(), false, &fx.defaultImpactSoundsMelee},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + (c.melee ? " melee" : ""));
    ImpactChoice choice = fx.impactFor(c.tag, c.melee);
    EXPECT_EQ(choice.impact, c.impact);
    EXPECT_EQ(choice.rotateParticles, c.rotates);
    // Compares the address of the list and not its contents, so the lists may be empty here.
    EXPECT_EQ(choice.sounds, c.sounds);
  }
}

TEST_F(WeaponEffectsTest, AnImpactPlaysItsEffectAndKeepsTheLastClipWhenTheListIsEmpty) {
  makePool(3, 0, 1);
  WeaponEffects& fx = makeEffects();
  fx.metalImpact = &impactObject("Metal");
  auto clip = rt.system<engine::AudioSystem>().clip("ui_click");
  // Only the default list is filled. The wood list stays empty for the second impact.
  fx.defaultImpactSounds = {clip};
  GameObject& plain = box("Plain", {0, 1, 5}, {2, 2, 0.2f});
  GameObject& wood = box("Fence", {4, 1, 5}, {2, 2, 0.2f}, kLayerWorld, "Wood");

  EXPECT_TRUE(fx.impactEffects(plain.getComponent<engine::Collider>(), {0, 1, 4.9f}, false, false,
                               {0, 0, -1}));
  EXPECT_TRUE(fx.metalImpact->activeSelf());
  EXPECT_NEAR(Vector3::distance(fx.metalImpact->transform().position(), {0, 1, 4.9f}), 0, 1e-5f);
  auto* sparks =
      fx.metalImpact->transform().child(0)->gameObject().getComponent<engine::ParticleSystem>();
  // Six particles match the emission rate of 6 set in impactObject, so one impact gives one burst
  // of that size.
  EXPECT_EQ(sparks->particleCount(), 6);
  EXPECT_EQ(fx.hitSound, clip);

  fx.impactEffects(wood.getComponent<engine::Collider>(), {4, 1, 4.9f}, false, false, {0, 0, -1});
  EXPECT_EQ(fx.hitSound, clip);  // no wood sounds: the previous clip again
}

TEST_F(WeaponEffectsTest, ImpactVolumeFollowsTheWeapon) {
  WeaponEffects& fx = makeEffects();
  struct Case {
    int pellets;
    bool semiAuto, melee, npc;
    float volume;
  };
  // The last row has the shotgun's 8 pellets but comes from an NPC, so the player's weapon state
  // must not lower its volume: it is 1 and not 0.2.
  const Case cases[] = {
      {8, false, false, false, 0.2f},  // shotgun
      {1, true, false, false, 1},      // semi-automatic rifle
      {1, false, false, false, 0.8f},  // automatic rifle
      {1, false, true, false, 1},      // melee swing
      {8, false, false, true, 1},      // an NPC's shot
  };
  for (const Case& c : cases) {
    fx.weaponState = {c.pellets, c.semiAuto, c.melee};
    EXPECT_FLOAT_EQ(fx.impactVolume(c.npc), c.volume)
        << c.pellets << c.semiAuto << c.melee << c.npc;
  }
}

TEST_F(WeaponEffectsTest, MarksGoOnlyWhereASurfaceTakesThem) {
  struct Case {
    int layer;
    const char* tag;
    bool mark;
  };
  // Both the layer and the tag can refuse a mark: an untagged wall takes one on the world layer
  // but not on the characters' layer or layer 9, and on the world layer five of the tags refuse
  // it.
  const Case cases[] = {
      {kLayerWorld, "Untagged", true}, {kLayerWorld, "Metal", true},
      {kLayerWorld, "Flesh", false},   {kLayerCharacters, "Untagged", false},
      {9, "Untagged", false},          {kLayerWorld, "NoHitMark", false},
      {kLayerWorld, "PickUp", false},  {kLayerWorld, "Usable", false},
      {kLayerWorld, "Water", false},
  };
  makePool(1, 0, 2);
  WeaponEffects& fx = makeEffects();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.layer) + " " + c.tag);
    GameObject& wall = box("Wall", {0, 1, 5}, {4, 4, 0.2f}, c.layer, c.tag);
    EXPECT_EQ(WeaponEffects::takesMark(wall), c.mark);
    // takesMark holds the rule and bulletMarks acts on it. Checking both keeps them from drifting
    // apart.
    EXPECT_EQ(fx.bulletMarks(hitOn(wall), false) != nullptr, c.mark);
    // The next wall goes up in the same spot, so this one must be gone before the next ray is
    // cast. A mark hung on it goes too, and the pool has to make it again.
    engine::destroy(&wall);
    frames(1);
  }
}

TEST_F(WeaponEffectsTest, AMarkSitsOnTheSurfaceAndKeepsItsSizeOnScaledObjects) {
  struct Case {
    Vector3 scale;
    Vector3 holderScale;
  };
  // The holder takes the inverse of its parent's scale on each axis: 2, 1, 4 gives 0.5, 1, 0.25,
  // so the product is 1 and the decal keeps its size. An axis of 0 has no inverse and stays at 1.
  const Case cases[] = {
      {{1, 1, 1}, {1, 1, 1}},
      {{2, 1, 4}, {0.5f, 1, 0.25f}},
      {{0, 1, 2}, {1, 1, 0.5f}},  // a flat axis is left alone rather than made infinite
  };
  makePool(1, 0, 1);
  WeaponEffects& fx = makeEffects();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale.x);
    GameObject& wall = box("Wall", {0, 1, 5}, {4, 4, 0.2f});
    // The ray is cast before the scale is set, and the hit keeps its world point and normal
    // through the change.
    const engine::RaycastHit hit = hitOn(wall, {0.1f, 1, 0});
    wall.transform().setLocalScale(c.scale);  // a flattened wall gives no ray hit of its own
    GameObject* holder = fx.bulletMarks(hit, false);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->transform().parent(), &wall.transform());
    const Vector3 ls = holder->transform().localScale();
    EXPECT_NEAR(Vector3::distance(ls, c.holderScale), 0, 1e-5f);
    engine::Transform* decal = holder->transform().child(0);
    ASSERT_NE(decal, nullptr);
    // Dividing by the zero axis would show up here as an infinite or undefined position.
    EXPECT_TRUE(decal->position().isFinite());
    // The decal's up axis follows the surface normal, so it lies flat on the wall.
    EXPECT_NEAR(Vector3::distance(decal->up(), hit.normal), 0, 1e-3f);
    if (c.scale.x != 0) {  // a flat parent flattens where its children are too
      // The decal floats 2.5 cm off the wall along the normal, so the two do not share a plane and
      // flicker.
      EXPECT_NEAR(Vector3::distance(decal->position(), hit.point + hit.normal * 0.025f), 0, 1e-3f);
    }
    // The pool's single mark goes down with the wall, so the next case works with a newly made
    // one.
    engine::destroy(&wall);
    frames(1);
  }
}

TEST_F(WeaponEffectsTest, AReusedDecalDoesNotGrowOrShrink) {
  ObjectPool& pool = makePool(1, 0, 1);
  WeaponEffects& fx = makeEffects();
  GameObject& wall = box("Wall", {0, 1, 5}, {4, 4, 0.2f});
  engine::Transform* decal = pool.objRegistry[kMarks].pooledObjs[0]->transform().child(0);
  // Read before the first mark is placed, as this is the size that later changes must be measured
  // from.
  const Vector3 base = decal->localScale();
  // With one mark in the pool, the same decal is resized 40 times. If each change were added to
  // the last, the size would wander beyond the 0.25 limit.
  for (int i = 0; i < 40; ++i) {
    GameObject* holder = fx.bulletMarks(hitOn(wall), false);
    ASSERT_NE(holder, nullptr);
    const Vector3 s = holder->transform().child(0)->localScale();
    EXPECT_LE(std::fabs(s.x - base.x), 0.25f + 1e-5f) << i;
    // Width and length change by the same amount, so the mark keeps its shape, and the thickness
    // in y stays fixed.
    EXPECT_FLOAT_EQ(s.x - base.x, s.z - base.z);
    EXPECT_FLOAT_EQ(s.y, base.y);
  }
}

TEST_F(WeaponEffectsTest, AMarkFadesAfterItsDurationAndGoesBackAfterTwice) {
  ObjectPool& pool = makePool(1, 0, 1);
  WeaponEffects& fx = makeEffects();
  GameObject& wall = box("Wall", {0, 1, 5}, {4, 4, 0.2f});
  // The copy is idle and inactive, so the search has to be told to include inactive objects.
  auto* fade = pool.objRegistry[kMarks].pooledObjs[0]->getComponentInChildren<FadeOutDecals>(true);
  ASSERT_NE(fade, nullptr);
  // With a duration of 1 s the mark is solid for the first second, fades during the next and is
  // back in the pool after 2 s.
  fade->markDuration = 1;
  GameObject* holder = fx.bulletMarks(hitOn(wall), false);
  ASSERT_NE(holder, nullptr);
  runFor(0.9f);
  EXPECT_FLOAT_EQ(fade->RendererComponent->color.a, 1);
  runFor(0.5f);
  // This is 1.4 s after the shot. An even fade would be near 0.6, and the bounds of 0.3 and 0.8
  // leave room around that.
  EXPECT_LT(fade->RendererComponent->color.a, 0.8f);
  EXPECT_GT(fade->RendererComponent->color.a, 0.3f);
  runFor(0.7f);
  // 2.1 s have passed, just over twice the duration, so the mark must have left the wall and be
  // idle under the pool.
  EXPECT_FALSE(holder->activeSelf());
  EXPECT_EQ(holder->transform().parent(), &pool.transform());
}

}  // namespace
}  // namespace kestrel::test
