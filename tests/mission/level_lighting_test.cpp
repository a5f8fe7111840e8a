// Each shipped level is seen under its own sky and sun: they come on with the
// level and outrank the Gameplay scene's own, which only the menus' backdrop
// and a scene without a level would show.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/game_types.h"
#include "engine/render/render_components.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

float luminance(engine::Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

TEST(LevelLighting, EveryLevelBringsItsOwnSkyAndSunAndNoneLeavesAShadowBlack) {
  std::set<std::string> skies;
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE("mission " + std::to_string(i + 1));
    Profile::reset();
    registerGameTypes();
    GameConfiguration::setIntegerGameKeyValue("TotalLevelClear", 10);
    GameConfiguration::setIntegerGameKeyValue("SelectedLevel", i);
    engine::Runtime rt;
    auto& scenes = rt.system<engine::SceneManager>();
    scenes.setBuildList({"scenes/gameplay.json"});
    ASSERT_EQ(scenes.loadSceneNow(0), "");
    rt.step(1.0f / 60);
    const GameController* gc = GameController::current(rt);
    ASSERT_TRUE(gc && gc->level);
    const engine::Transform& level = gc->level->transform();

    const engine::RenderSystem& render = rt.system<engine::RenderSystem>();
    const engine::RenderSettings* settings = render.activeSettings();
    const engine::Light* sun = render.sun();
    ASSERT_TRUE(settings && sun);
    EXPECT_TRUE(settings->transform().isChildOf(level)) << settings->gameObject().name();
    EXPECT_TRUE(sun->transform().isChildOf(level)) << sun->gameObject().name();
    EXPECT_GE(luminance(settings->ambientLight), 0.18f) << "what the sun misses is still seen";
    EXPECT_GT(sun->intensity, 0.3f);
    const engine::Color sky = settings->skyColor;
    skies.insert(std::to_string(sky.r) + " " + std::to_string(sky.g) + " " + std::to_string(sky.b));
  }
  EXPECT_GE(skies.size(), 8u) << "the missions do not share one sky";
}

}  // namespace
}  // namespace kestrel
