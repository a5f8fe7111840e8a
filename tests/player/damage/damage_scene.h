/*
 * Provides a test fixture that owns a runtime and turns the damage code's outgoing calls into
 * counters and lists. The constructor registers the types, clears the shared links and installs
 * lambdas that write into the fixture's fields. Tests place targets with `spawn` or `box`, send
 * hits through `shoot` or a hand-built `DamageHit`, advance time with `frames` or `runFor`, and
 * then read those fields.
 */
#pragma once
// A headless game runtime for damage and effects tests: the game's types,
// real physics, the repository's templates, and the calls out of the damage
// code counted instead of reaching a mission.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_file.h"
#include "mission/game_types.h"
#include "player/damage/character_damage.h"
#include "player/damage/damage_links.h"
#include "player/damage/hit_dispatch.h"
#include "player/damage/location_damage.h"

namespace kestrel::test {

class DamageScene : public ::testing::Test {
 protected:
  DamageScene() {
    engine::registerPhysicsTypes();
    registerGameTypes();
    // Cleared before the lambdas are set, so nothing installed by an earlier test stays in the
    // shared links.
    DamageLinks::reset();
    DamageLinks& links = DamageLinks::get();
    links.addHeadShot = [this] { ++headShots; };
    links.enemyKilled = [this](engine::Transform& t) { kills.push_back(t.gameObject().name()); };
    links.activateBulletTime = [this](float s) { bulletTimes.push_back(s); };
    links.damagePlayer = [this](float d, engine::GameObject*) { playerDamage.push_back(d); };
  }
  // The lambdas capture `this`, so they must leave the shared links before the fixture's fields
  // are gone.
  ~DamageScene() override { DamageLinks::reset(); }

  engine::Scene& scene() { return rt.activeScene(); }
  engine::Physics physics() { return engine::Physics(rt); }

  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) rt.step(dt);
  }
  void runFor(float seconds, float dt = 1.0f / 60) {
    // Adding 0.5 rounds to the nearest frame. Plain truncation would lose one whenever the
    // quotient lands just under a whole number, such as 59.99 for one second.
    frames(static_cast<int>(seconds / dt + 0.5f), dt);
  }

  engine::GameObject& spawn(const std::string& file, engine::Vector3 at = {},
                            engine::Quaternion rotation = {}) {
    auto built = engine::instantiateTemplate(scene(), engine::dataPath(file), at, rotation);
    EXPECT_TRUE(built.ok) << built.error;
    return *built.root;
  }

  engine::GameObject& box(const std::string& name, engine::Vector3 at, engine::Vector3 size,
                          int layer = 0, const std::string& tag = "Untagged") {
    engine::GameObject& o = scene().createObject(name);
    o.setLayer(layer);
    o.setTag(tag);
    o.transform().setPosition(at);
    o.addComponent<engine::BoxCollider>().setSize(size);
    return o;
  }

  static engine::GameObject& part(engine::GameObject& root, const std::string& path) {
    engine::Transform* t = root.transform().find(path);
    EXPECT_NE(t, nullptr) << path;
    return t->gameObject();
  }

  static DamageHit blastHit(float damage, engine::Vector3 centre = {}) {
    DamageHit hit;
    hit.damage = damage;
    // A blast carries its centre as the attacker's position and sets no direction.
    hit.attackerPosition = centre;
    hit.isExplosion = true;
    return hit;
  }
  static DamageHit playerHit(float damage, engine::Vector3 direction = {0, 0, 1}) {
    DamageHit hit;
    hit.damage = damage;
    hit.direction = direction;
    hit.isPlayer = true;
    return hit;
  }

  // A player's weapon hit on `target` from `from`, as the weapons send it.
  HitOutcome shoot(engine::GameObject& target, float damage, engine::Vector3 from = {0, 1.5f, -5}) {
    DamageHit hit;
    hit.damage = damage;
    // Aimed at the target's transform position, which need not be the middle of its collider.
    hit.direction = (target.transform().position() - from).normalized();
    hit.attackerPosition = from;
    hit.isPlayer = true;
    return dispatchHit(target, hit, HitSource::Weapon);
  }

  engine::Runtime rt;
  int headShots = 0;
  std::vector<std::string> kills;
  std::vector<float> bulletTimes;
  std::vector<float> playerDamage;
};

}  // namespace kestrel::test
