// The Gameplay HUD drawn offscreen (EGL on llvmpipe) with a layout the player
// edited: the fire button moved, bigger and fainter, the stick smaller. The
// picture is kept in hud_shots/ of the test's working folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ads/ads_manager.h"
#include "app/game_types.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "hud/ui_controller.h"
#include "mission/game_controller.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"
#include "profile/touch_layout.h"
#include "tests/support/offscreen_shot.h"

namespace kestrel {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

TEST(EditedLayoutShot, TheHudDrawsTheControlsWhereThePlayerPutThem) {
  Profile::reset();
  registerGameTypes();
  // The first two numbers of each entry are the centre that the samples below look at, and the
  // last is the opacity in percent. The key is stored before the scenes load, so the HUD comes up
  // with this layout already in the profile.
  GameConfiguration::setStringGameKeyValue(TouchLayout::kKey,
                                           "1;stick=150,150,70,100;fire=640,140,130,60");
  engine::Runtime rt;
  std::string error;
  if (!test_support::OffscreenShot::openWindow(rt, error))
    GTEST_SKIP() << "no GL context can be made here: " << error;
  rt.system<engine::UISystem>();
  auto& scenes = rt.system<engine::SceneManager>();
  scenes.setBuildList({"scenes/boot.json", "scenes/gameplay.json"});
  ASSERT_EQ(scenes.loadSceneNow(1), "");
  if (AdsManager* ads = AdsManager::current(rt)) ads->adLoader.clear();
  auto run = [&](float seconds) {
    // Adding 0.5 rounds to the nearest whole step, so a float error in the division cannot drop
    // one: 4.2 seconds gives 252 steps and 0.5 seconds gives 30.
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) rt.step(kFrame);
  };
  run(4.2f);
  GameController::current(rt)->startMissionOnClick();
  run(0.5f);
  ASSERT_TRUE(UIController::current(rt)->hudParent->activeSelf());

  test_support::OffscreenShot shot;
  shot.take(rt, kFrame, "hud_shots/edited_touch_layout.png");

  const test_support::Rgb knob = shot.at(150, 150);
  EXPECT_GT(knob.sum(), 2.5f) << "the smaller stick's knob";
  const test_support::Rgb dot = shot.at(640, 140);
  const test_support::Rgb beside = shot.at(680, 180);
  // White at 60% over a ground whose channels add up to g comes to 1.8 + 0.4g, so the 2.6 limit
  // below holds while g stays under 2.0.
  EXPECT_GT(dot.sum(), beside.sum() + 0.5f) << "the moved fire button's centre";
  EXPECT_LT(dot.sum(), 2.6f) << "drawn at 60%, not full white";
  const test_support::Rgb ground = shot.at(1170, 270);
  EXPECT_LT(ground.sum(), 2.0f) << "no fire button in its old corner";
}

}  // namespace
}  // namespace kestrel
