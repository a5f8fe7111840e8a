/*
 * Fires weapons inside a `WeaponRig` and checks the shots, sounds, spread, kick, effects and hits
 * that follow. Tests that pull the trigger add hands and a gun, set its fields, call `begin` and
 * `settle`, and run one second so that the weapon is ready. They then switch `rig.host().fireHold`
 * and advance frames, because a change to the host takes effect only as the rig runs. Results come
 * from the gun's state, the host's counters, the audio records or the receivers standing in the
 * line of fire. The spread and kick tests call the weapon's methods directly instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <vector>
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_components.h"

#include "combat/damage_hit.h"
#include "combat/explosives.h"
#include "combat/weapon_effects.h"
#include "tests/player/weapons/weapon_rig.h"

namespace kestrel {
namespace {

using engine::PlayRecord;
using testing::WeaponRig;

// Shots counted from the scheduled or played fire sounds.
std::vector<double> scheduledStarts(WeaponRig& rig) {
  // Looks only at sounds placed ahead on the audio clock; those played at once are left out. The
  // times keep the order of the records.
  std::vector<double> out;
  for (const auto& r : rig.audio().records())
    if (r.clip == "fire" && r.kind == PlayRecord::Kind::Scheduled) out.push_back(r.startsAt);
  return out;
}

struct FrameRateCase {
  float dt;
  const char* name;
};

class ShotTiming : public ::testing::TestWithParam<FrameRateCase> {};

TEST_P(ShotTiming, AutomaticFireFollowsTheGridOfTheFireRate) {
  const float dt = GetParam().dt;
  WeaponRig rig;
  rig.addHands();
  // A hundred rounds outlast two seconds of fire, so no empty magazine cuts the count short.
  WeaponBehavior& rifle = rig.addGun("Rifle", 100, 0);
  rig.begin(1);
  rig.settle();
  rig.run(1.0f, dt);  // past the switch and ready delays
  // Stops here if the rifle is not in hand, since every later count would then be meaningless.
  ASSERT_EQ(rig.inHand(), &rifle);

  rig.host().fireHold = true;
  rig.run(2.0f, dt);
  rig.host().fireHold = false;

  // Two seconds of fire at 0.097 s: about 20 rounds whatever the frame rate.
  const int fired = 100 - rifle.bulletsLeft;
  // 2 / 0.097 is 20.6, so the grid places 0 to 20 give 21 shots. The bounds leave some room for
  // where the first and last frames fall.
  EXPECT_GE(fired, 19) << GetParam().name;
  EXPECT_LE(fired, 22) << GetParam().name;
  EXPECT_EQ(rifle.shotsFired(), fired);
  EXPECT_TRUE(rifle.usedAudioClock());

  // Every shot keeps its place on the grid of the audio clock.
  const auto& grid = rifle.state.shotTimes;
  // One grid time per shot must exist before the gaps between them mean anything.
  ASSERT_EQ(static_cast<int>(grid.size()), fired);
  for (size_t i = 1; i < grid.size(); ++i)
    EXPECT_NEAR(grid[i] - grid[i - 1], 0.097, 1e-6) << GetParam().name << " shot " << i;
  // Each sound is scheduled at its grid time; at 60 frames a second the
  // look-ahead is long enough for every one to start exactly there.
  auto starts = scheduledStarts(rig);
  ASSERT_EQ(starts.size(), grid.size());
  // At 30 frames a second only the number of sounds is checked, because a longer frame can use up
  // the look-ahead and start a sound late.
  if (dt < 0.02f) {
    for (size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i], grid[i], 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(FrameRates, ShotTiming,
                         ::testing::Values(FrameRateCase{1.0f / 60, "60 fps"},
                                           FrameRateCase{1.0f / 30, "30 fps"}),
                         [](const auto& p) { return p.param.dt < 0.02f ? "At60" : "At30"; });

TEST(WeaponFiring, APauseLongerThanTheFireRateLetsTheNextPressFireAtOnce) {
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& rifle = rig.addGun("Rifle", 100, 0);
  rig.begin(1);
  rig.settle();
  rig.run(1.0f);
  rig.host().fireHold = true;
  rig.step();
  EXPECT_EQ(rifle.shotsFired(), 1);  // the first press fires on its own frame
  rig.host().fireHold = false;
  // Twice the rifle's 0.097 s interval, so nothing from the first shot still holds back the
  // second.
  rig.run(0.2f);
  const int before = rifle.shotsFired();
  rig.host().fireHold = true;
  // A single frame: a shot that waited for a later grid place would be missed and fail the test.
  rig.step();
  EXPECT_EQ(rifle.shotsFired(), before + 1);
}

struct ModeCase {
  const char* name;
  // With both flags false the gun is fully automatic.
  bool semi, burst;
  float holdSeconds;  // trigger held, from the first frame
  // Automatic fire releases a shot up to the look-ahead before its place on
  // the grid, so 0.5 s at 0.1 s holds the shots of 0, 0.1 ... 0.5.
  int expectedShots;
};

// Runs the same press and release against each mode, with only the flags and the hold time
// changing.
class FiringModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(FiringModes, ShotsPerTriggerPress) {
  const ModeCase& c = GetParam();
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& gun = rig.addGun("Gun", 100, 0);
  gun.semiAuto = c.semi;
  gun.burstFire = c.burst;
  // A round 0.1 s makes the expected counts easy to work out from the hold time.
  gun.fireRate = 0.1f;
  rig.begin(1);
  rig.settle();
  rig.run(1.0f);
  rig.host().fireHold = true;
  rig.run(c.holdSeconds);
  rig.host().fireHold = false;
  rig.run(1.0f);  // a burst finishes on its own
  // The semi-automatic fires once however long the hold, and the burst completes its three rounds
  // after a hold of one frame.
  EXPECT_EQ(gun.shotsFired(), c.expectedShots) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FiringModes,
    ::testing::Values(ModeCase{"semi-automatic held 1 s", true, false, 1.0f, 1},
                      ModeCase{"semi-automatic tapped", true, false, 1.0f / 60, 1},
                      ModeCase{"burst tapped", false, true, 1.0f / 60, 3},
                      ModeCase{"automatic held 0.5 s", false, false, 0.5f, 6}),
    [](const auto& p) {
      // Test names may hold only letters, digits and underscores, so "burst tapped" becomes
      // "burst_tapped". The cast to unsigned char is needed because `isalnum` is undefined for
      // negative values.
      std::string n = p.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(WeaponFiring, SemiAutomaticFiresAgainAfterARelease) {
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& pistol = rig.addGun("Pistol", 12, 0);
  pistol.semiAuto = true;
  pistol.fireRate = 0.15f;
  rig.begin(1);
  rig.settle();
  rig.run(1.0f);
  for (int press = 0; press < 3; ++press) {
    rig.host().fireHold = true;
    // Held for two fire intervals, so a gun that ignored the semi-automatic rule would fire more
    // than once per press.
    rig.run(0.3f);
    rig.host().fireHold = false;
    // The release lets the next press count as a new one; three presses then take 12 rounds down
    // to 9.
    rig.run(0.1f);
  }
  EXPECT_EQ(pistol.shotsFired(), 3);
  EXPECT_EQ(pistol.bulletsLeft, 9);
}

TEST(WeaponFiring, ABurstRefusedByAGateIsCancelledNotFiredLater) {
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& gun = rig.addGun("Burst", 30, 0);
  gun.burstFire = true;
  gun.burstShots = 3;
  gun.fireRate = 0.1f;
  rig.begin(1);
  rig.settle();
  rig.run(1.0f);
  rig.host().fireHold = true;
  // One frame only, so the burst is still waiting for its second round when the trigger comes up.
  rig.step();  // the burst starts and fires its first round
  rig.host().fireHold = false;
  EXPECT_EQ(gun.shotsFired(), 1);
  // The camera turns before the second round: that gate refuses the shot.
  rig.host().cameraRotating = true;
  // Longer than the whole burst would take at 0.1 s a round, so the gate meets the pending round.
  rig.run(0.5f);
  EXPECT_FALSE(gun.state.burstState);
  // Once it stops, nothing more comes out without the trigger.
  rig.host().cameraRotating = false;
  // Time enough for the two remaining rounds to appear if the burst had only been put off.
  rig.run(1.0f);
  EXPECT_EQ(gun.shotsFired(), 1);
}

TEST(WeaponFiring, AnEmptyWeaponClicksOncePerPress) {
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& gun = rig.addGun("Empty", 30, 0);
  // Emptied before `begin`, and with no spare rounds given to `addGun`, so the gun has nothing to
  // fire throughout.
  gun.bulletsLeft = 0;
  rig.begin(1);
  rig.settle();
  rig.run(1.0f);
  for (int press = 0; press < 2; ++press) {
    rig.host().fireHold = true;
    // Held for many frames, so a click on every frame, or at the fire rate, would show up in the
    // count.
    rig.run(0.5f);
    rig.host().fireHold = false;
    rig.run(0.1f);
  }
  EXPECT_EQ(gun.clicks(), 2);
  EXPECT_EQ(gun.shotsFired(), 0);
}

TEST(WeaponFiring, TheMuzzleFlashAndLightFadeAfterAShot) {
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& pistol = rig.addGun("Pistol", 12, 0);
  pistol.semiAuto = true;
  // The flash and the lamp are children of the pistol and are handed to it below as its muzzle
  // parts; the weapon switches them on and off itself.
  engine::GameObject& flash = rig.rt.activeScene().createObject("Flash", &pistol.transform());
  auto& mesh = flash.addComponent<engine::MeshRenderer>();
  engine::GameObject& lamp = rig.rt.activeScene().createObject("Lamp", &pistol.transform());
  auto& light = lamp.addComponent<engine::Light>();
  light.type = engine::LightType::Point;
  pistol.muzzleFlash = &flash;
  pistol.muzzleLight = &lamp;
  rig.begin(1);
  EXPECT_FALSE(flash.activeSelf()) << "off until a shot";
  rig.settle();
  rig.run(1.0f);
  rig.host().fireHold = true;
  rig.step();
  ASSERT_TRUE(flash.activeSelf());
  // The flash starts between 0.4 and 0.5 and may already have faded for one frame, which takes off
  // 3.5 / 60 = 0.058. The last term allows for rounding.
  EXPECT_GE(mesh.color.a, 0.4f - 3.5f / 60 - 1e-4f);
  EXPECT_LE(mesh.color.a, 0.5f);
  EXPECT_EQ(light.intensity, 8.0f) << "full for the light's delay";
  // Long enough for both to end: the flash needs at most 0.5 / 3.5 = 0.14 s, and the light 0.1 s
  // of delay plus 8 / 100 = 0.08 s.
  rig.run(0.2f);
  EXPECT_FALSE(flash.activeSelf()) << "3.5 alpha a second for a semi-automatic";
  EXPECT_FALSE(lamp.activeSelf()) << "100 intensity a second after 0.1 s";
}

TEST(WeaponFiring, ATracerWeaponEmitsOneTracerPerPelletAhead) {
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& rifle = rig.addGun("Rifle", 30, 0);
  rifle.useTracers = true;
  rifle.projectileCount = 2;
  engine::GameObject& fx = rig.rt.activeScene().createObject("Effects");
  WeaponEffects& effects = fx.addComponent<WeaponEffects>();
  engine::GameObject& tracerObj = rig.rt.activeScene().createObject("Tracers");
  auto& tracers = tracerObj.addComponent<engine::ParticleSystem>();
  effects.playerTracerParticles = &tracers;
  rig.begin(1);
  rig.settle();
  rig.run(1.0f);
  // Drops whatever was emitted during the warm-up, so the count below belongs to this shot alone.
  tracers.clear();
  rig.host().fireHold = true;
  rig.step();
  ASSERT_EQ(rifle.shotsFired(), 1);
  // Two pellets at ten particles each make 20.
  EXPECT_EQ(tracers.particleCount(), 2 * 10) << "a burst of the emission rate per pellet";
  // Placed 3 m ahead of the shot origin (the camera here) along the pellet.
  EXPECT_NEAR(tracerObj.transform().position().z, 3.0f, 0.05f);
}

// ---- spread and kick ----

struct SpreadCase {
  const char* name;
  bool zoomed, crouched, selectableSemi;
  float expected;  // shotSpreadAmt for a base spread of 0.06
};

TEST(WeaponAim, SpreadByStanceAndAim) {
  const SpreadCase cases[] = {
      {"hip", false, false, false, 0.06f},
      {"aimed", true, false, false, 0.02f},
      {"crouched", false, true, false, 0.045f},
      {"aimed and crouched", true, true, false, 0.015f},
      {"selectable semi at the hip", false, false, true, 0.03f},
      {"selectable semi aimed", true, false, true, 0.012f},
  };
  for (const SpreadCase& c : cases) {
    // A new rig per stance keeps the recoil and spread state of one case out of the next.
    WeaponRig rig;
    rig.addHands();
    WeaponBehavior& gun = rig.addGun("Gun");
    gun.shotSpread = 0.06f;
    gun.semiAuto = gun.fireModeSelectable = c.selectableSemi;
    rig.begin(1);
    rig.host().zoomed = c.zoomed;
    rig.host().crouched = c.crouched;
    // The draws are random here, so the loop checks the bound on many pellets, and the exact
    // spread is read from the state afterwards.
    for (int i = 0; i < 50; ++i) {
      const engine::Vector3 d = gun.sprayDirection();
      // The weapon faces +z: the pellet leaves within the spread square.
      EXPECT_NEAR(d.z, 1.0f, 1e-5f) << c.name;
      // Each axis is limited by itself: the pellets fill a square and not a circle.
      EXPECT_LE(std::fabs(d.x), c.expected + 1e-6f) << c.name;
      EXPECT_LE(std::fabs(d.y), c.expected + 1e-6f) << c.name;
    }
    EXPECT_NEAR(gun.state.shotSpreadAmt, c.expected, 1e-6f) << c.name;
  }
}

TEST(WeaponAim, RecoilGrowthWidensLongBurstsAndAZeroExponentIsSafe) {
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& gun = rig.addGun("Gun");
  gun.shotSpread = 0.1f;
  gun.useRecoilIncrease = true;
  gun.shotsBeforeRecoil = 4;
  rig.begin(1);
  // Sets how many shots the burst has behind it and returns the largest sideways spread of 400
  // draws. With that many, the maximum comes close to the true edge, which the tolerances rely on.
  auto widest = [&](int shotsSoFar) {
    gun.state.bulletsJustFired = shotsSoFar;
    float w = 0;
    for (int i = 0; i < 400; ++i) w = std::max(w, std::fabs(gun.sprayDirection().x));
    return w;
  };
  // 0.1 * 1.2 = 0.12: two shots are fewer than the four after which the growth begins.
  EXPECT_NEAR(widest(2), 0.12f, 0.005f);  // 1.2 before the growth starts
  // (10 + 1 - 4)^(1.2 / 2) = 3.21
  EXPECT_NEAR(widest(10), 0.1f * std::pow(7.0f, 0.6f), 0.01f);
  // With no growth exponent, even ten shots must give a finite spread, and the width returns to
  // the 0.12 of a short burst.
  gun.aimDirRecoilIncrease = 0;
  const float w = widest(10);
  EXPECT_TRUE(std::isfinite(w));
  EXPECT_NEAR(w, 0.12f, 0.005f);
}

struct KickCase {
  const char* name;
  bool zoomed, crouched, moving;
  // Multipliers on the gun's own `kickUp` and `kickSide`; the random draw comes on top of them.
  float upFactor, sideFactor;
};

TEST(WeaponAim, KickByStanceAndAim) {
  const KickCase cases[] = {
      {"hip", false, false, false, 1.75f, 1.75f},
      {"crouched and moving", false, true, true, 2.75f, 2.75f},
      {"aimed", true, false, false, 1.0f, 1.0f},
  };
  for (const KickCase& c : cases) {
    WeaponRig rig;
    rig.addHands();
    WeaponBehavior& gun = rig.addGun("Gun");
    rig.begin(1);
    rig.host().zoomed = c.zoomed;
    rig.host().crouched = c.crouched;
    rig.host().moving = c.moving;
    // The minimum starts far above any real kick so that the first draw replaces it.
    float maxUp = 0, minUp = 1e9f, maxSide = 0;
    for (int i = 0; i < 300; ++i) {
      gun.weaponKick();
      maxUp = std::max(maxUp, gun.state.lastKickUp);
      minUp = std::min(minUp, gun.state.lastKickUp);
      // The side kick can go either way, so its size is what gets compared.
      maxSide = std::max(maxSide, std::fabs(gun.state.lastKickSide));
      EXPECT_TRUE(std::isfinite(gun.state.randZkick));
    }
    const float up = gun.kickUp * c.upFactor, side = gun.kickSide * c.sideFactor;
    // The upward kick is drawn between 1.5 and 2 times the scaled base. The bounds keep it inside
    // that range, and the checks at 1.9 and 1.8 show that the draws come near the top instead of
    // sitting at a smaller constant.
    EXPECT_GE(minUp, 1.5f * up - 1e-4f) << c.name;
    EXPECT_LE(maxUp, 2 * up + 1e-4f) << c.name;
    EXPECT_GT(maxUp, 1.9f * up) << c.name;
    EXPECT_LE(maxSide, 2 * side + 1e-4f) << c.name;
    EXPECT_GT(maxSide, 1.8f * side) << c.name;
  }
}

TEST(WeaponAim, ViewClimbAddsToTheLookRecoil) {
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& gun = rig.addGun("Gun");
  gun.useViewClimb = true;
  gun.viewClimbSide = 0;  // only the steady drift to the right
  rig.begin(1);
  gun.weaponKick();
  // An eighth of the upward kick stays in the look.
  EXPECT_NEAR(rig.host().recoilY, gun.state.lastKickUp * 0.125f, 1e-5f);
  EXPECT_NEAR(rig.host().recoilX, 0.75f, 1e-6f);
}

// ---- clock and sound ----

TEST(WeaponFiring, ASlowWeaponUsesGameTimeAndPlaysItsSoundAtOnce) {
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& rifle = rig.addGun("Sniper", 5, 0);
  // Too slow for the audio grid, so the shots are timed by the game clock.
  rifle.fireRate = 1.2f;
  rig.begin(1);
  rig.settle();
  rig.run(1.0f);
  rig.host().fireHold = true;
  rig.run(2.0f);
  EXPECT_FALSE(rifle.usedAudioClock());
  // Shots fall at 0 and 1.2 s; the third would come at 2.4 s, after the trigger is up.
  EXPECT_EQ(rifle.shotsFired(), 2);
  EXPECT_EQ(rig.played("fire", PlayRecord::Kind::Scheduled), 0);
  EXPECT_EQ(rig.played("fire", PlayRecord::Kind::OneShot), 2);
}

TEST(WeaponFiring, InSlowMotionTheSoundIsPlayedNotScheduled) {
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& rifle = rig.addGun("Rifle", 100, 0);
  rig.begin(1);
  rig.settle();
  rig.run(1.0f);
  // Changed after the warm-up, so the switch and ready delays pass at normal speed.
  rig.rt.time().setTimeScale(0.5f);
  rig.host().fireHold = true;
  rig.run(1.0f);
  EXPECT_GT(rifle.shotsFired(), 0);
  EXPECT_EQ(rig.played("fire", PlayRecord::Kind::Scheduled), 0);
  // Every shot has its own sound, played at once: a start set on the audio clock would not slow
  // down with the game.
  EXPECT_EQ(rig.played("fire", PlayRecord::Kind::OneShot), rifle.shotsFired());
}

// ---- hits ----

// A prop that takes damage through its one-argument operation.
// A character-layer receiver that keeps every hit it is handed.
class HitRecorder : public engine::Component, public DamageReceiver {
  KESTREL_COMPONENT(HitRecorder)
 public:
  // Kept as copies, so a test can read them after the shot is over.
  std::vector<DamageHit> hits;
  float taken() const {
    float sum = 0;
    for (const DamageHit& h : hits) sum += h.damage;
    return sum;
  }
  // Returning true reports the hit as taken.
  bool receiveHit(const DamageHit& hit, engine::GameObject&) override {
    hits.push_back(hit);
    return true;
  }
  static void reflect(engine::TypeBuilder&) {}
};

// Adds a solid box on the given layer. The scene owns the object; the reference is only for
// setting it up further.
engine::GameObject& box(WeaponRig& rig, const char* name, engine::Vector3 at, engine::Vector3 size,
                        int layer) {
  engine::GameObject& o = rig.rt.activeScene().createObject(name);
  o.transform().setPosition(at);
  o.setLayer(layer);
  o.addComponent<engine::BoxCollider>().setSize(size);
  return o;
}

TEST(WeaponHits, ShotsDamageByLayerAndArmTheHitMarker) {
  // Characters take hits through their receivers, breakables on layer 1 and
  // props on layer 0 through their damage operation; other layers take none.
  struct Case {
    int layer;
    bool damaged;
  } cases[] = {{13, true}, {1, true}, {0, true}, {5, false}};
  // The damage path depends on the layer, so each case also needs the component that its layer's
  // path looks for. Layer 5 gets none.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    WeaponRig rig;
    rig.addHands();
    WeaponBehavior& gun = rig.addGun("Gun");
    gun.damage = 25;
    // The shot can strike every layer, so the undamaged case shows that layer 5 takes no damage
    // and not that the shot passed it by.
    gun.bulletMask = engine::kAllLayers;
    engine::GameObject& target = box(rig, "Target", {0, 1.7f, 10}, {2, 2, 1}, c.layer);
    // Gives one way to read the damage whatever the target is. The default of 0 serves the layer
    // without a receiver.
    std::function<float()> taken = [] { return 0.0f; };
    if (c.layer == 13) {
      auto& recorder = target.addComponent<HitRecorder>();
      taken = [&recorder] { return recorder.taken(); };
    } else if (c.layer == 1) {
      auto& crate = target.addComponent<BreakableObject>();
      // The crate counts down from 150 hit points, so the difference is the damage it took.
      taken = [&crate] { return 150 - crate.hitPoints; };
    } else if (c.layer == 0) {
      auto& barrel = target.addComponent<ExplosiveObject>();
      taken = [&barrel] { return barrel.initialHitPoints - barrel.hitPoints; };
    }
    rig.begin(1);
    rig.settle();
    rig.run(1.0f);
    rig.host().fireHold = true;
    rig.step();
    rig.host().fireHold = false;
    ASSERT_EQ(gun.shotsFired(), 1);
    EXPECT_EQ(taken(), c.damaged ? 25.0f : 0.0f);
    // The marker follows damage done and not merely something struck.
    EXPECT_EQ(rig.host().hitMarkerCount, c.damaged ? 1 : 0);
  }
}

TEST(WeaponHits, AShotIntoWaterAlsoHitsWhatLiesBelowWithOneImpact) {
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& gun = rig.addGun("Gun");
  gun.damage = 10;
  engine::GameObject& water = box(rig, "Water", {0, 1.7f, 5}, {4, 4, 0.2f}, 18);
  water.setTag("Water");
  // A trigger does not block bodies, and the shot has to go on through the surface to the fish
  // behind it.
  water.getComponent<engine::BoxCollider>()->setTrigger(true);
  rig.rt.system<engine::PhysicsSystem>();
  // Casts must report triggers here, or the water would not be found at all and no splash would
  // follow.
  engine::Physics(rig.rt).setQueriesHitTriggers(true);
  engine::GameObject& fish = box(rig, "Fish", {0, 1.7f, 8}, {1, 1, 1}, 13);
  HitRecorder& recorder = fish.addComponent<HitRecorder>();
  // The scene's effects, with one impact object per surface.
  engine::GameObject& fx = rig.rt.activeScene().createObject("Effects");
  auto& effects = fx.addComponent<WeaponEffects>();
  engine::GameObject& splash = rig.rt.activeScene().createObject("Splash");
  engine::GameObject& dust = rig.rt.activeScene().createObject("Dust");
  // Both impact objects start switched off, so an active one afterwards can only have been turned
  // on by the shot.
  splash.setActive(false);
  dust.setActive(false);
  effects.waterImpact = &splash;
  effects.dirtImpact = &dust;
  rig.begin(1);
  rig.settle();
  rig.run(1.0f);
  rig.host().fireHold = true;
  rig.step();
  // One hit and not two, although the shot is cast a second time past the water.
  EXPECT_EQ(recorder.hits.size(), 1u);
  // The surface; the second cast has none of its own.
  EXPECT_TRUE(splash.activeSelf());
  // The fish is hit by the second cast, and that cast must leave no mark of its own.
  EXPECT_FALSE(dust.activeSelf());
}

TEST(WeaponHits, TheShotReachesWhatItHitsWithTheWeaponsValues) {
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& gun = rig.addGun("Gun");
  gun.damage = 40;
  engine::GameObject& target = box(rig, "Target", {0, 1.7f, 6}, {4, 4, 1}, 13);
  HitRecorder& recorder = target.addComponent<HitRecorder>();
  rig.begin(1);
  rig.settle();
  rig.run(1.0f);
  rig.host().fireHold = true;
  rig.step();
  // Asserted first because the next line reads element 0.
  ASSERT_EQ(recorder.hits.size(), 1u);
  const DamageHit& hit = recorder.hits[0];
  EXPECT_EQ(hit.damage, 40.0f);
  EXPECT_TRUE(hit.isPlayer);
  EXPECT_FALSE(hit.isMelee) << "a gun's shot is not a swing";
  EXPECT_FALSE(hit.isExplosion);
  // The attacker is the gun's own object.
  EXPECT_EQ(hit.attacker.get(), &gun.gameObject());
  // The target lies straight ahead along +z, so nearly all of the direction must be in that part;
  // the rest is left for spread.
  EXPECT_GT(hit.direction.z, 0.9f);
  EXPECT_EQ(rig.host().hitMarkerCount, 1);
}

TEST(WeaponHits, AShotPushesALooseBodyAlikeWhateverThePhysicsStep) {
  std::vector<float> pushed;
  // 50 and 200 physics steps a second. A push applied as a plain force over one step would give
  // speeds four times apart.
  for (float step : {0.02f, 0.005f}) {
    SCOPED_TRACE(step);
    WeaponRig rig;
    rig.rt.time().setFixedDeltaTime(step);
    rig.addHands();
    WeaponBehavior& gun = rig.addGun("Gun");
    gun.force = 200;
    engine::GameObject& crate = box(rig, "Crate", {0, 1.7f, 6}, {1, 1, 1}, 1);
    auto& body = crate.addComponent<engine::Rigidbody>();
    body.setMass(1);
    body.setUseGravity(false);  // it hangs there until the shot
    rig.begin(1);
    rig.settle();
    rig.run(1.0f);
    body.setUseGravity(true);
    // Clears any speed gained in the warm-up, so that what is measured along z comes from the
    // shot.
    body.setVelocity({});
    rig.host().fireHold = true;
    rig.step();
    rig.host().fireHold = false;
    // A frame can be shorter than a 0.02 s physics step, so a second one makes sure that the push
    // has reached the body's velocity.
    rig.step();
    ASSERT_EQ(gun.shotsFired(), 1);
    EXPECT_GT(body.velocity().z, 1.0f) << "along the shot";
    pushed.push_back(body.velocity().z);
  }
  // The tolerance is 5 percent of the first speed, so it scales with the push.
  EXPECT_NEAR(pushed[0], pushed[1], 0.05f * pushed[0]);
}

TEST(WeaponFiring, ALongBurstLeavesTheBarrelSmokingOnceItEnds) {
  struct Case {
    float holdSeconds;  // fully automatic at 0.097 s a shot
    int puffs;
  };
  // At 0.097 s a shot, 0.15 s gives two or three rounds, below the five set below, and 0.7 s gives
  // about eight, above it.
  for (const Case c : {Case{0.15f, 0}, Case{0.7f, 1}}) {
    SCOPED_TRACE(c.holdSeconds);
    WeaponRig rig;
    rig.addHands();
    WeaponBehavior& rifle = rig.addGun("Rifle");
    rifle.barrelSmokeShots = 5;
    engine::GameObject& smoke = rig.rt.activeScene().createObject("Smoke", &rifle.transform());
    auto& puff = smoke.addComponent<engine::ParticleSystem>();
    // Neither looping nor starting by itself, so any particles come from the weapon's own puff.
    puff.looping = puff.playOnAwake = false;
    puff.emissionRate = 6;
    rifle.barrelSmoke = &smoke;
    rig.begin(1);
    rig.settle();
    rig.run(1.0f);
    rig.host().fireHold = true;
    rig.run(c.holdSeconds);
    EXPECT_EQ(rifle.state.barrelSmokePuffs, 0) << "not through the firing";
    rig.host().fireHold = false;
    rig.run(0.4f);
    EXPECT_EQ(rifle.state.barrelSmokePuffs, c.puffs);
    // One puff emits the rate of 6 particles, and they are still alive this soon after the burst.
    EXPECT_EQ(puff.particleCount(), 6 * c.puffs);
    // A further second without firing must not bring another puff.
    rig.run(1.0f);
    EXPECT_EQ(rifle.state.barrelSmokePuffs, c.puffs) << "one puff a burst";
  }
}

TEST(WeaponLooks, TheGunDarkensUnderARoofAndBrightensInTheSun) {
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& gun = rig.addGun("Gun");
  // The roof is placed on layer 0, the one layer in this mask.
  gun.bulletMask = engine::layerBit(0);
  engine::GameObject& body = rig.rt.activeScene().createObject("Body", &gun.transform());
  auto& lit = body.addComponent<engine::MeshRenderer>();
  lit.color = {0.8f, 0.6f, 0.4f, 1};
  engine::GameObject& glow = rig.rt.activeScene().createObject("Flash", &gun.transform());
  auto& unlit = glow.addComponent<engine::MeshRenderer>();
  // Marks the flash as giving its own light; the shading has to leave such parts alone.
  unlit.lit = false;
  unlit.color = {1, 0.8f, 0.4f, 0.5f};
  engine::GameObject& sun = rig.rt.activeScene().createObject("Sun");
  sun.transform().setRotation(engine::Quaternion::euler(90, 0, 0));  // shining straight down
  sun.addComponent<engine::Light>().type = engine::LightType::Directional;
  engine::GameObject& roof = box(rig, "Roof", {0, 5, 0}, {10, 0.5f, 10}, 0);
  rig.begin(1);
  rig.settle();
  // Adds up the differences of red, green and blue, so small errors in several channels count
  // together. Alpha is ignored.
  auto near = [](engine::Color a, engine::Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.02f;
  };
  const engine::Color shadeColor = gun.shadeColor;
  struct Step {
    const char* name;
    bool roof, shading;
    float factor;  // of the shade the gun wears, 1 = none
  };
  // The steps run in order on the same gun, so each also tests the change from the one before. The
  // shade applies only with both a roof and the setting on; the last step shows that the first
  // colours come back undimmed.
  for (const Step& s : {Step{"under the roof", true, false, 1}, Step{"shading on", true, true, 0},
                        Step{"in the sun", false, true, 1}}) {
    SCOPED_TRACE(s.name);
    roof.setActive(s.roof);
    gun.shadeWeapon = s.shading;
    // Time for the colour to settle before it is compared.
    rig.run(1.5f);
    // White leaves the part's own colour as it is when multiplied in.
    const engine::Color shade = s.factor == 1 ? engine::Color::white() : shadeColor;
    EXPECT_TRUE(near(lit.color, {0.8f * shade.r, 0.6f * shade.g, 0.4f * shade.b, 1}))
        << lit.color.r << " " << lit.color.g << " " << lit.color.b;
    EXPECT_EQ(unlit.color.a, 0.5f);
    EXPECT_EQ(unlit.color.r, 1.0f) << "the flash keeps its glow";
  }
}

TEST(WeaponHits, AWallIsNotADamagingHit) {
  WeaponRig rig;
  rig.addHands();
  WeaponBehavior& gun = rig.addGun("Gun");
  gun.damage = 40;
  // On layer 0 like the barrel in the layer test, but with nothing that takes damage, so the layer
  // alone must not set off the marker.
  box(rig, "Wall", {0, 1.7f, 6}, {4, 4, 1}, 0);
  rig.begin(1);
  rig.settle();
  rig.run(1.0f);
  rig.host().fireHold = true;
  rig.step();
  EXPECT_EQ(gun.shotsFired(), 1);
  EXPECT_EQ(rig.host().hitMarkerCount, 0);
}

}  // namespace
}  // namespace kestrel
