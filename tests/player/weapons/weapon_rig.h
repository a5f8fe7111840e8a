/*
 * Builds a small scene in its own runtime and lets a test play the part of the player's body. The
 * constructor creates the objects and leaves the weapons object inactive, the add calls fill its
 * slots, and begin() activates it, so the slots go in before begin(). From then on a test writes
 * to the host record, moves time on with step(), run() or settle(), and reads back the weapon in
 * hand or the audio system's play records.
 */
#pragma once
// A player's weapons without the rest of the body: a camera, the inventory
// with its three sources, slots built in code and an optional view-model.
// Tests drive the inventory's host record as the body would.

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"
#include "player/weapons/ironsights.h"
#include "player/weapons/player_weapons.h"
#include "player/weapons/weapon_behavior.h"

namespace kestrel::testing {

// The default 2400 frames at 48000 a second last 0.05 s. The name is what played() looks for
// later.
inline engine::AudioClipPtr testClip(const char* name, int frames = 2400) {
  return std::make_shared<const engine::AudioClip>(name, 48000, 1,
                                                   std::vector<float>(size_t(frames), 0.1f));
}

class WeaponRig {
 public:
  explicit WeaponRig(uint64_t seed = 7) : rt(engine::RuntimeConfig{seed, true, 0.02f}) {
    engine::Scene& scene = rt.activeScene();
    player = &scene.createObject("Player");
    player->setTag("Player");
    camera = &scene.createObject("Main Camera");
    camera->setTag("MainCamera");
    camera->transform().setPosition({0, 1.7f, 0});
    weapons = &scene.createObject("Weapons");
    // playOnAwake is off so that activating the weapons object starts no sound by itself.
    for (int i = 0; i < 3; ++i) weapons->addComponent<engine::AudioSource>().playOnAwake = false;
    // Inactive before the inventory is added, so its start waits for begin(), when the slots and
    // firstWeapon are in place.
    weapons->setActive(false);
    inventory = &weapons->addComponent<PlayerWeapons>();
    inventory->changesnd = testClip("switch");
  }

  // A slot under the inventory; slot 0 is empty hands.
  WeaponBehavior& addSlot(const std::string& name, bool owned = true) {
    engine::GameObject& slot = rt.activeScene().createObject(name, &weapons->transform());
    WeaponBehavior& w = slot.addComponent<WeaponBehavior>();
    w.haveWeapon = owned;
    w.fireSnd = testClip("fire");
    w.noammoSnd = testClip("click");
    w.reloadSnd = testClip("reload");
    w.reloadLastSnd = testClip("reload_last");
    w.bulletMask = (1u << 0) | (1u << 1) | (1u << 13) | (1u << 18);
    // The order of the add calls is the slot order: the first slot added has index 0, so begin(1)
    // picks the second.
    inventory->weaponOrder.emplace_back(&slot);
    return w;
  }
  WeaponBehavior& addHands() {
    WeaponBehavior& w = addSlot("Hands");
    w.unarmed = true;
    w.doReload = false;
    w.nonReloadWeapon = true;
    return w;
  }
  // The gun starts with a full magazine and the reserve on top: 30 + 90 = 120 rounds by default.
  WeaponBehavior& addGun(const std::string& name, int magazine = 30, int reserve = 90) {
    WeaponBehavior& w = addSlot(name);
    w.bulletsPerClip = magazine;
    w.bulletsToReload = magazine;
    w.bulletsLeft = magazine;
    w.ammo = reserve;
    return w;
  }
  WeaponBehavior& addGrenade(const std::string& name, int count = 3) {
    WeaponBehavior& w = addSlot(name);
    w.cycleSelect = false;
    w.doReload = false;
    w.fireOnRelease = true;
    w.ammo = count;
    w.fireRate = 0.5f;
    w.projectilePoolIndex = 1;
    w.projectileForce = 12;
    w.pullProjectileForce = true;
    w.useWeaponKick = false;
    // A grenade stands in both lists, since addSlot() has already put the same object into
    // weaponOrder.
    inventory->grenadeOrder.emplace_back(&w.gameObject());
    return w;
  }
  // Activates the inventory; its start selects `first`.
  void begin(int first) {
    inventory->firstWeapon = first;
    weapons->setActive(true);
    step();
  }
  void step(float dt = kDt) { rt.step(dt); }
  void run(float seconds, float dt = kDt) {
    // Adding 0.5 rounds to the nearest frame, so a quotient just under 30 still gives 30 steps for
    // half a second.
    const int frames = static_cast<int>(seconds / dt + 0.5f);
    for (int i = 0; i < frames; ++i) step(dt);
  }
  // Steps until the level has settled (switch timings apply after 2 s).
  void settle() {
    while (rt.time().timeSinceLevelLoad() <= 2.05f) step();
  }

  WeaponHost& host() { return inventory->host; }
  WeaponBehavior* inHand() { return inventory->CurrentWeaponBehaviorComponent.get(); }
  engine::AudioSystem& audio() { return rt.system<engine::AudioSystem>(); }
  // Counts over all the records held, not since the last call; compare with an earlier count to
  // see what is new.
  int played(const std::string& clip, engine::PlayRecord::Kind kind) {
    int n = 0;
    for (const auto& r : audio().records())
      if (r.clip == clip && r.kind == kind) ++n;
    return n;
  }
  int played(const std::string& clip) {
    int n = 0;
    for (const auto& r : audio().records())
      if (r.clip == clip) ++n;
    return n;
  }

  static constexpr float kDt = 1.0f / 60.0f;

  // Owns the scene and its objects. The pointers below only borrow from it and end with it.
  engine::Runtime rt;
  engine::GameObject* player = nullptr;
  engine::GameObject* camera = nullptr;
  engine::GameObject* weapons = nullptr;
  PlayerWeapons* inventory = nullptr;
  engine::Camera* mainCam = nullptr;
  engine::Camera* weaponCam = nullptr;
};

}  // namespace kestrel::testing
