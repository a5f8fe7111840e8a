// Two games in one process (a replay check beside a live game, a bot beside a
// player): each Runtime reaches only its own scene's controllers.
#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "app/game_types.h"
#include "combat/combat_events.h"
#include "combat/object_pool.h"
#include "combat/weapon_effects.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "hud/ui_controller.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "player/body/body_events.h"
#include "player/body/weapon_in_hand.h"
#include "player/weapons/player_weapons.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

void playGameplay(engine::Runtime& rt) {
  auto& scenes = rt.system<engine::SceneManager>();
  scenes.setBuildList({"scenes/boot.json", "scenes/gameplay.json"});
  ASSERT_EQ(scenes.loadSceneNow(1), "");
  for (int i = 0; i < 3; ++i) rt.step(1.0f / 60);
}

// Every controller and published interface the game reaches through its Runtime.
template <class F>
void eachController(F&& check) {
  check("GameController",
        [](engine::Runtime& rt) -> const void* { return GameController::current(rt); });
  check("LevelController",
        [](engine::Runtime& rt) -> const void* { return LevelController::current(rt); });
  check("UIController",
        [](engine::Runtime& rt) -> const void* { return UIController::current(rt); });
  check("PlayerWeapons",
        [](engine::Runtime& rt) -> const void* { return PlayerWeapons::current(rt); });
  check("ObjectPool", [](engine::Runtime& rt) -> const void* { return ObjectPool::current(rt); });
  check("WeaponEffects",
        [](engine::Runtime& rt) -> const void* { return WeaponEffects::current(rt); });
  if (AdsManager::builtIn())  // a build without ads has none to find
    check("AdsManager", [](engine::Runtime& rt) -> const void* { return AdsManager::current(rt); });
  check("CombatEvents", [](engine::Runtime& rt) -> const void* { return combatEvents(rt); });
  check("BodyEvents", [](engine::Runtime& rt) -> const void* { return bodyEvents(rt); });
  check("WeaponInHand", [](engine::Runtime& rt) -> const void* { return weaponInHand(rt); });
}

TEST(TwoGames, EachRuntimeSeesOnlyItsOwnControllers) {
  Profile::reset();
  registerGameTypes();
  engine::Runtime a, b;
  playGameplay(a);
  playGameplay(b);

  eachController([&](const char* name, auto current) {
    SCOPED_TRACE(name);
    const void* ofA = current(a);
    const void* ofB = current(b);
    ASSERT_NE(ofA, nullptr);
    ASSERT_NE(ofB, nullptr);
    EXPECT_NE(ofA, ofB);
  });
  EXPECT_EQ(&GameController::current(a)->runtime(), &a);
  EXPECT_EQ(&GameController::current(b)->runtime(), &b);

  // A kill in one game counts in that game alone.
  engine::GameObject& enemy = a.activeScene().createObject("Enemy");
  combatEvents(a)->characterKilled(enemy);
  EXPECT_EQ(LevelController::current(a)->enemiesKilled, 1);
  EXPECT_EQ(LevelController::current(b)->enemiesKilled, 0);

  // When one game's scene goes, its controllers read as empty; the other's stay.
  a.replaceActiveScene(a.makeScene("Empty", 5));
  EXPECT_EQ(GameController::current(a), nullptr);
  EXPECT_EQ(combatEvents(a), nullptr);
  EXPECT_EQ(weaponInHand(a), nullptr);
  EXPECT_NE(GameController::current(b), nullptr);
  EXPECT_NE(combatEvents(b), nullptr);
}

}  // namespace
}  // namespace kestrel
