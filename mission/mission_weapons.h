#pragma once
// The mission controller's reaches into the weapon inventory, in one place:
// the main gun's slot and ammunition, weapon switches and grenade arming.
#include "engine/core/component.h"

namespace kestrel {

class GameController;

namespace arsenal {

// The controller's "weapons" and "playerWeapons" fields.
void reflectFields(engine::TypeBuilder& t);
// The inventory under the player rig and its weapons by slot, when the scene
// does not name them.
void findWeapons(GameController& gc);
// The inventory starts with this slot.
void setFirstWeapon(GameController& gc, int slot);
// The main gun's rounds left and refill; false without a main gun.
bool mainGunAmmo(const GameController& gc, int& bulletsLeft, int& bulletsToReload);
engine::GameObject* mainGunObject(const GameController& gc);
// The first grenade model of the running inventory.
engine::GameObject* firstGrenadeModel(const GameController& gc);
void selectWeapon(GameController& gc, int slot);
// Makes the inventory's grenade slot `index` - 1 the one the fire button throws.
void armGrenade(GameController& gc, int index);
// The aiming component is in a reload.
bool aimingReloads(const GameController& gc);

}  // namespace arsenal
}  // namespace kestrel
