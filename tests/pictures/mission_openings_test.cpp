// Each mission's opening as a player sees it: loaded as the level selection leaves it, START
// tapped on the briefing, and the view a second after the briefing closed. One window for
// all ten; each picture is kept in mission_pictures/opening_N.png.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "autoplay/autoplay_run.h"
#include "engine/input/input_state.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "hud/ui_controller.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "tests/pictures/mission_window.h"

namespace kestrel {
namespace {

// A thumb that taps START once it shows, and then rests.
class StartTapper final : public engine::InputSource {
 public:
  explicit StartTapper(engine::Runtime& runtime) : runtime_(runtime) {}

  void poll(const engine::InputClock&, engine::InputFrame& out) override {
    if (down_) {
      out.touches.push_back({1, engine::TouchReport::Kind::Up, at_});
      down_ = false;
      return;
    }
    engine::GameObject* start = runtime_.find("HUD/LevelStartPanel/StartButton");
    if (!start || !start->activeInHierarchy()) return;
    const auto* rect = start->getComponent<engine::RectTransform>();
    if (!rect || rect->screenRect().empty()) return;
    at_ = rect->screenRect().center();
    down_ = true;
    out.touches.push_back({1, engine::TouchReport::Kind::Down, at_});
  }

 private:
  engine::Runtime& runtime_;
  bool down_ = false;
  engine::Vector2 at_;
};

bool shownNow(const engine::Ref<engine::GameObject>& o) { return o && o->activeInHierarchy(); }

int numberIn(const engine::Ref<engine::Text>& text) {
  int n = -1;
  return text && std::sscanf(text->text.c_str(), "%d", &n) == 1 ? n : -1;
}

class MissionOpenings : public pictures::MissionWindow {};

TEST_F(MissionOpenings, EachOpensOnItsLevelUnderTheHudWithNoResultShown) {
  for (int mission = 1; mission <= kAutoplayMissions; ++mission) {
    SCOPED_TRACE("mission " + std::to_string(mission));
    // The play stops a second of game time after the briefing gave way to the HUD.
    double hudSince = -1;
    const AutoplayResult played =
        playMission(rt, mission, 30.0f, std::make_unique<StartTapper>(rt), [this, &hudSince] {
          const UIController* hud = UIController::current(rt);
          if (hudSince < 0 && hud && shownNow(hud->hudParent)) hudSince = rt.time().frameTime();
          return hudSince >= 0 && rt.time().frameTime() - hudSince >= 1.0;
        });
    ASSERT_EQ(played.error, "");
    ASSERT_TRUE(played.watchEnded) << "the briefing never gave way to the HUD";

    test_support::OffscreenShot shot;
    takePicture(shot, "opening_" + std::to_string(mission));
    if (HasFatalFailure()) return;

    GameController& gc = *GameController::current(rt);
    UIController& hud = *UIController::current(rt);
    LevelController* level = gc.level.get();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->gameObject().name().rfind("Level " + std::to_string(mission) + " ", 0), 0u)
        << level->gameObject().name();

    EXPECT_FALSE(shownNow(hud.levelStartParent)) << "the briefing still up";
    EXPECT_FALSE(gc.missionOver());
    for (const auto* result : {&hud.missionCompleteParent, &hud.gameOverParent,
                               &hud.hostageLevelCompleteParent, &hud.plantBombCompletedParent})
      EXPECT_FALSE(shownNow(*result)) << (*result)->name() << " is showing";

    // The read-outs, with what the mission starts on, drawn where they stand.
    ASSERT_TRUE(hud.HPText && hud.ammoText && hud.enemyCount);
    EXPECT_EQ(numberIn(hud.HPText), gc.playerHP);
    EXPECT_GT(gc.playerHP, 0);
    int loaded = -1, reserve = -1;
    EXPECT_EQ(std::sscanf(hud.ammoText->text.c_str(), "%d/%d", &loaded, &reserve), 2)
        << hud.ammoText->text;
    EXPECT_GT(loaded, 0) << "the gun starts loaded";
    EXPECT_GT(level->totalEnemiesCount, 0);
    EXPECT_EQ(numberIn(hud.enemyCount), level->totalEnemiesCount);
    for (const engine::Text* readOut :
         {hud.HPText.get(), hud.ammoText.get(), hud.enemyCount.get()}) {
      EXPECT_TRUE(readOut->gameObject().activeInHierarchy()) << readOut->gameObject().name();
      EXPECT_TRUE(pictures::drawnIn(shot, readOut->gameObject()))
          << readOut->gameObject().name() << " reads as one flat colour";
    }

    // The level itself, between the corners' controls: lit, and not one colour.
    const pictures::LightSpread world = pictures::lightOver(shot, {{320, 240}, {960, 600}});
    EXPECT_GT(world.deviation, 0.03f) << "the view is one flat colour";
    EXPECT_GT(world.mean, 0.06f) << "the view is too dark to make anything out";
  }
}

}  // namespace
}  // namespace kestrel
