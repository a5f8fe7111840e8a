// Settings chosen in the menu reach the mission; values the player never
// chose stay unset; money and web pages behave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "menus/ui_loading.h"
#include "menus/ui_main.h"
#include "menus/ui_setting.h"
#include "mission/mobile_input_controller.h"
#include "player/body/smooth_mouse_look.h"
#include "profile/game_configuration.h"
#include "tests/menus/menu_fixture.h"

namespace kestrel::test {
namespace {

using GC = GameConfiguration;

// Changes settings, cash and links through the menu and checks the effect in the profile, on the
// screen and, in one test, in the mission scene loaded afterwards. Sound is held under two keys
// with opposite meanings, "sound" where 1 is off and "Sound" where 0 is off, and a toggle must
// keep them in step. Tests that need stored values or other build settings put them in place
// before boot(), since the menu reads them as it starts.
TEST_F(MenuFixture, SettingsShowTheGameplayDefaultAndStoreOnlyWhatThePlayerChose) {
  boot();
  pressAndSettle("MenuRoot/MainMenuScreen/Settings");
  ASSERT_EQ(manager().getActiveScreen(), UIScreenType::Settings);
  UISetting& settings = the<UISetting>();
  EXPECT_FLOAT_EQ(settings.sliderSensitivity->value(), 0.5f);
  EXPECT_FALSE(GC::hasKey("Sensitivity")) << "showing the slider stores nothing";
  // The second argument is the fallback for a missing key, so the mission's default and the
  // slider's position agree without anything being stored.
  EXPECT_FLOAT_EQ(Profile::store().getFloat("Sensitivity", 0.5f), 0.5f);
}

TEST_F(MenuFixture, SoundAndSensitivityChosenInTheMenuAreTheMissionsOwn) {
  boot();
  pressAndSettle("MenuRoot/MainMenuScreen/Settings");
  UISetting& settings = the<UISetting>();
  // A tap four fifths of the way along the slider.
  const engine::Rect r =
      settings.sliderSensitivity->getComponent<engine::RectTransform>()->screenRect();
  // With a rect from x 400 and a width of 300 the tap lands at x 640, which the slider should turn
  // into 0.8.
  play("frame 0 touch 1 tap " + std::to_string(r.min.x + 0.8f * r.width()) + " " +
       std::to_string(r.center().y));
  frames(3);
  EXPECT_NEAR(GC::getFloatGameKeyValue("Sensitivity"), 0.8f, 0.01f);

  pressAndSettle("MenuRoot/SettingsScreen/Sound");
  EXPECT_EQ(GC::getIntegerGameKeyValue("sound"), 1) << "the menu's key: 1 is off";
  EXPECT_EQ(Profile::store().getInt("Sound", 1), 0) << "the mission's key: 0 is off";
  EXPECT_EQ(settings.btnSound->getComponent<engine::Image>()->sprite, settings.sprOff);
  EXPECT_TRUE(rt->findWithTag("MainCamera")->getComponent<engine::AudioSource>()->mute);
  pressAndSettle("MenuRoot/SettingsScreen/Done");
  EXPECT_EQ(manager().getActiveScreen(), UIScreenType::MainMenu);

  the<UILoading>().loadScene();
  // The scene change may take a few frames, so up to five are allowed and the loop ends as soon as
  // the mission is active.
  for (int i = 0; i < 5 && rt->activeScene().name() != "Gameplay"; ++i) frames(1);
  ASSERT_EQ(rt->activeScene().name(), "Gameplay");
  // Gives the mission's components a few frames to take over the stored settings before they are
  // read.
  frames(3);
  EXPECT_EQ(rt->system<engine::AudioSystem>().globalVolume(), 0.0f);
  EXPECT_NEAR(the<MobileInputController>().sensitivity, 0.8f, 0.01f);
  // The mouse look scales the stored value: 0.8 * 2.5 + 0.5 = 2.5. The slider's error of up to
  // 0.01 grows to 0.025 on the way, hence the wider tolerance.
  EXPECT_NEAR(the<SmoothMouseLook>().sensitivity, 0.8f * 2.5f + 0.5f, 0.03f);
}

TEST_F(MenuFixture, SoundBackOnStoresBothKeysOnAndUnmutes) {
  // Both keys are set to off before the menu starts, so the single toggle below has to turn the
  // sound on.
  GC::setIntegerGameKeyValue("sound", 1);
  Profile::store().setInt("Sound", 0);
  boot();
  the<UISetting>().onSoundToggle();
  EXPECT_EQ(GC::getIntegerGameKeyValue("sound"), 0);
  EXPECT_EQ(Profile::store().getInt("Sound", 1), 1);
  EXPECT_FALSE(rt->findWithTag("MainCamera")->getComponent<engine::AudioSource>()->mute);
}

TEST_F(MenuFixture, FirstRunCashNeverOverwritesCashAlreadyThere) {
  struct Case {
    bool stored;
    int cash, expected;
  };
  // The third case matters most: a stored 0 stays 0, so the first-run gift depends on whether the
  // key exists and not on its value.
  for (const Case& c : {Case{false, 0, 1800}, Case{true, 5000, 5000}, Case{true, 0, 0}}) {
    SCOPED_TRACE(c.cash);
    Profile::reset();
    if (c.stored) GC::setIntegerGameKeyValue("Dollars", c.cash);
    // The cash is stored before the new start, because the gift is decided while the menu starts.
    restart();
    boot();
    EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), c.expected);
    EXPECT_EQ(GC::getIntegerGameKeyValue("firsttime"), 1);
    EXPECT_EQ(manager().txtCashValue->text, std::to_string(c.expected));
  }
}

TEST_F(MenuFixture, DeveloperCashKeyWorksOnlyInDebugBuilds) {
  boot();
  // Read after boot(), which has already handed out the first-run cash.
  const int before = GC::getIntegerGameKeyValue("Dollars");
  play("frame 0 key tap C");
  frames(3);
#ifdef NDEBUG
  // NDEBUG must be set alike for this test and for the menu code, or the wrong branch is checked.
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), before);
#else
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), before + UIManager::kDeveloperCash);
  EXPECT_EQ(manager().txtCashValue->text, std::to_string(before + UIManager::kDeveloperCash));
#endif
}

TEST_F(MenuFixture, PagesOpenOnlyThroughTheAllowList) {
  boot();
  UIMain& menu = the<UIMain>();
  // The tap aims at the button's rect as it is at that moment, so the popup first gets a second to
  // reach full size.
  auto answerYes = [&] {
    seconds(1);
    press("MenuRoot/Popup/Buttons/Button1");
    seconds(1);
  };
  menu.onPrivacyPolicy();
  answerYes();
  menu.linkMoreGames = "https://elsewhere.example/x";
  menu.onMoreGame();
  answerYes();
  manager().moreGamesGame(2);
  answerYes();
  // Three prompts were answered Yes but two pages are listed, in the order they were asked for.
  EXPECT_EQ(services().os().openedUrls(),
            (std::vector<std::string>{"https://kestrel.example/privacy",
                                      "market://details?id=example.kestrel.harrow"}))
      << "a host off the allow-list is refused";
  EXPECT_EQ(popup().titleText(), "Great!!");
  EXPECT_EQ(popup().descriptionText(),
            "Would you like to download 'Harrow Raid' from our playstore?");
  EXPECT_TRUE(popup().isVisible()) << "Yes leaves the download prompt open";
  EXPECT_EQ(rt->findObjectOfType<MenuFade>()->target(), 0.0f) << "never dimmed";
}

TEST_F(MenuFixture, TheStorePageIsBuiltFromThePackageIdentifier) {
  engine::BuildSettings settings = services().os().buildSettings();
  settings.packageIdentifier = "example.other_game";
  settings.promotedGames.clear();
  // Replaced before boot(), so the menu starts with the other identifier and the empty list.
  services().use(settings, engine::PageOpening::Record);
  boot();
  the<UIMain>().onRateUs();
  seconds(1);
  press("MenuRoot/Popup/Buttons/Button1");
  // An empty list of promoted games: a choice of one does nothing.
  seconds(1);
  manager().moreGamesGame(1);
  // Waits as long as a popup needs to open, so its absence means that none was asked for.
  seconds(1);
  EXPECT_FALSE(popup().isVisible());
  EXPECT_EQ(services().os().openedUrls(),
            std::vector<std::string>{"market://details?id=example.other_game"});
}

}  // namespace
}  // namespace kestrel::test
