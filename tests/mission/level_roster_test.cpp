// Who fights in the shipped missions, and how hard: every enemy kind the game has meets the
// player somewhere, and the roster's own tuning makes the first mission the gentlest.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "enemies/framework/framework_ai.h"
#include "enemies/framework/npc_attack.h"
#include "enemies/scripted/enemy_base.h"
#include "enemies/scripted/enemy_controller.h"
#include "enemies/terrorist/terrorist_controller.h"
#include "tests/mission/shipped_levels.h"

namespace kestrel {
namespace {

using testing::kMissions;

// Each name has to match, letter for letter, a string that kindsIn inserts. A kind added there but
// not here goes unchecked.
constexpr std::array kKinds = {
    "terrorist",           "framework character", "scripted stationary",
    "scripted strafer",    "scripted runner",     "scripted hider",
    "sidestepping gunman", "running gunman",      "standing gunman",
};

// Classifies by component type. The levels asked about are mostly not the one being played, so the
// searches pass true to take in inactive objects.
std::set<std::string> kindsIn(const engine::GameObject& level) {
  std::set<std::string> kinds;
  if (!level.getComponentsInChildren<TerroristController>(true).empty()) kinds.insert("terrorist");
  // Faction 1 is on the player's side: a level whose framework characters are all followers gets
  // no entry for them.
  for (auto* ai : level.getComponentsInChildren<FrameworkAi>(true))
    if (ai->factionNum != 1) kinds.insert("framework character");
  if (!level.getComponentsInChildren<EnemyStationary>(true).empty())
    kinds.insert("scripted stationary");
  if (!level.getComponentsInChildren<EnemyStrafer>(true).empty()) kinds.insert("scripted strafer");
  if (!level.getComponentsInChildren<EnemyRunner>(true).empty()) kinds.insert("scripted runner");
  if (!level.getComponentsInChildren<EnemyHider>(true).empty()) kinds.insert("scripted hider");
  // One component covers three kinds, and the order of the tests decides: a gunman with both
  // enemyRunning and cantMove set counts as running.
  for (auto* gunman : level.getComponentsInChildren<EnemyController>(true)) {
    if (gunman->enemyRunning)
      kinds.insert("running gunman");
    else if (gunman->cantMove)
      kinds.insert("standing gunman");
    else
      kinds.insert("sidestepping gunman");
  }
  return kinds;
}

// The figures a player feels, per mission.
struct Tuning {
  int enemies = 0;
  int grenades = 0;
  std::vector<TerroristController*> terrorists;
  std::vector<NpcAttack*> frameworkGuns;
};

class LevelRoster : public ::testing::Test, protected testing::ShippedLevels {
 protected:
  void SetUp() override { ASSERT_TRUE(start(1)); }
  // Missions count from 1 and levels from 0, so mission 10 is levels[9]. at() throws for a number
  // outside the list.
  engine::GameObject& mission(int number) {
    return *gc().levels.at(static_cast<size_t>(number - 1));
  }
  // Relies on a LevelController on the level's own object and a FrameworkAi beside each NpcAttack.
  // Faction 1 guns are left out, or a follower's aim would blur the guards' average.
  Tuning tuning(int number) {
    engine::GameObject& level = mission(number);
    Tuning t;
    auto* controller = level.getComponent<LevelController>();
    t.enemies = controller->totalEnemiesCount;
    t.grenades = controller->GrenadesValue;
    t.terrorists = level.getComponentsInChildren<TerroristController>(true);
    for (auto* gun : level.getComponentsInChildren<NpcAttack>(true))
      if (gun->getComponent<FrameworkAi>()->factionNum != 1) t.frameworkGuns.push_back(gun);
    return t;
  }
};

TEST_F(LevelRoster, EveryEnemyKindFightsInSomeMission) {
  ASSERT_EQ(static_cast<int>(gc().levels.size()), kMissions);
  std::map<std::string, std::vector<int>> missionsOf;
  for (int m = 1; m <= kMissions; ++m)
    for (const std::string& kind : kindsIn(mission(m))) missionsOf[kind].push_back(m);
  // operator[] makes an empty list for a kind that was not found, so its roster line prints bare
  // and the expectation names it.
  for (const char* kind : kKinds) {
    std::cout << "  " << kind << ":";
    for (int m : missionsOf[kind]) std::cout << ' ' << m;
    std::cout << '\n';
    EXPECT_FALSE(missionsOf[kind].empty()) << "no mission uses the " << kind;
  }
}

// An empty list gives 0 instead of dividing by zero. In a comparison that 0 reads as perfect aim
// or no health, hence the checks for empty lists below.
template <class T, class F>
float mean(const std::vector<T*>& of, F field) {
  float sum = 0;
  for (T* x : of) sum += field(*x);
  return of.empty() ? 0 : sum / static_cast<float>(of.size());
}

TEST_F(LevelRoster, TheFirstMissionIsTheGentlestAndTheBombSiteIsGuardedHardest) {
  std::vector<Tuning> t(kMissions + 1);
  for (int m = 1; m <= kMissions; ++m) t[m] = tuning(m);
  auto spread = [](const TerroristController& c) { return c.bulletInaccuracy; };
  auto pause = [](const TerroristController& c) { return c.fireRate; };
  auto health = [](const TerroristController& c) { return c.Health; };
  auto aim = [](const NpcAttack& g) { return g.inaccuracy; };
  ASSERT_FALSE(t[1].terrorists.empty());
  for (int m = 2; m <= kMissions; ++m) {
    SCOPED_TRACE("mission " + std::to_string(m));
    // Missions 9 and 10 are exempt from outnumbering the first; mission 10 is held against mission
    // 9 further down instead.
    if (m <= 8) {
      EXPECT_LT(t[1].enemies, t[m].enemies) << "fewest gunmen in the first clearing";
    }
    // Without this a mission with no terrorists would have a mean health of 0 and fail the
    // softness check.
    if (t[m].terrorists.empty()) continue;
    EXPECT_GT(mean(t[1].terrorists, spread), mean(t[m].terrorists, spread)) << "widest shots";
    EXPECT_GE(mean(t[1].terrorists, pause), mean(t[m].terrorists, pause)) << "slowest trigger";
    EXPECT_LT(mean(t[1].terrorists, health), mean(t[m].terrorists, health)) << "softest";
  }
  for (int m = 2; m <= 4; ++m)
    EXPECT_GE(mean(t[m - 1].terrorists, spread), mean(t[m].terrorists, spread))
        << "the aim sharpens over the first missions, at " << m;

  // An empty list would average 0 and beat any positive inaccuracy, passing the loop below without
  // a guard to aim.
  ASSERT_FALSE(t[10].frameworkGuns.empty());
  for (int m = 1; m < kMissions; ++m)
    if (!t[m].frameworkGuns.empty()) {
      EXPECT_LT(mean(t[10].frameworkGuns, aim), mean(t[m].frameworkGuns, aim))
          << "the bomb site's guards aim best, against mission " << m;
    }
  EXPECT_GT(t[10].enemies, t[9].enemies) << "more guards than the hostage house";
  // Begins by comparing mission 7 with mission 6; a repeated allowance passes, a smaller one does
  // not.
  for (int m = 7; m <= kMissions; ++m)
    EXPECT_GE(t[m].grenades, t[m - 1].grenades) << "the grenade allowance grows, at " << m;
}

}  // namespace
}  // namespace kestrel
