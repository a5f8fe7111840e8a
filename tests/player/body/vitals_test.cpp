// Player vitals: damage, healing, pain and death.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/particle_system.h"
#include "engine/ui/graphic.h"
#include "mission/game_controller.h"
#include "player/weapons/player_weapons.h"
#include "player/weapons/weapon_behavior.h"
#include "tests/player/body/player_rig.h"

namespace kestrel::test {
namespace {

using engine::Vector3;

// Starts each test with a living player standing on a plain floor. The rig runs for 0.1 s first,
// so its first frames are over before a test changes health, hunger or weapons.
class Vitals : public PlayerWorld {
 protected:
  void SetUp() override {
    floor();
    spawn({0, 0, 0});
    run(0.1f);
  }
};

// Death comes when health falls below 1, not at 0. The fatal case has to stay last, because a case
// after it would hit a player who is already dead.
TEST_F(Vitals, DamageLowersHealthAndBelowOneKills) {
  struct Case {
    float damage;
    float health;
    bool dead;
  };
  // 99 leaves exactly 1 (alive); 99.01 leaves 0.99 (dead).
  for (const Case c : {Case{30, 70, false}, Case{99, 1, false}, Case{99.01f, 0.99f, true}}) {
    SCOPED_TRACE(c.damage);
    player->hitPoints = 100;
    player->applyDamage(c.damage);
    EXPECT_NEAR(player->hitPoints, c.health, 1e-4f);
    EXPECT_EQ(player->isDead(), c.dead);
  }
}

// Infinity is refused like NaN: it must neither kill the player nor leave health at a value that
// later sums cannot repair. An ignored hit leaves no trace at all, neither flash nor sound.
TEST_F(Vitals, DamageThatIsNotANumberOrBelowZeroIsIgnored) {
  // Below 0 would heal past the cap (-500 gave 600 of 200) and play pain.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), -500.0f, -0.5f}) {
    SCOPED_TRACE(bad);
    player->applyDamage(bad);
    EXPECT_FLOAT_EQ(player->hitPoints, 100);
    EXPECT_FALSE(player->isDead());
    EXPECT_EQ(player->painFlashAlpha, 0) << "no pain for a hit that is ignored";
    EXPECT_EQ(player->painSoundsPlayed, 0);
  }
  player->healPlayer(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(player->hitPoints, 100);
}

TEST_F(Vitals, DeathRunsOnceWhateverComesAfter) {
  player->usePlayerHunger = true;
  // Hunger at its maximum with a 0.1 s interval means about ten penalties would fall in the second
  // after death, so a missing check for death would show in the health.
  player->hungerPoints = player->maxHungerPoints;  // starving from the start
  player->starveInterval = 0.1f;
  player->applyDamage(150);
  ASSERT_TRUE(player->isDead());
  const float health = player->hitPoints;
  // pain_2 serves both as the big pain sound and as the death sound, so a killing hit of this size
  // counts two.
  EXPECT_EQ(clipsPlayed("pain_2"), 2) << "one pain sound and one death sound";
  // Death is tried again by three routes: another hit, a direct call and the Die message. None may
  // lower the health or play the sound again.
  player->applyDamage(10);
  player->die();
  player->gameObject().sendMessage("Die");
  run(1);  // hunger penalties would fall every 0.1 s
  EXPECT_FLOAT_EQ(player->hitPoints, health);
  EXPECT_EQ(clipsPlayed("pain_2"), 2) << "no second death";
  player->healPlayer(50);
  EXPECT_FLOAT_EQ(player->hitPoints, health) << "the dead are not healed";
}

TEST_F(Vitals, DeathEndsTheMissionOnceAndStopsTheBody) {
  auto& gc = rt.activeScene().createObject("GameController").addComponent<GameController>();
  // Gives the controller a few frames to become the current one, which the next line requires
  // before the player dies.
  run(0.1f);
  ASSERT_EQ(GameController::current(rt), &gc);
  stick->moveY = 1;
  run(0.5f);
  player->applyDamage(120);
  EXPECT_EQ(gc.outcome(), GameController::Outcome::GameOver);
  player->applyDamage(50);  // hits on the body keep coming
  run(0.5f);
  // The stick is still pushed forward at this point, so zero here shows the walker dropping the
  // input of a dead player, not an idle stick.
  EXPECT_EQ(walker->inputX, 0);
  EXPECT_EQ(walker->inputY, 0);
  EXPECT_FALSE(look->canMouseLook) << "the dead do not look around";
  // Together with the 0.5 s above this makes 1.7 s since the death, just past the freeze.
  run(1.2f);
  EXPECT_EQ(rt.time().timeScale(), 0) << "the game freezes 1.5 s after the death";
}

// A block halves the hit: 20 becomes 10 and health ends at 90. It needs an attacker to judge the
// direction, so a hit from behind or from nobody costs the full 20.
TEST_F(Vitals, ABlockingWeaponTurnsPartOfAHitFromTheFront) {
  // A melee weapon that blocks instead of aiming, held up (zoomed).
  engine::GameObject& held = rt.activeScene().createObject("Held weapon");
  held.setActive(false);
  auto& weapons = held.addComponent<PlayerWeapons>();
  auto& weapon = held.addComponent<WeaponBehavior>();
  weapons.CurrentWeaponBehaviorComponent = &weapon;
  // The weapons are published under two types, and both are withdrawn at the end of the test.
  rt.publish(weapons);
  rt.publish<WeaponInHand>(weapons, weapons);
  weapon.zoomIsBlock = true;
  weapon.blockDefenseAmt = 0.5f;
  weapon.blockCoverage = 0.45f;
  // Otherwise the first blocked hit could lower the guard before the later cases.
  weapon.hitCancelsBlock = false;
  weapon.state.shootStartTime = -10;
  weapon.blockSound = rt.system<engine::AudioSystem>().clip("ui_click");
  ASSERT_TRUE(weapon.blockSound);
  engine::GameObject& sparks = rt.activeScene().createObject("Block sparks");
  auto& burst = rt.activeScene()
                    .createObject("Burst", &sparks.transform())
                    .addComponent<engine::ParticleSystem>();
  // The system must not emit by itself, so the particles counted later come from the block alone.
  burst.looping = burst.playOnAwake = false;
  burst.emissionRate = 5;
  player->blockParticles = &sparks;
  player->blockParticlesPos = 0.6f;
  engine::GameObject& attacker = rt.activeScene().createObject("Attacker");
  struct Case {
    const char* name;
    Vector3 from;  // relative to the player, who faces +z
    bool withAttacker;
    float health;
  };
  for (const Case c : {Case{"in front", {0, 0, 5}, true, 90}, Case{"behind", {0, 0, -5}, true, 80},
                       Case{"no attacker", {}, false, 80}}) {
    SCOPED_TRACE(c.name);
    player->hitPoints = 100;
    player->painFlashAlpha = 0;
    player->zoomed = true;
    burst.clear();
    // Audio records add up over the cases, so each case compares with the count before its own
    // hit.
    const int clicks = clipsPlayed("ui_click");
    attacker.transform().setPosition(walker->transform().position() + c.from);
    player->applyDamage(20, c.withAttacker ? &attacker.transform() : nullptr, true);
    const bool blocked = c.health == 90;
    EXPECT_FLOAT_EQ(player->hitPoints, c.health);
    EXPECT_EQ(player->painFlashAlpha > 0, !blocked) << "a blocked hit does not flash";
    EXPECT_FALSE(player->blockState) << "cleared after the hit";
    // A block rings and sparks just in front of the eyes.
    EXPECT_EQ(clipsPlayed("ui_click") - clicks, blocked ? 1 : 0);
    EXPECT_EQ(burst.particleCount(), blocked ? 5 : 0);
    if (blocked) {
      const engine::Transform& eye = player->cameraObj->transform();
      EXPECT_LT(
          Vector3::distance(sparks.transform().position(), eye.position() + eye.forward() * 0.6f),
          0.05f)
          << "the hit's jolt turns the view a little afterwards";
    }
  }
  rt.withdraw(weapons);
  rt.withdraw<WeaponInHand>(weapons);
}

// A switch that counts the uses it gets.
class UseCounter : public engine::Component {
  KESTREL_COMPONENT(UseCounter)
 public:
  int activations = 0;
  void ActivateObject() { ++activations; }
  // Registering the method under its name lets the use press reach it by that name, as a real
  // switch would be reached.
  static void reflect(engine::TypeBuilder& t) {
    t.operation("ActivateObject", &UseCounter::ActivateObject);
  }
};

TEST_F(Vitals, AQuickUsePressOnAUsableObjectActivatesIt) {
  // A switch at eye height 1.5 m ahead; the use ray reaches 2.1 - 0.24 m.
  engine::GameObject& lever = box("Lever", {0, 1.9f, 1.5f}, {0.4f, 0.4f, 0.2f});
  lever.setTag("Usable");
  auto& counter = lever.addComponent<UseCounter>();
  run(0.5f);
  struct Case {
    const char* name;
    float hold;
    bool carrying;
    int activations;
  };
  // The use counts on a quick release: 0.1 s activates, 0.6 s is too long, and carrying an object
  // blocks even a tap.
  for (const Case c : {Case{"a tap", 0.1f, false, 1}, Case{"a long hold", 0.6f, false, 0},
                       Case{"a tap with full hands", 0.1f, true, 0}}) {
    SCOPED_TRACE(c.name);
    counter.activations = 0;
    walker->holdingObject = c.carrying;
    input->pickWeapon(true);
    run(c.hold);
    input->pickWeapon(false);
    // The frames after the release give the press time to take effect before the count is read.
    run(0.1f);
    EXPECT_EQ(counter.activations, c.activations);
  }
  walker->holdingObject = false;
  run(0.1f);
  EXPECT_FALSE(player->crosshairTextureState) << "the pickup sprite shows over a usable object";
}

TEST_F(Vitals, ThirstKillsOnce) {
  player->usePlayerThirst = true;
  player->thirstPoints = player->maxThirstPoints;
  player->thirstDmgInterval = 0.05f;
  // The amount is signed and added to health: 100 goes to 70, 40, 10 and then -20, which is the
  // death. A fifth penalty would reach -50, so a result above -30 proves they stopped.
  player->thirstDmgAmt = -30;
  run(1);
  EXPECT_TRUE(player->isDead());
  EXPECT_LT(player->hitPoints, 1);
  EXPECT_GT(player->hitPoints, -30) << "no penalty after death";
  // A killing hit gives two plays of this clip; a death by thirst has no pain sound before it.
  EXPECT_EQ(clipsPlayed("pain_2"), 1) << "one death sound, penalties make no pain sound";
}

TEST_F(Vitals, HealingIsCappedAtTheMaximum) {
  player->hitPoints = 150;
  player->healPlayer(75);
  EXPECT_FLOAT_EQ(player->hitPoints, player->maximumHitPoints);
  player->hitPoints = 50;
  player->healPlayer(-20);  // a negative heal from elsewhere is damage, with its effects
  EXPECT_FLOAT_EQ(player->hitPoints, 30);
  EXPECT_GT(player->painFlashAlpha, 0);
}

// A hit is big when it exceeds 30 or leaves less than 40 health. 25 from 60 leaves 35, so it plays
// the big sound although the damage is small.
TEST_F(Vitals, BigHitsPlayTheBigPainAndABurstPlaysOneSound) {
  struct Case {
    float health, damage;
    const char* clip;
  };
  // 30 is small while health stays at 40 or more; 30.5 is big.
  for (const Case c :
       {Case{100, 30, "pain_1"}, Case{100, 30.5f, "pain_2"}, Case{60, 25, "pain_2"}}) {
    SCOPED_TRACE(c.damage);
    player->hitPoints = c.health;
    // Clears the rest period after the previous case's sound; without this the next hit would stay
    // silent.
    player->gotHitTimer = -1;
    const int before = clipsPlayed(c.clip);
    player->applyDamage(c.damage);
    EXPECT_EQ(clipsPlayed(c.clip), before + 1);
  }
  player->hitPoints = 100;
  const int sounds = player->painSoundsPlayed;
  // No frame runs after the last case, so its rest period still holds and both hits must be
  // silent.
  player->applyDamage(1);
  player->applyDamage(1);
  EXPECT_EQ(player->painSoundsPlayed, sounds) << "within the pain sound's rest";
}

// Two samples bracket the delay: nothing has come back after 6 s, and by 9 s health has climbed
// from 50 to the cap. Changing the delay or the regeneration rate can move either one out of its
// window.
TEST_F(Vitals, RegenerationWaitsAfterTheLastHitAndStopsAtItsCap) {
  player->regenerateHealth = true;
  player->applyDamage(50);
  run(6);
  EXPECT_FLOAT_EQ(player->hitPoints, 50) << "within the delay";
  run(3);
  EXPECT_FLOAT_EQ(player->hitPoints, player->maxRegenHealth);
}

TEST_F(Vitals, ThePainFlashFadesOut) {
  player->applyDamage(5);
  EXPECT_GT(player->painFlashAlpha, 0);
  run(0.75f);
  EXPECT_EQ(player->painFlashAlpha, 0);
}

// Lays the floor but does not spawn, because these tests look at the first frame after spawn or
// must store a setting before it.
class StartUp : public PlayerWorld {
 protected:
  void SetUp() override { floor(); }
};

TEST_F(StartUp, TheScreenComesUpFromBlackAndThenFlashesRedOnAHit) {
  spawn({0, 0, 0});
  rt.step(kFrame);
  engine::GameObject* flash = player->painFade.get();
  ASSERT_NE(flash, nullptr);
  auto* veil = flash->getComponent<engine::Image>();
  ASSERT_NE(veil, nullptr);
  EXPECT_TRUE(flash->activeSelf());
  EXPECT_GT(veil->color.a, 0.95f);
  EXPECT_LT(veil->color.r, 0.01f) << "black";
  run(0.75f);
  // About halfway through a fade of some 1.5 s the veil is half transparent; by 1.6 s it must be
  // switched off, not merely invisible.
  EXPECT_NEAR(veil->color.a, 0.5f, 0.05f);
  run(0.85f);
  EXPECT_FALSE(flash->activeSelf());
  // The opening fade and the pain flash share one image. The fade paints it black, so the hit
  // shows whether the flash's own colour was put back.
  player->applyDamage(5);
  EXPECT_TRUE(flash->activeSelf());
  EXPECT_GT(veil->color.r, 0.5f) << "the pain colour is the flash's own again";
}

TEST_F(StartUp, WaveTextsShowOnlyInTheWaveGameType) {
  for (int gameType : {0, 2}) {
    SCOPED_TRACE(gameType);
    // Stored before spawn so that the new rig finds the game type in place from its first frame.
    GameConfiguration::setIntegerGameKeyValue("Game Type", gameType);
    spawn({0, 0, 0});
    engine::GameObject& wave = rt.activeScene().createObject("Wave");
    engine::GameObject& warmup = rt.activeScene().createObject("Warm-up");
    player->waveText = &wave;
    player->warmupText = &warmup;
    rt.step(kFrame);
    EXPECT_EQ(wave.activeSelf(), gameType == 2);
    EXPECT_EQ(warmup.activeSelf(), gameType == 2);
    // The old rig has to go before the next case, since spawn finds its parts by path and type and
    // could pick up the previous player. The step afterwards lets the destruction take effect.
    for (engine::GameObject* o : {root, &wave, &warmup}) engine::destroy(o);
    rt.step(kFrame);
  }
}

}  // namespace
}  // namespace kestrel::test
