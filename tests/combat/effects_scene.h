/*
 * Builds the pool and the effects component that damage tests lack; the two are tied together only
 * by index.
 */
#pragma once
// The damage scene with the scene-wide pool: sound emitters at 0, grenades
// at 1, then one entry per mark kind used by the tests.

#include "combat/explosives.h"
#include "combat/object_pool.h"
#include "combat/weapon_effects.h"
#include "tests/combat/damage_scene.h"

namespace kestrel::test {

// These are positions in the registry that makePool fills, so its entries must keep this order.
inline constexpr int kEmitters = 0, kGrenades = 1, kMarks = 2;

class EffectsScene : public DamageScene {
 protected:
  ObjectPool& makePool(int emitters = 4, int grenades = 2, int marks = 3) {
    engine::GameObject& o = scene().createObject("Object Pool");
    // Inactive until the registry is set, so that the pool does not start on an empty one.
    o.setActive(false);
    auto& pool = o.addComponent<ObjectPool>();
    pool.objRegistry = {entry("templates/effects/sound_emitter.json", emitters),
                        entry("templates/effects/grenade.json", grenades),
                        entry("templates/effects/mark_dirt.json", marks)};
    o.setActive(true);
    pool.fill();
    return pool;
  }

  static MultiDimensionalPool entry(const std::string& file, int size) {
    MultiDimensionalPool e;
    e.templateFile = file;
    e.poolSize = size;
    return e;
  }

  WeaponEffects& makeEffects() {
    engine::GameObject& o = scene().createObject("Effects");
    auto& fx = o.addComponent<WeaponEffects>();
    // Dirt, metal and melee marks share one pool entry, and so its few objects.
    fx.dirtMarksID = {kMarks};
    fx.metalMarksID = {kMarks};
    fx.dirtMarksMeleeID = {kMarks};
    return fx;
  }
};

}  // namespace kestrel::test
