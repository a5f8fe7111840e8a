// Getting around the menu scene: presses, the back history, the screen label,
// the popup and the prompts that open with the menu.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "menus/menu_fade.h"
#include "menus/ui_main.h"
#include "profile/game_configuration.h"
#include "tests/menus/menu_fixture.h"

namespace kestrel::test {
namespace {

using S = UIScreenType;
// Drives the menu by taps on button rects or by direct calls to the manager, then reads back the
// shown screen, the history, the label and the popup. Screen changes and popups take time, so a
// check is either made after a settling wait or placed a frame or two in to catch the change half
// done. In the scripted walk each row starts from the state the row before left, so rows can't be
// moved or dropped singly. The rating test restarts the runtime on a kept profile, because the
// first-run flag has to outlive the run.
const std::string kRoot = "MenuRoot/";

// One action and the whole state expected once it has settled. A row with an empty press must
// carry an act, since calling an empty std::function throws.
struct NavStep {
  std::string press;  // object path under the menu root, or "" for `act`
  std::function<void(UIManager&)> act;
  S shown;
  // Oldest first. Going forward appends the screen being left and going back removes the last
  // entry: Play then Next gives MainMenu, WeaponSelection, and one Back leaves MainMenu.
  std::vector<S> history;
  std::string label;
};

TEST_F(MenuFixture, NavigationFollowsPressesWithItsBackHistoryAndLabel) {
  boot();
  const std::vector<NavStep> script = {
      {"MainMenuScreen/Play", {}, S::WeaponSelection, {S::MainMenu}, "Weapon Selection"},
      {"WeaponSelectionScreen/Next",
       {},
       S::LevelSelection,
       {S::MainMenu, S::WeaponSelection},
       "Level Selection"},
      {"LevelSelectionScreen/Back", {}, S::WeaponSelection, {S::MainMenu}, "Weapon Selection"},
      {"WeaponSelectionScreen/Back", {}, S::MainMenu, {}, "Main Menu"},
      // A back with nothing behind it only clicks.
      {"", [](UIManager& m) { m.goBack(); }, S::MainMenu, {}, "Main Menu"},
      {"MainMenuScreen/Settings", {}, S::Settings, {S::MainMenu}, "Settings"},
      {"SettingsScreen/Done", {}, S::MainMenu, {}, "Main Menu"},
      {"MainMenuScreen/Store", {}, S::Store, {S::MainMenu}, "Store"},
      {"StoreScreen/Back", {}, S::MainMenu, {}, "Main Menu"},
      {"MainMenuScreen/MapSelect", {}, S::SelectMap, {S::MainMenu}, "Map Select"},
      {"SelectMapScreen/OwnMap",
       {},
       S::LevelSelection,
       {S::MainMenu, S::SelectMap},
       "Level Selection"},
      // Going to the screen already shown, with a history, records nothing.
      {"",
       [](UIManager& m) { m.goToScreen(S::LevelSelection); },
       S::LevelSelection,
       {S::MainMenu, S::SelectMap},
       "Level Selection"},
  };
  for (size_t i = 0; i < script.size(); ++i) {
    const NavStep& step = script[i];
    SCOPED_TRACE("step " + std::to_string(i) + " " + step.press);
    if (!step.press.empty())
      pressAndSettle(kRoot + step.press);
    else {
      step.act(manager());
      // The same wait as in pressAndSettle, so both kinds of row are judged after the fade.
      seconds(1.2f);
    }
    EXPECT_EQ(manager().getActiveScreen(), step.shown);
    EXPECT_EQ(manager().history(), step.history);
    EXPECT_EQ(manager().screenName->text, step.label);
    // Exactly one screen is shown and takes touches.
    for (int t = 0; t < kScreenTypeCount; ++t) {
      const UIScreen* s = manager().screen(static_cast<S>(t));
      // The loop runs over the enum's values, and a type with no screen registered in this scene
      // is passed over.
      if (!s) continue;
      // Compared exactly on purpose: a fade that stopped just short of 0 or 1 would leave a screen
      // faintly visible.
      EXPECT_EQ(s->alpha(), static_cast<S>(t) == step.shown ? 1.0f : 0.0f) << t;
    }
  }
}

// Free cash is paid by videos: a build without ads (KESTREL_ADS off) leaves its
// button off the main menu, after a trip to another screen too, and the column
// it stood in closes up with no hole. This checks whichever build it runs in.
TEST_F(MenuFixture, TheMainMenuOffersFreeCashOnlyInABuildWithAds) {
  boot();
  UIMain& menu = the<UIMain>();
  // Stops the test here, before the lines below go through the button.
  ASSERT_TRUE(menu.btnFreeCash);
  EXPECT_EQ(menu.btnFreeCash->gameObject().name(), "FreeCash");
  // The second pass checks the menu after it has been hidden and shown again, which could have
  // brought the button back.
  for (int trip = 0; trip < 2; ++trip) {
    SCOPED_TRACE(trip ? "back from the store" : "as the menu opens");
    EXPECT_EQ(menu.btnFreeCash->gameObject().activeInHierarchy(), AdsManager::builtIn());
    // The column from the top, evenly spaced and every button in it shown.
    std::vector<std::string> column = {"Store", "MapSelect", "DailyBonus", "Privacy", "RateUs"};
    // Two places in puts it between MapSelect and DailyBonus, making six buttons instead of five.
    if (AdsManager::builtIn()) column.insert(column.begin() + 2, "FreeCash");
    std::vector<float> centres;
    for (const std::string& name : column) {
      engine::GameObject* button = rt->find(kRoot + "MainMenuScreen/" + name);
      ASSERT_TRUE(button) << name << " shown";
      centres.push_back(button->getComponent<engine::RectTransform>()->screenRect().center().y);
    }
    // The gap between the first two buttons is the measure, so the comparison starts at the third.
    // Centres of 600, 540 and 480 give 60 both times; a hole left by a hidden button would make
    // one gap about twice as large.
    for (size_t i = 2; i < centres.size(); ++i)
      EXPECT_NEAR(centres[i - 1] - centres[i], centres[0] - centres[1], 0.5f)
          << "the gap above " << column[i];
    // Equal gaps alone would also pass for a column running upward or with all its buttons on one
    // spot; y grows upward, so a positive gap rules out both.
    EXPECT_GT(centres[0] - centres[1], 0.0f) << "stacked downward";
    pressAndSettle(kRoot + "MainMenuScreen/Store");
    pressAndSettle(kRoot + "StoreScreen/Back");
  }
}

TEST_F(MenuFixture, TheLabelShowsTheTargetWhileTheOldScreenFadesOut) {
  boot();
  manager().goToScreen(S::Settings);
  // One frame is enough for the label, which changes with the request, but not for the fade, after
  // which the active screen changes.
  frames(1);
  EXPECT_EQ(manager().screenName->text, "Settings");
  EXPECT_EQ(manager().getActiveScreen(), S::MainMenu) << "still fading out";
  // A second target before the fade-out ends wins; the old screen is recorded twice.
  manager().goToScreen(S::LevelSelection);
  seconds(1.2f);
  EXPECT_EQ(manager().getActiveScreen(), S::LevelSelection);
  // MainMenu was still the active screen at both requests, so each recorded it. Settings never
  // became active and so leaves no entry.
  EXPECT_EQ(manager().history(), (std::vector<S>{S::MainMenu, S::MainMenu}));
}

TEST_F(MenuFixture, BackWithNoActiveScreenShowsThePreviousOneAtOnce) {
  boot();
  manager().goToScreen(S::Settings);
  seconds(1.2f);
  // Nothing is active now, but the history still holds MainMenu, so going back has a target and no
  // old screen to fade out first.
  manager().hideScreen(S::Settings);
  EXPECT_FALSE(manager().hasActiveScreen());
  manager().goBack();
  seconds(1.2f);
  ASSERT_TRUE(manager().hasActiveScreen());
  EXPECT_EQ(manager().getActiveScreen(), S::MainMenu);
  EXPECT_TRUE(manager().history().empty());
}

TEST_F(MenuFixture, AManagerWithoutPopupOrOverlayStillNavigates) {
  boot();
  // Take the popup and the dimming away, as a scene without them would be.
  engine::destroy(rt->find("MenuRoot/Popup"));
  engine::destroy(rt->find("MenuRoot/Dim"));
  // A frame passes so that the calls below meet a scene that has run on without the two objects.
  frames(1);
  // These three calls pass by returning without a crash. The fixture's popup() can't be used from
  // here on, because it dereferences the manager's popup pointer.
  manager().showPopup(UIPopupType::OneButtonPopup, "t", "d", {{"OK", [] {}}});
  manager().showPopup(PopupInEffects::Left, UIPopupType::TwoButtonPopup, "t", "d", {});
  manager().dismissPopup();
  manager().goToScreen(S::Settings);
  seconds(1.2f);
  EXPECT_EQ(manager().getActiveScreen(), S::Settings);
}

TEST_F(MenuFixture, ASingletonAskedForDuringQuitIsEmptyAndNotMadeAgain) {
  boot();
  ASSERT_NE(UIManager::instance(*rt), nullptr);
  engine::LogCapture log;
  rt->quit();
  EXPECT_EQ(UIManager::instance(*rt), nullptr);
  // The manager from before the quit still exists, so a count of two would mean that asking for
  // the instance had created another.
  EXPECT_EQ(rt->findObjectsOfType<UIManager>(true).size(), 1u) << "none was made during quit";
}

TEST_F(MenuFixture, PopupShowsItsButtonsByTypeAndGrowsBackFromNothing) {
  boot();
  int yes = 0;
  manager().showPopup(UIPopupType::LoadingPopup, "Wait", "Loading", {});
  seconds(0.5f);
  // A loading popup is given no actions, so both button labels must read empty.
  EXPECT_EQ(popup().buttonLabel(0), "");
  EXPECT_EQ(popup().buttonLabel(1), "");
  manager().dismissPopup();
  seconds(1);
  // The shrink has to end at exactly 0, as the next popup starts growing from there.
  EXPECT_EQ(popup().transform().localScale().x, 0.0f);
  manager().showPopup(UIPopupType::OneButtonPopup, "Hello", "One", {{"OK", [&] { ++yes; }}});
  // Two frames in, the growth has begun but is far from done; a longer wait would miss the values
  // between 0 and 1.
  frames(2);
  const float s = popup().transform().localScale().x;
  EXPECT_GT(s, 0.0f);
  EXPECT_LT(s, 1.0f) << "it grows from 0";
  // Opacity runs with the scale, so one number describes both.
  EXPECT_FLOAT_EQ(rt->find("MenuRoot/Popup")->getComponent<engine::CanvasGroup>()->alpha, s);
  seconds(1);
  EXPECT_EQ(popup().buttonLabel(0), "OK");
  EXPECT_EQ(popup().buttonLabel(1), "") << "a one-button popup hides the second";
  press("MenuRoot/Popup/Buttons/Button1");
  EXPECT_EQ(yes, 1);
  EXPECT_TRUE(popup().isVisible()) << "a popup button only runs its action";
  // The popup is still open, so the dimming behind it must still be asked for.
  EXPECT_EQ(rt->findObjectOfType<MenuFade>()->target(), 1.0f);
}

TEST_F(MenuFixture, RatingPromptOpensOnTheSecondStartOnly) {
  boot();
  seconds(1.5f);
  EXPECT_FALSE(popup().isVisible()) << "no prompt on the very first run";
  EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("isPlayedOnce"), 1);

  // The new runtime keeps the profile, so isPlayedOnce from the first start makes this one the
  // second.
  restart();
  boot();
  // About 0.55 s have passed since the scene loaded, short of the one-second delay; the next wait
  // takes it to about 1.55 s.
  seconds(0.5f);
  EXPECT_FALSE(popup().isVisible()) << "1 s after the menu opens";
  seconds(1);
  ASSERT_TRUE(popup().isVisible());
  EXPECT_EQ(popup().titleText(), "Rate Us");
  EXPECT_EQ(popup().descriptionText(), "Please take a moment to rate Kestrel game?");
  // Popup buttons don't close the popup by themselves, so the closing checked below comes from
  // this prompt's own action.
  pressAndSettle("MenuRoot/Popup/Buttons/Button1");
  EXPECT_EQ(services().os().openedUrls(),
            std::vector<std::string>{"market://details?id=example.kestrel.shooter"});
  EXPECT_FALSE(popup().isVisible());

  // Rated: no prompt on later starts.
  GameConfiguration::setIntegerGameKeyValue("isRated", 1);
  // With isRated stored, a third start must stay quiet although isPlayedOnce is set.
  restart();
  boot();
  seconds(1.5f);
  EXPECT_FALSE(popup().isVisible());
}

TEST_F(MenuFixture, TwoPromptsInOneMenuCountTheFirstRunOnce) {
  boot();
  // A second main menu controller in the same scene, as a scene could carry.
  rt->find("MenuRoot/MainMenuScreen")->addComponent<UIMain>();
  // Long enough to pass the one-second delay, so a prompt from either controller would be open by
  // now. If the second took the flag just stored for an earlier run, this first run would ask for
  // a rating.
  seconds(1.5f);
  EXPECT_FALSE(popup().isVisible()) << "the second prompt must not read the flag the first set";
  EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("isPlayedOnce"), 1);
}

TEST_F(MenuFixture, ExitAsksOnlyOnTheMainMenuAndQuitsWithTheProfileKept) {
  boot();
  GameConfiguration::setIntegerGameKeyValue("Dollars", 4321);
  manager().goToScreen(S::Settings);
  seconds(1.2f);
  // Called directly, because the Exit button belongs to the main menu and can't be tapped from
  // Settings.
  the<UIMain>().onExit();
  seconds(0.5f);
  EXPECT_FALSE(popup().isVisible()) << "the exit prompt never opens over another screen";
  manager().goBack();
  seconds(1.2f);
  pressAndSettle("MenuRoot/MainMenuScreen/Exit");
  ASSERT_TRUE(popup().isVisible());
  EXPECT_EQ(popup().descriptionText(), "Do you want to exit from game?");
  pressAndSettle("MenuRoot/Popup/Buttons/Button2");
  EXPECT_FALSE(popup().isVisible()) << "No closes";
  EXPECT_FALSE(rt->quitRequested());
  // Asks a second time, which also shows that answering No leaves the prompt able to open again.
  pressAndSettle("MenuRoot/MainMenuScreen/Exit");
  press("MenuRoot/Popup/Buttons/Button1");
  EXPECT_TRUE(rt->quitRequested());
  EXPECT_TRUE(services().os().quitRequested());
  // Until here the quit was only requested. Carrying it out must not lose the cash stored earlier.
  rt->quit();
  EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("Dollars"), 4321);
}

}  // namespace
}  // namespace kestrel::test
