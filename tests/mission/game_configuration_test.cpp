/*
 * Checks the stored settings and balances: the defaults of a first launch, additions, spending,
 * absent keys and the menu's click sound. The static getters and setters work on the profile
 * without a component, while adding a GameConfiguration component fills in the defaults. So a test
 * that needs defaults calls create(), and one that needs a bare or damaged profile writes its keys
 * first or leaves create() out. The profile outlives any one Runtime, which is why it is reset
 * before each test.
 */
#include "profile/game_configuration.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"

#include <limits>

#include "engine/core/runtime.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

using GC = GameConfiguration;

class GameConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override { Profile::reset(); }
  engine::Runtime rt;
  // Can be called again within a test to stand for a later launch on the same profile. No frame
  // has to be stepped before the defaults are there.
  void create() { rt.activeScene().createObject("config").addComponent<GameConfiguration>(); }
};

TEST_F(GameConfigurationTest, FirstLaunchStoresTheDefaultsOnce) {
  create();
  // Key names are case sensitive: "sound" here is the menu's key and "Sound" another one.
  // "default" is the marker that the defaults were stored.
  const std::pair<const char*, int> expected[] = {{"default", 1},       {"Dollars", 1800},
                                                  {"gold", 10},         {"selectedWeapon", 1},
                                                  {"SelectedLevel", 0}, {"TotalLevelClear", 1},
                                                  {"playerXP", 5},      {"playerLevel", 1},
                                                  {"sound", 0},         {"music", 0}};
  for (auto [key, value] : expected) EXPECT_EQ(GC::getIntegerGameKeyValue(key), value) << key;
  EXPECT_EQ(GC::getStringGameKeyValue("playerName"), "Your Name");
  GC::setIntegerGameKeyValue("Dollars", 50);
  create();
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 50) << "a second creation changes nothing";
}

TEST_F(GameConfigurationTest, DefaultsNeverOverwriteAProfileThatLostItsMarker) {
  // Written without the "default" marker, so the profile looks like a first launch although it
  // holds progress.
  GC::setIntegerGameKeyValue("Dollars", 99999);
  GC::setIntegerGameKeyValue("SelectedLevel", 6);
  create();
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 99999);
  EXPECT_EQ(GC::getIntegerGameKeyValue("SelectedLevel"), 6);
  EXPECT_EQ(GC::getIntegerGameKeyValue("gold"), 10) << "missing keys are still filled";
  EXPECT_EQ(GC::getIntegerGameKeyValue("default"), 1);
}

TEST_F(GameConfigurationTest, AddingKeepsTheBalanceWithinZeroAndIntMax) {
  struct Case {
    int32_t stored, add, expected;
  };
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // A sum below zero becomes 0 (300 - 500), and one above the top stays at the top. The last row
  // adds the most negative int, whose size has no positive int counterpart.
  const Case cases[] = {
      {300, -500, 0},
      {800, -500, 300},
      {0, 250, 250},
      {kMax - 10, 1000, kMax},  // would wrap to a negative and be wiped to 0
      {5, std::numeric_limits<int32_t>::min(), 0},
  };
  for (const Case& c : cases) {
    GC::setIntegerGameKeyValue("Dollars", c.stored);
    GC::setVariableIntegerGameKeyValue("Dollars", c.add);
    EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), c.expected) << c.stored << " + " << c.add;
  }
  // An absent key counts as 0, so -5 is held at 0 as well.
  GC::setVariableIntegerGameKeyValue("neverStored", -5);
  EXPECT_EQ(GC::getIntegerGameKeyValue("neverStored"), 0);
}

TEST_F(GameConfigurationTest, TrySpendTakesMoneyOnlyWhenItIsAllThere) {
  GC::setIntegerGameKeyValue("Dollars", 1000);
  EXPECT_TRUE(GC::trySpend("Dollars", 600));
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 400);
  // One more than the balance of 400: refused whole, with no part payment taken.
  EXPECT_FALSE(GC::trySpend("Dollars", 401));
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 400);
  EXPECT_FALSE(GC::trySpend("Dollars", -100)) << "a negative price is no gift";
  EXPECT_FALSE(GC::trySpend("Dollars", 0));
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 400);
}

TEST_F(GameConfigurationTest, AbsentValuesAndSeparateSoundKeys) {
  // An absent string reads as the word "null", not as an empty string, so callers must compare
  // with that.
  EXPECT_EQ(GC::getStringGameKeyValue("isSavedGame"), "null");
  EXPECT_EQ(GC::getFloatGameKeyValue("Sensitivity"), 0.0f);
  EXPECT_FALSE(GC::hasKey("Sound"));
  create();
  GC::setIntegerGameKeyValue("sound", 1);  // menu sound off
  EXPECT_FALSE(GC::hasKey("Sound")) << "the gameplay key is another key";
  // The fallback 1 comes back because the key is absent; a stored 0 would have come back as 0.
  EXPECT_EQ(Profile::store().getInt("Sound", 1), 1);
}

TEST_F(GameConfigurationTest, TheMenuClickSoundsUnlessTheMenuSoundIsOff) {
  for (int soundOff : {0, 1}) {
    SCOPED_TRACE(soundOff);
    Profile::reset();
    engine::Runtime menu;
    engine::GameObject& button = menu.activeScene().createObject("PlayButton");
    auto& source = button.addComponent<engine::AudioSource>();
    source.clip = menu.system<engine::AudioSystem>().clip("pain_1");
    auto& config = menu.activeScene().createObject("config").addComponent<GameConfiguration>();
    // Set after the component exists, so the click has to go by the current value, where 1 means
    // off.
    GC::setIntegerGameKeyValue("sound", soundOff);
    config.playButtonSound();
    // No frame is stepped in between: the sound starts within the call.
    EXPECT_EQ(source.isPlaying(), soundOff == 0);
  }
}

}  // namespace
}  // namespace kestrel
