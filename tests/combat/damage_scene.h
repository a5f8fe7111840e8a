/*
 * Gives a test a small world in which it places targets, hits them and moves time by hand. The
 * constructor links the mission, level and player objects; hits then go out through dispatchHit,
 * and their results are read back from the counters and the bullet time flag on those objects.
 * Nothing advances between calls, so a test that needs a later effect has to step frames itself.
 */
#pragma once
// A headless game runtime for damage and effects tests: the game's types,
// real physics, the repository's templates, a mission controller with the
// level being played (which count head shots and kills) and the player's
// vitals (bullet time, blast damage).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_file.h"
#include "mission/game_controller.h"
#include "app/game_types.h"
#include "mission/level_controller.h"
#include "profile/profile.h"
#include "player/body/fps_player.h"
#include "combat/character_damage.h"
#include "combat/hit_dispatch.h"
#include "combat/shot_cast.h"
#include "combat/location_damage.h"

namespace kestrel::test {

class DamageScene : public ::testing::Test {
 protected:
  // The profile is reset first, so that nothing stored by an earlier test carries over, and the
  // types are registered before the first object is created.
  DamageScene() {
    Profile::reset();
    engine::registerPhysicsTypes();
    registerGameTypes();
    engine::GameObject& mission = scene().createObject("Mission");
    level = &mission.addComponent<LevelController>();
    // Far above the kills of any one test, so that a test does not reach the end of the level by
    // killing its targets.
    level->totalEnemiesCount = 1000;
    gc = &mission.addComponent<GameController>();
    // Linked both ways by hand, because head shots are counted on the controller and kills on the
    // level.
    gc->level = level;
    level->gc = gc;
    engine::GameObject& body = scene().createObject("Player");
    body.setTag("Player");
    body.setLayer(kLayerPlayer);
    body.transform().setPosition({0, 1, -30});
    player = &body.addComponent<FPSPlayer>();
  }

  int headShots() const { return gc->headShots; }
  int kills() const { return level->enemiesKilled; }
  bool bulletTime() const { return player->bulletTimeActive; }
  void endBulletTime() {
    // The routine is stopped before the flag is cleared, so that it cannot run on and touch the
    // flag afterwards.
    player->stopRoutine("ActivateBulletTime");
    player->bulletTimeActive = false;
  }

  engine::Scene& scene() { return rt.activeScene(); }
  engine::Physics physics() { return engine::Physics(rt); }

  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) rt.step(dt);
  }
  void runFor(float seconds, float dt = 1.0f / 60) {
    // The half rounds to the nearest frame: 0.3 s is 18 frames even if the division gives 17.99,
    // which a plain cast would cut to 17.
    frames(static_cast<int>(seconds / dt + 0.5f), dt);
  }

  engine::GameObject& spawn(const std::string& file, engine::Vector3 at = {},
                            engine::Quaternion rotation = {}) {
    // The file is relative to the data directory and must build, as the root is dereferenced in
    // either case.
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
    // The path must exist below the root; the check reports a wrong one but does not stop the
    // call.
    engine::Transform* t = root.transform().find(path);
    EXPECT_NE(t, nullptr) << path;
    return t->gameObject();
  }

  // Carries a centre but no direction and leaves the player flag alone, so by itself it is not a
  // player's hit.
  static DamageHit blastHit(float damage, engine::Vector3 centre = {}) {
    DamageHit hit;
    hit.damage = damage;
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
    // Aimed at the origin of the object passed in: from (0, 1.5, -5) to a part at (0, 1.5, 0) the
    // difference (0, 0, 5) becomes (0, 0, 1).
    hit.direction = (target.transform().position() - from).normalized();
    hit.attackerPosition = from;
    hit.isPlayer = true;
    return dispatchHit(target, hit, HitSource::Weapon);
  }

  engine::Runtime rt;
  // The three pointers are borrowed from components in the runtime's scene and last only as long
  // as their objects.
  LevelController* level = nullptr;
  GameController* gc = nullptr;
  FPSPlayer* player = nullptr;
};

}  // namespace kestrel::test
