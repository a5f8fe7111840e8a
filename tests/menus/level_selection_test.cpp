// From the level selection to a running mission: locks, the stored choice,
// the loading screen's wait, text and 0.9 hold, and loads that fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "menus/level_btn_controller.h"
#include "menus/loading_ad.h"
#include "menus/scene_loading.h"
#include "menus/ui_level_selection.h"
#include "menus/ui_loading.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "profile/game_configuration.h"
#include "profile/globals.h"
#include "tests/menus/menu_fixture.h"

namespace kestrel::test {
namespace {

using GC = GameConfiguration;

// Reads the loading screen's text as the menu scene goes, in the frame the new
// scene replaces it.
class LoadingTextProbe : public engine::System {
 public:
  using engine::System::System;
  // Copies the string instead of keeping the Text, which goes with its scene. A scene without a
  // UILoading leaves lastText as it was.
  void sceneUnloading(engine::Scene&) override {
    if (auto* loading = runtime().findObjectOfType<UILoading>(true))
      lastText = loading->txtPercentage->text;
  }
  std::string lastText;
};

TEST_F(MenuFixture, LevelSelectionShowsTheStoredUnlocksAndAChoiceThatExists) {
  struct Case {
    // The first two are the stored values, the last two what the menu must make of them. unlocked
    // is a count and chosen an index from 0, so with 4 unlocked the open indices are 0 to 3 and a
    // stored 7 comes back to 3.
    int totalLevelClear, selectedLevel;
    int unlocked, chosen;
  };
  const std::vector<Case> cases = {
      {1, 0, 1, 0},     // a new profile
      {4, 2, 4, 2},     // the stored choice among the unlocked
      {4, 7, 4, 3},     // a locked choice comes back to the last unlocked
      {11, 10, 10, 9},  // after the tenth win: all ten open, the last one chosen
      {3, -5, 3, 0},    // a damaged profile
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.totalLevelClear) + "/" + std::to_string(c.selectedLevel));
    // Every case starts from an empty profile, and its values are stored before boot() so that the
    // new menu finds them.
    Profile::reset();
    GC::setIntegerGameKeyValue("TotalLevelClear", c.totalLevelClear);
    GC::setIntegerGameKeyValue("SelectedLevel", c.selectedLevel);
    restart();
    boot();
    UILevelSelection& levels = the<UILevelSelection>();
    int open = 0;
    for (int i = 0; i < 10; ++i) {
      const LevelItem& item = levels.levels[static_cast<size_t>(i)];
      open += item.levelGameObject->getComponent<engine::Button>()->interactable ? 1 : 0;
      EXPECT_EQ(item.levelSelectedGlow->activeSelf(), i == c.chosen) << i;
    }
    EXPECT_EQ(open, c.unlocked);
    // The corrected choice is written back as well as shown: a stored -5 reads 0 afterwards.
    EXPECT_EQ(GC::getIntegerGameKeyValue("SelectedLevel"), c.chosen);
    EXPECT_TRUE(levels.btnNext->interactable);
  }
}

TEST_F(MenuFixture, ChoosingAMissionStoresItForTheGameplayScene) {
  GC::setIntegerGameKeyValue("TotalLevelClear", 4);
  boot();
  manager().goToScreen(UIScreenType::LevelSelection);
  seconds(1.2f);
  pressAndSettle("MenuRoot/LevelSelectionScreen/Level 3");
  // The stored choice counts from 0 and currentLevelNumber from 1, so Level 3 gives 2 and 3.
  EXPECT_EQ(GC::getIntegerGameKeyValue("SelectedLevel"), 2);
  EXPECT_EQ(Globals::currentLevelNumber, 3);
  pressAndSettle("MenuRoot/LevelSelectionScreen/Level 6");
  EXPECT_EQ(GC::getIntegerGameKeyValue("SelectedLevel"), 2) << "a locked mission takes no press";
}

TEST_F(MenuFixture, LoadingWaitsTwoSecondsHoldsAtNinetyAndStartsTheChosenMission) {
  GC::setIntegerGameKeyValue("TotalLevelClear", 3);
  GC::setIntegerGameKeyValue("SelectedLevel", 2);
  boot();
  manager().goToScreen(UIScreenType::LevelSelection);
  seconds(1.2f);
  pressAndSettle("MenuRoot/LevelSelectionScreen/Next");
  EXPECT_EQ(manager().getActiveScreen(), UIScreenType::Loading);
  // The first request adds the probe to the runtime, which has to happen before the menu scene
  // unloads. The later request gets the same one with its text.
  rt->system<LoadingTextProbe>();
  // Belongs to the menu scene, so it may be read only while that scene is active.
  engine::Text* percentage = the<UILoading>().txtPercentage.get();
  EXPECT_EQ(percentage->text, "0 %");
  EXPECT_FALSE(the<UILoading>().isLoading()) << "the load waits 2 s";
  std::vector<std::string> shown;
  // The cap of 180 frames ends the loop if the load never comes through; the scene check after it
  // then fails.
  for (int i = 0; i < 180 && rt->activeScene().name() == "MainMenu"; ++i) {
    frames(1);
    // The frame just run may have replaced the scene and taken percentage with it, so the name is
    // checked again before the text is read. Only changes are kept, so a single "0 %" means the
    // text stood still in every frame seen here.
    if (rt->activeScene().name() == "MainMenu" &&
        (shown.empty() || shown.back() != percentage->text))
      shown.push_back(percentage->text);
  }
  EXPECT_EQ(shown, std::vector<std::string>{"0 %"}) << "until the load is built";
  ASSERT_EQ(rt->activeScene().name(), "Gameplay");
  // The loop can't see this text: it is set in the same frame that replaces the scene, where only
  // the probe reads it.
  EXPECT_EQ(rt->system<LoadingTextProbe>().lastText, "90 %") << "held at 0.9, then let through";
  frames(3);
  GameController* gc = GameController::current(*rt);
  ASSERT_TRUE(gc && gc->level);
  // Stored choice 2 is the third mission.
  EXPECT_EQ(&gc->level->gameObject(), gc->levels[2].get());
}

TEST_F(MenuFixture, AnUnknownSceneFailsCleanlyAndTheMenuStaysUsable) {
  boot();
  the<UILoading>().sceneName = "NoSuchScene";
  manager().goToScreen(UIScreenType::LevelSelection);
  seconds(1.2f);
  engine::LogCapture log;
  pressAndSettle("MenuRoot/LevelSelectionScreen/Next");
  // Longer than the 2 s wait before a load, so the failure has happened by the time the checks
  // run.
  seconds(3);
  EXPECT_TRUE(log.contains("NoSuchScene"));
  EXPECT_EQ(rt->activeScene().name(), "MainMenu");
  EXPECT_EQ(manager().getActiveScreen(), UIScreenType::LevelSelection) << "back where it was";
  pressAndSettle("MenuRoot/LevelSelectionScreen/Back");
  EXPECT_EQ(manager().getActiveScreen(), UIScreenType::MainMenu);
}

TEST_F(MenuFixture, TheLoadingOverlayLoadsByTheBuildListAndRemovesItselfOnFailure) {
  boot();
  auto overlay = [&](const char* name) -> LoadingAd& {
    return rt->activeScene().createObject(name).addComponent<LoadingAd>();
  };
  engine::LogCapture log;
  LoadingAd& badIndex = overlay("Bad index");
  badIndex.loadSceneAt(99);
  LoadingAd& badName = overlay("Bad name");
  badName.loadScene("NoSuchScene");
  // Both overlays remove themselves in these frames, so badIndex and badName must not be used
  // afterwards; the checks look them up by name.
  frames(2);
  EXPECT_EQ(rt->find("Bad index"), nullptr);
  EXPECT_EQ(rt->find("Bad name"), nullptr);
  EXPECT_TRUE(log.contains("build index 99"));

  LoadingAd& byIndex = overlay("By index");
  const int gameplay = rt->system<engine::SceneManager>().indexOf("GamePlay");
  byIndex.loadSceneAt(gameplay);
  EXPECT_TRUE(byIndex.showAds()) << "the gameplay scene, found in the build list";
  // Ends after ten frames at most, so a load that is never let through fails the check below
  // instead of hanging.
  for (int i = 0; i < 10 && rt->activeScene().name() != "Gameplay"; ++i) frames(1);
  EXPECT_EQ(rt->activeScene().name(), "Gameplay") << "let through at 0.9";
}

TEST(LoadPercentage, ShortestTextOfTheRoundedPercentage) {
  // At most two decimals, with trailing zeros dropped: 0.12345 is 12.345 percent and shows as
  // 12.35, while 0.9 shows as 90.
  const std::vector<std::pair<float, std::string>> cases = {
      {0, "0 %"}, {0.455f, "45.5 %"}, {0.9f, "90 %"}, {0.12345f, "12.35 %"}, {1, "100 %"}};
  for (const auto& [p, text] : cases) EXPECT_EQ(formatLoadPercentage(p), text) << p;
}

}  // namespace
}  // namespace kestrel::test

namespace kestrel::test {
namespace {

TEST_F(MenuFixture, LevelMapShowsUpToTheNextUnclearedMissionAndMarksIt) {
  GameConfiguration::setIntegerGameKeyValue("LevelsCleared", 2);
  boot();
  std::vector<engine::GameObject*> buttons, circles;
  engine::GameObject& map = rt->activeScene().createObject("Map");
  // Built inactive so that no controller starts before its levelNumber and selectedCircle are set;
  // activating the map below starts them all together.
  map.setActive(false);
  for (int n = 1; n <= 5; ++n) {
    engine::GameObject& b =
        rt->activeScene().createObject("Level " + std::to_string(n), &map.transform());
    engine::GameObject& circle = rt->activeScene().createObject("Circle", &b.transform());
    circle.setActive(false);
    auto& controller = b.addComponent<LevelBtnController>();
    controller.levelNumber = n;
    controller.selectedCircle = &circle;
    buttons.push_back(&b);
    circles.push_back(&circle);
  }
  // Starts away from the expected 3, so the last check proves that the map moved it.
  Globals::currentLevelNumber = 1;
  map.setActive(true);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i + 1);
    // With 2 missions cleared, indices 0 to 2 show, which are missions 1 to 3, and only mission 3
    // has its circle. No frame is run in between: activating the map is enough.
    EXPECT_EQ(buttons[static_cast<size_t>(i)]->activeSelf(), i < 3);
    EXPECT_EQ(circles[static_cast<size_t>(i)]->activeSelf(), i == 2);
  }
  EXPECT_EQ(Globals::currentLevelNumber, 3);
}

}  // namespace
}  // namespace kestrel::test
