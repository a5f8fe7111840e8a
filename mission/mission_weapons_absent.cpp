// Stands in for mission_weapons.cpp until the weapon inventory is built: no
// main gun, nothing to switch to or arm.
#include "mission/mission_weapons.h"

namespace kestrel::arsenal {

void reflectFields(engine::TypeBuilder&) {}
void setFirstWeapon(GameController&, int) {}
bool mainGunAmmo(const GameController&, int&, int&) { return false; }
engine::GameObject* mainGunObject(const GameController&) { return nullptr; }
engine::GameObject* firstGrenadeModel() { return nullptr; }
void selectWeapon(GameController&, int) {}
void armGrenade(GameController&, int) {}
bool aimingReloads(const GameController&) { return false; }

}  // namespace kestrel::arsenal
