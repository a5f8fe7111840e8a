#pragma once
// A hash of what the game is after a run (every object's place and the numbers the rules
// keep), as the determinism test takes it, for tests that compare two runs.

#include <bit>
#include <cstdint>
#include <string>

#include "combat/character_damage.h"
#include "engine/core/runtime.h"
#include "mission/level_controller.h"
#include "player/body/fps_player.h"
#include "player/weapons/weapon_behavior.h"

namespace kestrel::testing {

class StateHash {
 public:
  void add(uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      hash_ ^= (v >> (8 * i)) & 0xff;
      hash_ *= 0x100000001b3ull;
    }
  }
  void add(float v) { add(static_cast<uint64_t>(std::bit_cast<uint32_t>(v))); }
  void add(bool v) { add(static_cast<uint64_t>(v)); }
  void add(int v) { add(static_cast<uint64_t>(static_cast<int64_t>(v))); }
  void add(engine::Vector3 v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
  void add(engine::Quaternion q) {
    add(q.x);
    add(q.y);
    add(q.z);
    add(q.w);
  }
  void add(const std::string& s) {
    for (unsigned char c : s) add(static_cast<uint64_t>(c));
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

inline uint64_t stateHashOf(engine::Runtime& rt) {
  StateHash h;
  for (engine::GameObject* o : rt.activeScene().allObjects()) {
    h.add(o->name());
    h.add(o->activeSelf());
    h.add(o->transform().position());
    h.add(o->transform().rotation());
    if (auto* vitals = o->getComponent<FPSPlayer>()) h.add(vitals->hitPoints);
    if (auto* weapon = o->getComponent<WeaponBehavior>()) {
      h.add(weapon->bulletsLeft);
      h.add(weapon->ammo);
    }
    if (auto* character = o->getComponent<CharacterDamage>()) h.add(character->hitPoints);
    if (auto* level = o->getComponent<LevelController>()) h.add(level->enemiesKilled);
  }
  return h.value();
}

}  // namespace kestrel::testing
