// The Gameplay HUD and its screens drawn offscreen (SDL_VIDEODRIVER=offscreen:
// EGL on llvmpipe), checked by region. Each picture is kept in hud_shots/ of
// the test's working folder for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ads/ads_manager.h"
#include "app/game_types.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "hud/ui_controller.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "profile/profile.h"
#include "tests/support/offscreen_shot.h"

namespace kestrel {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class HudShots : public ::testing::Test {
 protected:
  // Callers test IsSkipped() right after this, since GTEST_SKIP returns only from open() and not
  // from the test that called it.
  void open(int width, int height) {
    Profile::reset();
    registerGameTypes();
    engine::WindowSettings settings;
    settings.vsync = false;
    settings.resizable = false;
    settings.width = width;
    settings.height = height;
    // A driver named in the environment wins; offscreen is asked for only when the variable is
    // unset or empty.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || !*driver) settings.videoDriver = "offscreen";
    std::string error;
    if (!rt.system<engine::RenderSystem>().openWindow(settings, error))
      GTEST_SKIP() << "no GL context can be made here: " << error;
    rt.system<engine::UISystem>();
    auto& scenes = rt.system<engine::SceneManager>();
    scenes.setBuildList({"scenes/boot.json", "scenes/gameplay.json"});
    ASSERT_EQ(scenes.loadSceneNow(1), "");
    // The shots are of the HUD's own panels, not of an interstitial's loader over them.
    if (AdsManager* ads = AdsManager::current(rt)) ads->adLoader.clear();
    // 4.2 s is 252 frames of the level's opening; the mission is then started through its click
    // handler rather than by a scripted tap, so no input source is needed.
    run(4.2f);
    gc().startMissionOnClick();
    run(0.5f);
    ASSERT_TRUE(hud().hudParent->activeSelf());
  }
  void run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) rt.step(kFrame);
  }
  // Both accessors dereference the current instance unchecked, so they can be used only once
  // open() has loaded the gameplay scene.
  GameController& gc() { return *GameController::current(rt); }
  UIController& hud() { return *UIController::current(rt); }

  // Draws one more frame into hud_shots/NAME.png and reads it back.
  void take(const std::string& name, test_support::OffscreenShot& out) {
    out.take(rt, kFrame, std::filesystem::path("hud_shots") / (name + ".png"));
  }

  engine::Runtime rt;
};

// The three channels add up to at most 3, so 2.5 asks for all of them to be high: a pure yellow of
// 1, 1, 0 sums to 2 and fails.
bool bright(test_support::Rgb c) { return c.sum() > 2.5f; }
// Green is bounded on both sides: the lower bound turns away red, the upper one yellow and white.
bool amber(test_support::Rgb c) { return c.r > 0.8f && c.g > 0.5f && c.g < 0.75f && c.b < 0.4f; }

// The controls keep to the edges at every shape of window: the gun's corner,
// low right of the middle, stays clear, and the corners keep their read-outs.
class HudLayout : public HudShots, public ::testing::WithParamInterface<std::pair<int, int>> {};

// Positions are written in units of a 1280x720 screen and turned into pixels of the window under
// test. Pixel rows count from the bottom, so a place near the top is taken from height - 1
// downward.
TEST_P(HudLayout, ControlsKeepToTheEdgesAndLeaveTheGunClear) {
  const auto [width, height] = GetParam();
  open(width, height);
  if (IsSkipped()) return;
  test_support::OffscreenShot p;
  take("hud_play_" + std::to_string(width) + "x" + std::to_string(height), p);
  // The smaller ratio wins, so the HUD shrinks with a narrow window but does not grow with a wide
  // one: 960x720 gives min(0.75, 1) = 0.75, and 1680x720 gives min(1.31, 1) = 1.
  const float scale = std::min(width / 1280.0f, height / 720.0f);
  // Measures inward from the right edge. At 960 wide, 110 units are 82 pixels after truncation, so
  // the fire button is sampled at x = 960 - 1 - 82 = 877.
  auto fromRight = [&](float units) { return width - 1 - static_cast<int>(units * scale); };
  auto up = [&](float units) { return static_cast<int>(units * scale); };
  EXPECT_GT(p.at(up(46), height - 1 - up(46)).r, 0.7f) << "the health icon, top left";
  EXPECT_TRUE(bright(p.at(fromRight(110), up(270)))) << "the fire button, right edge";
  // Where the gun sits: between the middle and the right-hand controls, low.
  for (int y = 5; y < up(300); y += 8)
    for (int x = width / 2 + up(20); x < fromRight(330); x += 8)
      ASSERT_FALSE(bright(p.at(x, y))) << "a control over the gun at " << x << "," << y;
  // The level's stock, as carried.
  EXPECT_EQ(hud().grenadeCountText->text, "2");
  EXPECT_EQ(hud().flashbangCountText->text, "2");
  // Bomb 2 is the flashbang, as the count that drops shows. One frame is enough for the throw to
  // reach the text.
  gc().selectBomb(2);
  gc().onFireBtnDown();
  run(kFrame);
  EXPECT_EQ(hud().flashbangCountText->text, "1") << "one thrown, one left";
  // The hint mark reads against its disc.
  const test_support::Rgb disc = p.at(fromRight(175), height - 1 - up(100));
  // Read from the picture taken before the throw; p is not drawn again.
  EXPECT_LT(disc.sum(), 1.2f) << "a dark disc behind the light mark";
}

// The narrow shape exercises the scaling at 0.75, while the wide one keeps scale 1 and adds 400
// pixels of width that the right-hand controls must follow.
INSTANTIATE_TEST_SUITE_P(Shapes, HudLayout,
                         ::testing::Values(std::pair{1280, 720}, std::pair{960, 720},
                                           std::pair{1680, 720}));

TEST_F(HudShots, PauseHintAndMapPanels) {
  open(1280, 720);
  if (IsSkipped()) return;
  gc().pauseGameOnClick();
  // Frames still have to be stepped while the game is paused, or the panel just opened might not
  // be laid out before the picture.
  run(0.1f);
  test_support::OffscreenShot pause;
  take("pause", pause);
  EXPECT_TRUE(amber(pause.at(640 - 100, 400))) << "the resume button";
  EXPECT_LT(pause.at(640 - 180 - 120, 280).sum(), 0.9f) << "a dark main-menu button";
  // The pause is ended before the hint opens, so the zero time scale read below belongs to the
  // hint.
  gc().resumeGameOnClick();

  gc().showHintOnClick();
  run(0.1f);
  EXPECT_FLOAT_EQ(rt.time().timeScale(), 0);
  test_support::OffscreenShot hint;
  take("hint", hint);
  EXPECT_TRUE(amber(hint.at(640 - 100, 200))) << "the got-it button";
  gc().hintGotItOnClick();
  EXPECT_FLOAT_EQ(rt.time().timeScale(), 1);

  hud().onClickLevelMap();
  run(0.1f);
  test_support::OffscreenShot map;
  take("map_open", map);
  EXPECT_TRUE(amber(map.at(1280 - 150, 90))) << "the close button";
  // Counts sampled red points, not enemies. With one sample every 3 pixels each way, more than 10
  // hits mean roughly 90 or more red pixels.
  int icons = 0;
  for (int y = 100; y < 620; y += 3)
    for (int x = 380; x < 900; x += 3) {
      const test_support::Rgb c = map.at(x, y);
      if (c.r > 0.8f && c.g < 0.3f && c.b < 0.3f) ++icons;
    }
  EXPECT_GT(icons, 10) << "red enemy icons on the map";
  hud().onClickMapCross();
  // The map hides nothing for good: closing it must leave the HUD panel active.
  EXPECT_TRUE(hud().hudParent->activeSelf());
}

TEST_F(HudShots, MissionCompleteMidCountAndAtItsEnd) {
  open(1280, 720);
  if (IsSkipped()) return;
  gc().addHeadShot();
  // Kills are reported until the controller says the mission is over, so the test does not depend
  // on how many enemies the scene holds. The head shot is scored first because the last kill
  // decides the result.
  LevelController& level = *LevelController::current(rt);
  while (!gc().missionOver()) level.enemyKilled(nullptr);
  // Six seconds after the win the kill count has been running for about 0.4 s, so the total has
  // left zero while the buttons are still held back.
  run(6.0f);
  test_support::OffscreenShot mid;
  take("complete_mid", mid);
  EXPECT_NE(hud().totalRewardText->text, "0");
  EXPECT_FALSE(hud().buttonParent->activeSelf());
  // Ten seconds in all, past the end of the count-up.
  run(4.0f);
  test_support::OffscreenShot end;
  take("complete_end", end);
  EXPECT_TRUE(hud().buttonParent->activeSelf());
  EXPECT_TRUE(amber(end.at(640 - 120, 360 - 160))) << "the double-reward button";
}

TEST_F(HudShots, GameOver) {
  open(1280, 720);
  if (IsSkipped()) return;
  gc().setGameOver();
  run(2.0f);
  test_support::OffscreenShot p;
  take("game_over", p);
  // Counts over a grid of 30 by 200 samples instead of testing one point, since any single point
  // could fall between the heading's letters. Red must lead green by 0.3 and exceed 0.6, which
  // leaves out grey and dark red.
  int red = 0;
  for (int y = 470; y < 530; y += 2)
    for (int x = 440; x < 840; x += 2) {
      const test_support::Rgb c = p.at(x, y);
      if (c.r > c.g + 0.3f && c.r > 0.6f) ++red;
    }
  EXPECT_GT(red, 50) << "the red heading";
}

TEST_F(HudShots, WhiteoutAndHeadShotText) {
  open(1280, 720);
  if (IsSkipped()) return;
  gc().showFlashEffect();
  run(0.1f);
  test_support::OffscreenShot white;
  take("whiteout_0.1s", white);
  // Close to the maximum of 3, so at 0.1 s the white must be almost opaque.
  EXPECT_GT(white.at(640, 200).sum(), 2.9f);
  EXPECT_GT(white.at(100, 600).sum(), 2.9f) << "over the HUD too";
  run(1.2f);
  test_support::OffscreenShot clear;
  take("whiteout_1.3s", clear);
  EXPECT_LT(clear.at(640, 200).sum(), 2.5f);
  // The colour alone could pass with a faint overlay left; the flag shows that the effect object
  // was really switched off.
  EXPECT_FALSE(gc().falseEffectObj->activeSelf());

  // Scored only after the whiteout has ended, because that covers the HUD too and would wash out
  // the text's colour.
  gc().addHeadShot();
  run(0.1f);
  test_support::OffscreenShot head;
  take("head_shot", head);
  // Red and green must both lead blue, which separates gold from white, grey and plain red. The
  // grid holds 60 by 160 samples, of which the thin letters need to fill only 21.
  int gold = 0;
  for (int y = 400; y < 520; y += 2)
    for (int x = 480; x < 800; x += 2) {
      const test_support::Rgb c = head.at(x, y);
      if (c.r > 0.6f && c.r > c.b + 0.3f && c.g > c.b + 0.2f) ++gold;
    }
  EXPECT_GT(gold, 20) << "the gold head-shot text above the crosshair";
}

}  // namespace
}  // namespace kestrel
