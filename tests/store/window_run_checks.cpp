// The profiles the store's window runs left behind, checked by their ctest
// entries only: run on their own they have nothing to read.
#include <gtest/gtest.h>

#include "profile/game_configuration.h"
#include "profile/profile.h"
#include "store/purchase.h"
#include "tests/support/window_run_profile.h"

namespace kestrel {
namespace {

using GC = GameConfiguration;

// buy_equip_and_play.input: the SMG bought with cash, equipped, mission 1 started.
TEST(WindowRun, TheProfileHoldsTheBoughtAndEquippedWeapon) {
  ASSERT_NO_FATAL_FAILURE(test_support::openWindowRunProfile());
  EXPECT_EQ(GC::getIntegerGameKeyValue("SMG"), 1);
  EXPECT_EQ(GC::getIntegerGameKeyValue("selectedWeapon"), 2);
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 900);
  EXPECT_FALSE(GC::hasKey(kPendingPurchaseKey));
  EXPECT_EQ(GC::getStringGameKeyValue("isManualShoot"), "YES") << "the mission scene started";
  Profile::reset();
}

// fill_a_pack.input: two videos for pack 1 paid its 2000 cash once and started
// its counter again.
TEST(WindowRun, TheProfileHoldsThePaidPack) {
  ASSERT_NO_FATAL_FAILURE(test_support::openWindowRunProfile());
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 1800 + 2000);
  EXPECT_EQ(GC::getIntegerGameKeyValue("pack1"), 0);
  EXPECT_EQ(GC::getIntegerGameKeyValue("pack2"), 0);
  Profile::reset();
}

}  // namespace
}  // namespace kestrel
