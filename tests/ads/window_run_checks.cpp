// The profile the grenade window run left behind, checked by its ctest entry
// only: run on its own it has nothing to read.
#include <gtest/gtest.h>

#include "profile/game_configuration.h"
#include "profile/profile.h"
#include "tests/support/window_run_profile.h"

namespace kestrel {
namespace {

// grenade_for_a_video.input: mission 1's allowance of 2 and the one grenade the video paid.
TEST(WindowRun, TheProfileHoldsTheGrantedGrenade) {
  ASSERT_NO_FATAL_FAILURE(test_support::openWindowRunProfile());
  EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("Grenades"), 3);
  Profile::reset();
}

}  // namespace
}  // namespace kestrel
