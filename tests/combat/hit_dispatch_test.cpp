/*
 * Sends hits into dispatchHit and checks who takes damage, which depends on the layer of the
 * object hit, the components on it or its parents, and whether the source is a weapon, an NPC or a
 * blast. Weapon hits and blasts are often sent to the same target, since the two follow different
 * rules. The returned flag is compared together with hit points or recorded hits, so a result that
 * claims damage without doing it would fail. The last test covers the step before dispatch, in
 * which castShot finds the surfaces a shot meets.
 */
#include <gtest/gtest.h>

#include "combat/explosives.h"
#include "tests/combat/damage_scene.h"

namespace kestrel::test {
namespace {

using engine::GameObject;
using engine::Vector3;

// Another enemy kind's hit bridge: what the terrorists and scripted enemies plug in.
class BridgeRecorder : public engine::Component, public DamageReceiver {
  KESTREL_COMPONENT(BridgeRecorder)

 public:
  // Filled together with objects, so the same index in both lists belongs to the same hit. The hit
  // is stored as a copy and can be read after the caller's has gone.
  std::vector<DamageHit> hits;
  std::vector<std::string> objects;
  bool receiveHit(const DamageHit& hit, GameObject& hitObject) override {
    hits.push_back(hit);
    objects.push_back(hitObject.name());
    // Returning true is what makes dispatchHit report the hit as damaging.
    return true;
  }
};

class HitDispatchTest : public DamageScene {};

TEST_F(HitDispatchTest, HitsGoByLayerAndComponent) {
  enum Prop { None, Breakable, Explosive };
  struct Case {
    const char* what;
    int layer;
    Prop prop;
    HitSource source;
    bool damaged;
  };
  // A breakable takes weapon hits on its own layer and among the world props, but not on layer 5,
  // and not from a blast while on the breakable layer. A barrel takes all three sources on the
  // world layer.
  const Case cases[] = {
      {"breakable on its layer", kLayerBreakable, Breakable, HitSource::Weapon, true},
      {"breakable among the world props", kLayerWorld, Breakable, HitSource::Weapon, true},
      {"barrel", kLayerWorld, Explosive, HitSource::Weapon, true},
      {"barrel in a blast", kLayerWorld, Explosive, HitSource::Blast, true},
      {"plain wall", kLayerWorld, None, HitSource::Weapon, false},
      {"breakable on another layer", 5, Breakable, HitSource::Weapon, false},
      {"breakable layer in a blast", kLayerBreakable, Breakable, HitSource::Blast, false},
      {"barrel hit by an NPC", kLayerWorld, Explosive, HitSource::NpcShot, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& prop = box(c.what, {0, 0, 5}, {1, 1, 1}, c.layer);
    BreakableObject* breakable =
        c.prop == Breakable ? &prop.addComponent<BreakableObject>() : nullptr;
    ExplosiveObject* barrel = c.prop == Explosive ? &prop.addComponent<ExplosiveObject>() : nullptr;
    DamageHit hit = playerHit(10);
    EXPECT_EQ(dispatchHit(prop, hit, c.source).damaged, c.damaged);
    if (breakable) {
      // The hit does 10, so a breakable goes from 150 to 140 and a barrel from 100 to 90. A
      // refused hit must leave the number untouched.
      EXPECT_FLOAT_EQ(breakable->hitPoints, c.damaged ? 140 : 150);
    }
    if (barrel) {
      EXPECT_FLOAT_EQ(barrel->hitPoints, c.damaged ? 90 : 100);
    }
    // The next case puts its prop in the same place, so this one is destroyed and a frame passes
    // before the loop goes on.
    engine::destroy(&prop);
    frames(1);
  }
}

TEST_F(HitDispatchTest, BlastsReachThePlayerBodyAndWeaponsDoNot) {
  GameObject& body = box("Capsule", {}, {1, 2, 1}, kLayerPlayer, "Player");
  // The capsule carries no health itself. The blast has to find the player through the parent.
  body.transform().setParent(&player->transform());
  // A weapon hit on the player's own body is refused, while the blast of 40 below takes 100 down
  // to 60.
  EXPECT_FALSE(shoot(body, 25).damaged);
  EXPECT_FLOAT_EQ(player->hitPoints, 100);
  DamageHit blast = blastHit(40);
  EXPECT_TRUE(dispatchHit(body, blast, HitSource::Blast).damaged);
  EXPECT_FLOAT_EQ(player->hitPoints, 60);
}

TEST_F(HitDispatchTest, WeaponsSkipCharactersWhoseBrainIsOffBlastsDoNot) {
  GameObject& target = spawn("templates/targets/ragdoll_target.json");
  frames(1);
  // The character gets one frame with its brain on before it is switched off, and its health stays
  // in place, so the weapon's miss is due to the brain alone.
  target.getComponent<CharacterBrain>()->setEnabled(false);
  auto& character = *target.getComponent<CharacterDamage>();
  EXPECT_FALSE(shoot(part(target, "Chest"), 10).damaged);
  EXPECT_FLOAT_EQ(character.hitPoints, 100);
  DamageHit blast = blastHit(10);
  EXPECT_TRUE(dispatchHit(part(target, "Chest"), blast, HitSource::Blast).damaged);
  EXPECT_FLOAT_EQ(character.hitPoints, 90);
}

TEST_F(HitDispatchTest, OtherEnemyKindsReceiveHitsThroughTheirBridge) {
  GameObject& enemy = scene().createObject("Scripted enemy");
  enemy.setLayer(kLayerCharacters);
  auto& bridge = enemy.addComponent<BridgeRecorder>();
  // The arm has no bridge of its own. The hit climbs to the parent's bridge, which is still told
  // that the arm was struck.
  GameObject& arm = box("Arm", {1, 1, 0}, {0.2f, 0.6f, 0.2f}, kLayerCharacters);
  arm.transform().setParent(&enemy.transform());

  EXPECT_TRUE(shoot(arm, 12).damaged);
  DamageHit blast = blastHit(30, {0, 0, 3});
  EXPECT_TRUE(dispatchHit(arm, blast, HitSource::Blast).damaged);
  ASSERT_EQ(bridge.hits.size(), 2u);
  EXPECT_EQ(bridge.objects, (std::vector<std::string>{"Arm", "Arm"}));
  EXPECT_TRUE(bridge.hits[0].isPlayer);
  EXPECT_FLOAT_EQ(bridge.hits[1].damage, 30);
  EXPECT_TRUE(bridge.hits[1].isExplosion);
  // Off the characters' layer nothing is looked for.
  arm.setLayer(kLayerWorld);
  // The arm still hangs under the bridge, so its layer alone stops the search, and the count stays
  // at two.
  EXPECT_FALSE(shoot(arm, 12).damaged);
  EXPECT_EQ(bridge.hits.size(), 2u);
}

TEST_F(HitDispatchTest, ShotsPassThroughWaterToWhatLiesBelow) {
  GameObject& water = box("Pool", {0, 0.5f, 5}, {4, 1, 4}, kLayerWater, "Water");
  water.getComponent<engine::BoxCollider>()->setTrigger(true);
  GameObject& plate = box("Sunken plate", {0, 0.05f, 5}, {2, 0.1f, 2}, kLayerWorld, "Metal");
  // Bullets meet every layer but number 2. The liquid mask is derived from this one.
  const engine::LayerMask bullets = engine::kAllLayers & ~engine::layerBit(2);
  auto phys = physics();
  const Vector3 eye{0, 3, 2};
  // The line enters the water through its top face: at y = 1 it is at about z = 4.03, inside the
  // pool's 3 to 7, and then runs on to the plate.
  const Vector3 down = Vector3{0, 0.05f, 5} - eye;

  ShotHits shot = castShot(phys, eye, down, 100, bullets, liquidMaskOf(bullets));
  ASSERT_TRUE(shot.first);
  EXPECT_EQ(shot.first->gameObject.get(), &water);
  ASSERT_TRUE(shot.belowWater);
  EXPECT_EQ(shot.belowWater->gameObject.get(), &plate);

  // The layer stays the same, so this shows that the tag is needed too before a shot goes on below
  // the surface.
  water.setTag("Untagged");  // a plain trigger stops the shot
  shot = castShot(phys, eye, down, 100, bullets, liquidMaskOf(bullets));
  EXPECT_FALSE(shot.belowWater);

  // A direction of no length and a range of zero both give no hit, even with the liquid mask
  // covering all the bullet layers.
  EXPECT_FALSE(castShot(phys, eye, Vector3::zero(), 100, bullets, bullets).first);
  EXPECT_FALSE(castShot(phys, eye, down, 0, bullets, bullets).first);
}

}  // namespace
}  // namespace kestrel::test
