/*
 * Follows one pooled shell casing through its whole life: it rides with the weapon, is let go,
 * falls to a floor and returns to its pool. The checks sit on one timeline of about 2.2 s, so
 * changing one wait shifts those after it.
 */
#include <gtest/gtest.h>

#include "player/weapons/shell_ejection.h"
#include "tests/combat/effects_scene.h"

namespace kestrel::test {
namespace {

using engine::GameObject;
using engine::Vector3;

class ShellEjectionTest : public EffectsScene {};

TEST_F(ShellEjectionTest, ACasingRidesWithTheWeaponThenFallsAndGoesBack) {
  box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  engine::GameObject& o = scene().createObject("Object Pool");
  o.setActive(false);
  auto& pool = o.addComponent<ObjectPool>();
  // The order here is the index used for spawning, so 2 below takes the shell.
  pool.objRegistry = {entry("templates/effects/sound_emitter.json", 2),
                      entry("templates/effects/grenade.json", 0),
                      entry("templates/effects/shell.json", 2)};
  o.setActive(true);
  pool.fill();
  GameObject& weapon = scene().createObject("Weapon");
  weapon.transform().setPosition({0, 1.5f, 0});

  GameObject* shell = pool.spawnPooledObject(2, {0.1f, 1.5f, 0}, {});
  auto* eject = shell->getComponent<ShellEjection>();
  eject->weaponObj = &weapon;
  eject->shellDuration = 2;
  eject->initializeShell();
  runFor(0.2f);
  weapon.transform().setPosition({1, 1.5f, 0});  // the shell follows while it rides
  frames(1);
  EXPECT_TRUE(eject->parentState);
  // The casing keeps its offset of 0.1 from the weapon: 1 + 0.1 = 1.1.
  EXPECT_NEAR(shell->transform().position().x, 1.1f, 1e-3f);
  runFor(0.5f);  // let go after the inventory's parent time (0.5 s without one)
  EXPECT_FALSE(eject->parentState);
  runFor(1.0f);
  EXPECT_LT(shell->transform().position().y, 0.2f);  // fell to the floor
  EXPECT_FALSE(eject->soundState);                   // and rattled once
  // Brings the total from about 1.7 to 2.2 s, past the shell's duration of 2.
  runFor(0.5f);
  EXPECT_FALSE(shell->activeSelf());
  EXPECT_EQ(shell->transform().parent(), &pool.transform());
}

}  // namespace
}  // namespace kestrel::test
