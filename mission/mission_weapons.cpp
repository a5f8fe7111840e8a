/*
 * Gives the mission controller its access to the player's weapons through free functions that take
 * the GameController and work on its public fields. findWeapons fills playerWeapons and weapons
 * and has to run before the others can rely on them when the scene sets neither. With no inventory
 * or gun, the setters do nothing and the queries return null or false.
 */
#include "mission/mission_weapons.h"

#include "mission/game_controller.h"
#include "player/weapons/ironsights.h"
#include "player/weapons/player_weapons.h"
#include "player/weapons/weapon_behavior.h"

namespace kestrel::arsenal {

namespace {

WeaponBehavior* mainGun(const GameController& gc) {
  // The sign is tested before the cast, since a negative index would turn into a huge size_t.
  if (gc.mainGunIndex < 0 || static_cast<size_t>(gc.mainGunIndex) >= gc.weapons.size())
    return nullptr;
  return gc.weapons[static_cast<size_t>(gc.mainGunIndex)].get();
}

}  // namespace

void reflectFields(engine::TypeBuilder& t) {
  t.field("weapons", &GameController::weapons)
      .field("playerWeapons", &GameController::playerWeapons);
}

void findWeapons(GameController& gc) {
  if (!gc.playerWeapons && gc.mainPlayer)
    gc.playerWeapons = gc.mainPlayer->getComponentInChildren<PlayerWeapons>(true);
  const PlayerWeapons* inventory = gc.playerWeapons.get();
  // A list already filled is kept, which also makes a repeated call harmless. Otherwise it gets
  // one entry per inventory slot, so mainGunIndex can serve as a slot number.
  if (!inventory || !gc.weapons.empty()) return;
  for (int i = 0; i < static_cast<int>(inventory->weaponOrder.size()); ++i)
    gc.weapons.emplace_back(inventory->weaponAt(i));
}

void setFirstWeapon(GameController& gc, int slot) {
  if (gc.playerWeapons) gc.playerWeapons->firstWeapon = slot;
}

bool mainGunAmmo(const GameController& gc, int& bulletsLeft, int& bulletsToReload) {
  const WeaponBehavior* gun = mainGun(gc);
  // On false both output values are left as the caller set them.
  if (!gun) return false;
  bulletsLeft = gun->bulletsLeft;
  bulletsToReload = gun->bulletsToReload;
  return true;
}

engine::GameObject* mainGunObject(const GameController& gc) {
  WeaponBehavior* gun = mainGun(gc);
  return gun ? &gun->gameObject() : nullptr;
}

engine::GameObject* firstGrenadeModel(const GameController& gc) {
  // Reads the published inventory, not gc.playerWeapons, so it does not depend on findWeapons.
  const PlayerWeapons* inventory = PlayerWeapons::current(gc.runtime());
  if (!inventory || inventory->grenadeOrder.empty()) return nullptr;
  return inventory->grenadeOrder.front().get();
}

void selectWeapon(GameController& gc, int slot) {
  if (gc.playerWeapons) gc.playerWeapons->startSelectWeapon(slot, false, false);
}

void armGrenade(GameController& gc, int index) {
  PlayerWeapons* inventory = gc.playerWeapons.get();
  if (!inventory) return;
  const auto slot = static_cast<size_t>(index - 1);
  // Grenades are numbered from 1 here and from 0 in grenadeOrder: index 1 takes slot 0. Index 0
  // wraps to a huge slot and is turned away, as is a number past the end.
  if (index < 1 || slot >= inventory->grenadeOrder.size()) return;
  inventory->currentGrenade = index - 1;
  engine::GameObject* model = inventory->grenadeOrder[slot].get();
  WeaponBehavior* behaviour = model ? model->getComponent<WeaponBehavior>() : nullptr;
  if (!behaviour) return;
  inventory->GrenadeWeaponBehaviorComponent = behaviour;
  inventory->grenadeWeapon = behaviour->weaponNumber;
}

bool aimingReloads(const GameController& gc) {
  const Ironsights* aim = gc.playerWeapons ? gc.playerWeapons->IronsightsComponent.get() : nullptr;
  return aim && aim->reloading;
}

}  // namespace kestrel::arsenal
