// The arsenal on the real player rig: input from the shared input record,
// hits through the game's hit dispatch onto a character's body parts.
#include <gtest/gtest.h>

#include "app/game_types.h"
#include "combat/character_damage.h"
#include "engine/anim/animator.h"
#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene_file.h"
#include "player/body/fps_player.h"
#include "player/body/fps_rigid_body_walker.h"
#include "player/body/input_control.h"
#include "player/weapons/ironsights.h"
#include "player/weapons/player_weapons.h"
#include "player/weapons/weapon_behavior.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

// One simulated step, so 60 steps make a second in the loops below.
constexpr float kDt = 1.0f / 60.0f;

// Builds a floor, the player, its arsenal and a target, then runs the level for three seconds
// before the test body starts. A template that fails to load ends the setup early and leaves the
// later pointers null, so tests assert the ones they need first.
struct Range {
  engine::Runtime rt;
  engine::GameObject* body = nullptr;
  PlayerWeapons* weapons = nullptr;
  CharacterDamage* target = nullptr;

  explicit Range(int firstWeapon, bool manualShooting = true) {
    // These settings are static and would outlive a Range, so each one starts from a reset profile
    // and states its own shooting mode.
    Profile::reset();
    GameConfiguration::setStringGameKeyValue("isManualShoot", manualShooting ? "YES" : "NO");
    registerGameTypes();
    engine::Scene& scene = rt.activeScene();
    engine::GameObject& floor = scene.createObject("Floor");
    // The box is 1 m thick and centred half a metre down, which puts its top at height 0.
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<engine::BoxCollider>().setSize({40, 1, 40});
    auto player = engine::instantiateTemplate(scene, engine::dataPath("templates/player.json"));
    // The fatal ASSERT macros cannot be used in a constructor, so a failure is recorded here and
    // the setup left by a plain return.
    EXPECT_TRUE(player.ok) << player.error;
    if (!player.ok) return;
    engine::Transform* holder = player.root->transform().find("CameraRig/MainCamera/WeaponHolder");
    EXPECT_NE(holder, nullptr);
    if (!holder) return;
    auto arsenal = engine::instantiateTemplate(
        scene, engine::dataPath("templates/weapons/arsenal.json"), holder);
    EXPECT_TRUE(arsenal.ok) << arsenal.error;
    if (!arsenal.ok) return;
    weapons = arsenal.root->getComponent<PlayerWeapons>();
    // Set before the first step, which comes only in the loop at the end, so the arsenal starts
    // with this weapon.
    weapons->firstWeapon = firstWeapon;
    // The components the tests look up sit on this child, not on the template's root.
    body = player.root->transform().find("FPSPlayer")
               ? &player.root->transform().find("FPSPlayer")->gameObject()
               : nullptr;
    // A character 10 m ahead with its chest at eye height.
    auto t = engine::instantiateTemplate(
        scene, engine::dataPath("templates/targets/stiff_target.json"),
        engine::Vector3{0, 0.59f, 10}, engine::Quaternion::euler(0, 180, 0));
    EXPECT_TRUE(t.ok) << t.error;
    if (t.ok) target = t.root->getComponent<CharacterDamage>();
    while (rt.time().timeSinceLevelLoad() < 3.0f) rt.step(kDt);
  }
  InputControl* input() { return body ? body->getComponent<InputControl>() : nullptr; }
};

// The aiming code poses the knife for a backstab when the use ray finds a
// living character with its back to the player.
TEST(PlayerArsenal, AMeleeWeaponOnAnUnawareCharacterWithinReachCanBackstab) {
  Range range(1);
  // The target is loaded last, so having one also means that the arsenal was found.
  ASSERT_TRUE(range.target);
  FPSPlayer* vitals = range.body->getComponent<FPSPlayer>();
  WeaponBehavior* held = range.weapons->CurrentWeaponBehaviorComponent.get();
  ASSERT_TRUE(held);
  range.target->transform().setPosition({0, 0.59f, 1.5f});  // within reach
  CharacterBrain* brain = range.target->AIComponent.get();
  ASSERT_TRUE(brain);
  // Backstab needs all three at once: a melee weapon, the player behind, and a living character.
  // Each later row breaks just one of them. The rows share one Range, so the corpse comes last and
  // no living case follows a death.
  struct Case {
    const char* name;
    bool melee, behind;
    float health;
    bool can;
  } cases[] = {{"a knife behind it", true, true, 100, true},
               {"a gun behind it", false, true, 100, false},
               {"a knife, seen", true, false, 100, false},
               {"a knife on a corpse", true, true, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The held gun stands in for a knife: a swing delay above zero makes it count as a melee
    // weapon.
    held->meleeSwingDelay = c.melee ? 0.3f : 0;
    brain->playerIsBehind = c.behind;
    range.target->hitPoints = c.health;
    // A few steps let the aiming code cast its ray again and refresh the flag.
    for (int i = 0; i < 3; ++i) range.rt.step(kDt);
    EXPECT_EQ(vitals->canBackstab, c.can);
  }
}

TEST(PlayerArsenal, TheWeaponDipsOnAJumpAndAgainOnTheLanding) {
  for (bool anims : {true, false}) {
    SCOPED_TRACE(anims);
    Range range(1);
    ASSERT_TRUE(range.weapons && range.input());
    auto* walker = range.body->getComponent<FPSRigidBodyWalker>();
    walker->jumpingAnims = anims;
    auto* pivot = range.rt.findObjectOfType<WeaponPivot>()->getComponent<engine::Animator>();
    ASSERT_NE(pivot, nullptr);
    range.input()->jumpPress = true;
    range.rt.step(kDt);
    // The press lasts a single step, so the player jumps once and the landing below belongs to
    // that jump.
    range.input()->jumpPress = false;
    range.rt.step(kDt);
    EXPECT_EQ(std::string(pivot->currentStateName()), anims ? "Jump" : "Still");
    bool landed = false;
    // Allows 1.5 s for the landing and stops at the first sight of it. With the animations off it
    // runs through all 90 steps, which shows that the state never appeared at the end of a step.
    for (int i = 0; i < 90 && !landed; ++i) {
      range.rt.step(kDt);
      landed = pivot->currentStateName() == "Land";
    }
    EXPECT_EQ(landed, anims);
    EXPECT_TRUE(walker->grounded);
  }
}

TEST(PlayerArsenal, TheFireButtonShootsTheCharacterThroughItsBodyParts) {
  Range range(1);
  ASSERT_TRUE(range.weapons && range.target && range.input());
  WeaponBehavior* pistol = range.weapons->CurrentWeaponBehaviorComponent.get();
  ASSERT_NE(pistol, nullptr);
  EXPECT_EQ(pistol->weaponNumber, 1);
  // Damage is measured as a difference, so the check does not depend on the character's starting
  // health.
  const float before = range.target->hitPoints;
  range.input()->fireHold = true;
  // One step of holding gives one shot, which takes the magazine from 12 to 11.
  range.rt.step(kDt);
  range.input()->fireHold = false;
  range.rt.step(kDt);
  EXPECT_EQ(pistol->shotsFired(), 1);
  EXPECT_EQ(pistol->bulletsLeft, 11);
  // 20 on the chest (multiplier 1), and the vitals' hit marker is armed.
  EXPECT_NEAR(before - range.target->hitPoints, 20.0f, 1e-3f);
  // The setup has already run for 3 s, so a time stamped by this shot lies above 2.
  EXPECT_GT(range.body->getComponent<FPSPlayer>()->hitTime, 2.0f);
}

TEST(PlayerArsenal, AutomaticShootingFiresWhileTheCrosshairRestsOnTheCharacter) {
  // No input is given and no step taken after this line: the shots counted below were all fired
  // during the three seconds of setup, when the crosshair already rested on the target.
  Range range(2, false);  // the sub-machine gun: automatic, no lasting climb
  ASSERT_TRUE(range.weapons && range.target);
  WeaponBehavior* rifle = range.weapons->CurrentWeaponBehaviorComponent.get();
  ASSERT_NE(rifle, nullptr);
  EXPECT_GT(rifle->shotsFired(), 5);
  EXPECT_LT(range.target->hitPoints, 100.0f);
}

TEST(PlayerArsenal, TheGrenadeButtonThrowsAndReturnsToTheMainGun) {
  Range range(5);
  ASSERT_TRUE(range.weapons && range.input());
  EXPECT_EQ(range.weapons->currentWeapon, 5);
  range.input()->grenadeHold = true;
  // A full second of holding is enough for the gun to be lowered and the grenade in slot 8 to
  // become current.
  for (int i = 0; i < 60; ++i) range.rt.step(kDt);
  EXPECT_EQ(range.weapons->currentWeapon, 8);
  range.input()->grenadeHold = false;
  // These 1.5 s cover the release animation, the throw and the switch back to slot 5.
  for (int i = 0; i < 90; ++i) range.rt.step(kDt);
  EXPECT_EQ(range.weapons->weaponAt(8)->ammo, 98);
  EXPECT_EQ(range.weapons->currentWeapon, 5);
}

}  // namespace
}  // namespace kestrel
