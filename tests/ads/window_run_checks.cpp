// The profile the grenade window run left behind, checked by its ctest entry
// only: run on its own it has nothing to read.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/settings_store.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

// grenade_for_a_video.input: mission 1's allowance of 2 and the one grenade the video paid.
TEST(WindowRun, TheProfileHoldsTheGrantedGrenade) {
  const char* file = std::getenv("KESTREL_GRENADE_RUN_PROFILE");
  ASSERT_NE(file, nullptr) << "KESTREL_GRENADE_RUN_PROFILE names the profile the window run left";
  Profile::use(engine::SettingsStore::openFile(file));
  EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("Grenades"), 3);
  Profile::reset();
}

}  // namespace
}  // namespace kestrel
