// The compound mission of the shipped Gameplay scene with its framework
// characters, played headless from the boot scene.
#include <gtest/gtest.h>

#include "app/game_types.h"
#include "combat/hit_dispatch.h"
#include "combat/shot_noise.h"
#include "enemies/framework/framework_ai.h"
#include "enemies/framework/npc_registry.h"
#include "enemies/scripted/enemy_base.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "player/body/fps_player.h"
#include "player/weapons/player_weapons.h"
#include "player/weapons/weapon_behavior.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

// Steps the loaded gameplay scene in fixed 1/60 s frames and judges the characters by the state
// they leave in the running game. The fixture stores the level choice, then loads the scene, then
// steps two frames, and each test relies on that order. A test places the player, lets time run
// and reads the characters' fields and the player's health. Hits go through dispatchHit() on a
// body part, and deaths are read back from the level's enemiesKilled.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kCompoundLevel = 3;  // "Level 4 Compound 4"

class CompoundMission : public ::testing::Test {
 protected:
  CompoundMission() {
    Profile::reset();
    registerGameTypes();
    rt.system<engine::UISystem>();
    GameConfiguration::checkForDefaultValues();
    // Stored before the scene loads, so that the scene finds the choice when it starts.
    GameConfiguration::setIntegerGameKeyValue("SelectedLevel", kCompoundLevel);
    auto& scenes = rt.system<engine::SceneManager>();
    scenes.setBuildList({"scenes/boot.json", "scenes/gameplay.json"});
    // EXPECT, since GoogleTest's ASSERT macros cannot be used in a constructor. A failed load is
    // recorded, yet the test body still runs.
    EXPECT_EQ(scenes.loadSceneNow(1), "");
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.step(kFrame);
  }
  // Rounds to the nearest whole frame: 0.7 s gives 42 frames, even if the float quotient falls
  // just below 42.
  void runFor(float s) { frames(static_cast<int>(s / kFrame + 0.5f)); }
  FrameworkAi* character(const char* name) {
    for (FrameworkAi* ai : rt.findObjectsOfType<FrameworkAi>())
      if (ai->gameObject().name() == name) return ai;
    return nullptr;
  }
  // Needs the loaded scene's controller, because the pointer is dereferenced unchecked.
  GameController& gc() { return *GameController::current(rt); }

  engine::Runtime rt;
};

TEST_F(CompoundMission, CharactersPatrolHearTheGunAttackAndTheirDeathsCount) {
  FrameworkAi* patrol = character("Patrol 1");
  FrameworkAi* guard = character("Guard 1");
  ASSERT_NE(patrol, nullptr);
  ASSERT_NE(guard, nullptr);
  ASSERT_NE(patrol->NPCRegistryComponent.get(), nullptr) << "found its level's NPC Manager";
  EXPECT_EQ(patrol->NPCRegistryComponent->Npcs.size(), 3u) << "two gunmen and the follower";
  // A copy taken before the walk. The later check measures the straight line from here, not the
  // length of path walked.
  const engine::Vector3 from = patrol->transform().position();
  runFor(3);
  EXPECT_TRUE(patrol->isRoutineRunning("Patrol"));
  EXPECT_GT(engine::Vector3::distance(patrol->transform().position(), from), 1.0f) << "it walks";
  EXPECT_FALSE(patrol->heardPlayer);

  // Behind the patrol, walking its route away from him: unseen.
  FPSPlayer& player = *gc()._fpsPlayer;
  const engine::Vector3 behind = patrol->transform().position() -
                                 patrol->transform().forward() * 10 + engine::Vector3{0, 1, 0};
  player.transform().setPosition(behind);
  runFor(0.7f);
  EXPECT_FALSE(patrol->targetVisible);

  // The player's gun, fired as the fire button fires it, is heard.
  WeaponBehavior* gun = PlayerWeapons::current(rt)->CurrentWeaponBehaviorComponent.get();
  ASSERT_NE(gun, nullptr);
  gun->fire();
  // About 3.7 s have been stepped by now, so a stamp above 2 fits a shot fired at this point.
  const ShotNoise shot = lastShotNoise(rt);
  EXPECT_GT(shot.time, 2.0f);
  EXPECT_FALSE(shot.silent);
  runFor(0.7f);
  // Either result counts: after 0.7 s the patrol may only have noted the sound or may already have
  // the player as its target.
  EXPECT_TRUE(patrol->heardPlayer || patrol->targetIsPlayer());

  // Waits up to 720 frames, 12 s, but stops at the first loss of health, so that the player is
  // still alive for the kills below.
  for (int i = 0; i < 12 * 60 && player.hitPoints >= 100; ++i) frames(1);
  EXPECT_LT(player.hitPoints, 100) << "the characters shot the player";
  ASSERT_GT(player.hitPoints, 0);

  // Kills are compared with this earlier count, so the check asks for exactly one more per
  // character.
  const int killed = gc().level->enemiesKilled;
  for (FrameworkAi* ai : {patrol, guard}) {
    DamageHit hit;
    hit.damage = 500;
    hit.direction = {0, 0, 1};
    hit.isPlayer = true;
    // The hit lands on a child part and not on the root, so it also checks that damage travels
    // from the part to its character.
    engine::GameObject& chest =
        ai->transform().find("Model/Body/hips/spine/ChestHit")->gameObject();
    EXPECT_TRUE(dispatchHit(chest, hit, HitSource::Weapon).damaged);
  }
  EXPECT_EQ(gc().level->enemiesKilled, killed + 2);
}

TEST_F(CompoundMission, TheScriptedRunnerFiresAtThePlayerAndItsKillCounts) {
  EnemyBase* runner = nullptr;
  for (EnemyBase* e : rt.findObjectsOfType<EnemyBase>())
    if (e->gameObject().name() == "Runner 1") runner = e;
  ASSERT_NE(runner, nullptr);
  ASSERT_EQ(rt.findObjectsOfType<EnemyBase>().size(), 4u) << "the four kinds";
  // In the open in front of it.
  FPSPlayer& player = *gc()._fpsPlayer;
  player.transform().setPosition({-3, 1, 2});
  // At most 8 s; leaving at the first wound keeps the player alive for the check that follows.
  for (int i = 0; i < 8 * 60 && player.hitPoints >= 100; ++i) frames(1);
  ASSERT_GT(player.hitPoints, 0);
  EXPECT_EQ(runner->target.get(), &player.gameObject()) << "it saw the player";
  EXPECT_GT(runner->getComponent<EnemyRunner>()->currentPointIndex, 0) << "it ran";
  EXPECT_LT(player.hitPoints, 100);
  const int killed = gc().level->enemiesKilled;
  // The runner must be dead after three hits of 1 damage, and the total may rise by only 1 over
  // all three.
  for (int i = 0; i < 3; ++i) {
    DamageHit hit;
    hit.damage = 1;
    hit.direction = {0, 0, 1};
    hit.isPlayer = true;
    dispatchHit(runner->transform().find("BodyHit")->gameObject(), hit, HitSource::Weapon);
  }
  EXPECT_TRUE(runner->isDead);
  EXPECT_EQ(gc().level->enemiesKilled, killed + 1);
}

TEST_F(CompoundMission, TheFollowerFollowsAndAUsePressOnItsBodyOrdersItToStay) {
  FrameworkAi* ally = character("Follower 1");
  ASSERT_NE(ally, nullptr);
  EXPECT_EQ(ally->factionNum, 1);
  // The gunmen stay out of this: the follower would stop to fight them.
  for (const char* gunman : {"Patrol 1", "Guard 1"})
    character(gunman)->gameObject().setActive(false);
  FPSPlayer& player = *gc()._fpsPlayer;
  player.transform().setPosition({-12, 1, -14});
  runFor(8);
  // Serves twice: as the end of the walk to the player, and as the post that the follower must
  // hold after the order.
  const engine::Vector3 near = ally->transform().position();
  EXPECT_LT(engine::Vector3::distance(near, player.transform().position()),
            2 * ally->pickNextDestDist + 1)
      << "it came after the player";

  // The use press reaches the brain from the part the player looks at.
  engine::GameObject& chest =
      ally->transform().find("Model/Body/hips/spine/ChestHit")->gameObject();
  EXPECT_GE(chest.sendMessageUpwards("CommandNPC"), 1);
  EXPECT_FALSE(ally->followPlayer);
  // About 11 m from the previous spot, so a follower that still followed would leave its post
  // within the 5 s.
  player.transform().setPosition({-20, 1, -22});
  runFor(5);
  EXPECT_LT(engine::Vector3::distance(ally->transform().position(), near), 1.0f) << "it stays";
  // The gunmen were switched off, not killed, and that must not add to the count.
  EXPECT_EQ(gc().level->enemiesKilled, 0);
}

}  // namespace
}  // namespace kestrel
