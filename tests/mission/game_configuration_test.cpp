#include "profile/game_configuration.h"

#include <gtest/gtest.h>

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
  void create() { rt.activeScene().createObject("config").addComponent<GameConfiguration>(); }
};

TEST_F(GameConfigurationTest, FirstLaunchStoresTheDefaultsOnce) {
  create();
  const std::pair<const char*, int> expected[] = {{"default", 1},       {"Dollars", 1800},
                                                  {"gold", 10},         {"selectedWeapon", 1},
                                                  {"SelectedLevel", 0}, {"TotalLevelClear", 1},
                                                  {"playerXP", 5},      {"playerLevel", 1},
                                                  {"sound", 0},         {"music", 0}};
  for (auto [key, value] : expected) EXPECT_EQ(GC::GetIntegerGameKeyValue(key), value) << key;
  EXPECT_EQ(GC::GetStringGameKeyValue("playerName"), "Your Name");
  GC::SetIntegerGameKeyValue("Dollars", 50);
  create();
  EXPECT_EQ(GC::GetIntegerGameKeyValue("Dollars"), 50) << "a second creation changes nothing";
}

TEST_F(GameConfigurationTest, DefaultsNeverOverwriteAProfileThatLostItsMarker) {
  GC::SetIntegerGameKeyValue("Dollars", 99999);
  GC::SetIntegerGameKeyValue("SelectedLevel", 6);
  create();
  EXPECT_EQ(GC::GetIntegerGameKeyValue("Dollars"), 99999);
  EXPECT_EQ(GC::GetIntegerGameKeyValue("SelectedLevel"), 6);
  EXPECT_EQ(GC::GetIntegerGameKeyValue("gold"), 10) << "missing keys are still filled";
  EXPECT_EQ(GC::GetIntegerGameKeyValue("default"), 1);
}

TEST_F(GameConfigurationTest, AddingKeepsTheBalanceWithinZeroAndIntMax) {
  struct Case {
    int32_t stored, add, expected;
  };
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {300, -500, 0},
      {800, -500, 300},
      {0, 250, 250},
      {kMax - 10, 1000, kMax},  // would wrap to a negative and be wiped to 0
      {5, std::numeric_limits<int32_t>::min(), 0},
  };
  for (const Case& c : cases) {
    GC::SetIntegerGameKeyValue("Dollars", c.stored);
    GC::SetVariableIntegerGameKeyValue("Dollars", c.add);
    EXPECT_EQ(GC::GetIntegerGameKeyValue("Dollars"), c.expected) << c.stored << " + " << c.add;
  }
  GC::SetVariableIntegerGameKeyValue("neverStored", -5);
  EXPECT_EQ(GC::GetIntegerGameKeyValue("neverStored"), 0);
}

TEST_F(GameConfigurationTest, TrySpendTakesMoneyOnlyWhenItIsAllThere) {
  GC::SetIntegerGameKeyValue("Dollars", 1000);
  EXPECT_TRUE(GC::TrySpend("Dollars", 600));
  EXPECT_EQ(GC::GetIntegerGameKeyValue("Dollars"), 400);
  EXPECT_FALSE(GC::TrySpend("Dollars", 401));
  EXPECT_EQ(GC::GetIntegerGameKeyValue("Dollars"), 400);
  EXPECT_FALSE(GC::TrySpend("Dollars", -100)) << "a negative price is no gift";
  EXPECT_FALSE(GC::TrySpend("Dollars", 0));
  EXPECT_EQ(GC::GetIntegerGameKeyValue("Dollars"), 400);
}

TEST_F(GameConfigurationTest, AbsentValuesAndSeparateSoundKeys) {
  EXPECT_EQ(GC::GetStringGameKeyValue("isSavedGame"), "null");
  EXPECT_EQ(GC::GetFloatGameKeyValue("Sensitivity"), 0.0f);
  EXPECT_FALSE(GC::HasKey("Sound"));
  create();
  GC::SetIntegerGameKeyValue("sound", 1);  // menu sound off
  EXPECT_FALSE(GC::HasKey("Sound")) << "the gameplay key is another key";
  EXPECT_EQ(Profile::store().getInt("Sound", 1), 1);
}

}  // namespace
}  // namespace kestrel
