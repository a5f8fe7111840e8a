// Levels of the shipped Gameplay scene as a player meets them: every gunman placed in a level
// counts towards its total, and each can be walked to from the start on the navigation mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "enemies/framework/framework_ai.h"
#include "enemies/scripted/enemy_base.h"
#include "enemies/terrorist/terrorist_controller.h"
#include "engine/nav/nav_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

struct Hostile {
  std::string name;
  engine::Vector3 feet;
};

std::vector<Hostile> hostilesOf(engine::GameObject& level) {
  std::vector<Hostile> out;
  auto add = [&out](engine::Component& c) {
    out.push_back({c.gameObject().name(), c.transform().position()});
  };
  for (auto* t : level.getComponentsInChildren<TerroristController>(true)) add(*t);
  for (auto* e : level.getComponentsInChildren<ScriptedEnemy>(true)) add(*e);
  for (auto* ai : level.getComponentsInChildren<FrameworkAi>(true))
    if (ai->factionNum != 1) add(*ai);  // a follower fights on the player's side
  return out;
}

// Gunmen a player reaches another way than walking, or only shoots at.
struct OutOfWalkingReach {
  int mission;
  const char* name;
};
constexpr OutOfWalkingReach kOutOfWalkingReach[] = {
    {2, "Terrorist 5"},  // on the roof, up the ladder
    {3, "Terrorist 4"},  // on the lower roof, a drop from the east ledge
    {3, "Terrorist 5"},
    {7, "Terrorist 4"},  // the lookout on the stacked containers
};

bool walkedTo(int mission, const std::string& name) {
  for (const OutOfWalkingReach& o : kOutOfWalkingReach)
    if (o.mission == mission && name == o.name) return false;
  return true;
}

class LevelReach : public ::testing::TestWithParam<int> {
 protected:
  LevelReach() {
    Profile::reset();
    registerGameTypes();
    rt.system<engine::UISystem>();
  }
  engine::Runtime rt;
};

TEST_P(LevelReach, EveryGunmanCountsAndCanBeWalkedToFromTheStart) {
  const int mission = GetParam();
  GameConfiguration::setIntegerGameKeyValue("SelectedLevel", mission - 1);
  auto& scenes = rt.system<engine::SceneManager>();
  scenes.setBuildList({"scenes/gameplay.json"});
  ASSERT_EQ(scenes.loadSceneNow(0), "");
  for (int i = 0; i < 3; ++i) rt.step(1.0f / 60.0f);
  LevelController* level = GameController::current(rt)->level.get();
  ASSERT_TRUE(level);

  const std::vector<Hostile> hostiles = hostilesOf(level->gameObject());
  EXPECT_EQ(static_cast<int>(hostiles.size()), level->totalEnemiesCount)
      << "the mission ends on the last kill, not before and not never";

  const engine::NavMesh& mesh = rt.system<engine::NavSystem>().mesh();
  const engine::Vector3 start = level->playerStartingPosition->transform().position();
  for (const Hostile& h : hostiles) {
    if (!walkedTo(mission, h.name)) continue;
    SCOPED_TRACE(h.name);
    const engine::NavPath path = mesh.findPath(start, h.feet);
    ASSERT_EQ(path.status, engine::NavPathStatus::Complete);
    ASSERT_FALSE(path.corners.empty());
    const engine::Vector3 end = path.corners.back();
    EXPECT_LT(std::hypot(end.x - h.feet.x, end.z - h.feet.z), 1.0f) << "the path ends beside him";
    EXPECT_LT(std::fabs(end.y - h.feet.y), 0.6f) << "on his floor, not the one below";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMission, LevelReach, ::testing::Range(1, 11),
                         [](const ::testing::TestParamInfo<int>& mission) {
                           return "Mission" + std::to_string(mission.param);
                         });

}  // namespace
}  // namespace kestrel
