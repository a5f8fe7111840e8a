/*
 * Reduces the active scene to one number: stateHashOf passes each object to addObjectState, which
 * feeds its values to StateHash, whose overloads all end in the byte-wise add. Order counts, so
 * adding, dropping or moving a value here changes the hashes and makes earlier ones useless for
 * comparison.
 */
#include "autoplay/state_hash.h"

#include <bit>

#include "combat/character_damage.h"
#include "mission/level_controller.h"
#include "player/body/fps_player.h"
#include "player/weapons/weapon_behavior.h"

namespace kestrel {

void StateHash::add(uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    // Shifting takes the lowest byte first whatever the machine's byte order.
    hash_ ^= (v >> (8 * i)) & 0xff;
    hash_ *= 0x100000001b3ull;
  }
}

// Folds the exact bits, so even 0.0 and -0.0 hash differently.
void StateHash::add(float v) { add(static_cast<uint64_t>(std::bit_cast<uint32_t>(v))); }

void StateHash::add(engine::Vector3 v) {
  add(v.x);
  add(v.y);
  add(v.z);
}

void StateHash::add(engine::Quaternion q) {
  add(q.x);
  add(q.y);
  add(q.z);
  add(q.w);
}

void StateHash::add(const std::string& s) {
  for (unsigned char c : s) add(static_cast<uint64_t>(c));
}

void addObjectState(StateHash& h, engine::GameObject& o) {
  h.add(o.name());
  h.add(o.activeSelf());
  h.add(o.transform().position());
  h.add(o.transform().rotation());
  if (auto* vitals = o.getComponent<FPSPlayer>()) h.add(vitals->hitPoints);
  if (auto* weapon = o.getComponent<WeaponBehavior>()) {
    h.add(weapon->bulletsLeft);
    h.add(weapon->ammo);
  }
  if (auto* character = o.getComponent<CharacterDamage>()) h.add(character->hitPoints);
  if (auto* level = o.getComponent<LevelController>()) h.add(level->enemiesKilled);
}

uint64_t stateHashOf(engine::Runtime& runtime) {
  StateHash h;
  for (engine::GameObject* o : runtime.activeScene().allObjects()) addObjectState(h, *o);
  return h.value();
}

}  // namespace kestrel
