// A purchase takes the price and gives the item together, even when the
// process is killed between the two writes.
#include "store/purchase.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

using GC = GameConfiguration;

TEST(Purchase, ChargesOnlyWhatIsThereAndCreditsTheQuantity) {
  struct Case {
    int balance, price, held, quantity;
    bool setItem, bought;
    int balanceAfter, heldAfter;
  };
  const std::vector<Case> cases = {
      {899, 900, 0, 1, true, false, 899, 0},   // short by one
      {900, 900, 0, 1, true, true, 0, 1},      // exactly the price
      {5000, 900, 0, 1, true, true, 4100, 1},  // more than enough
      {100, 0, 0, 1, true, true, 100, 1},      // free
      {100, -5, 0, 1, true, false, 100, 0},    // a negative price buys nothing
      {50, 20, 3, 5, false, true, 30, 8},      // a store item adds its quantity
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.balance) + " for " + std::to_string(c.price));
    Profile::reset();
    GC::setIntegerGameKeyValue("Dollars", c.balance);
    GC::setIntegerGameKeyValue("Item", c.held);
    EXPECT_EQ(buy({"Dollars", c.price, "Item", c.quantity, c.setItem}), c.bought);
    EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), c.balanceAfter);
    EXPECT_EQ(GC::getIntegerGameKeyValue("Item"), c.heldAfter);
    EXPECT_FALSE(GC::hasKey(kPendingPurchaseKey));
  }
}

// A child process buys on a profile file and is killed after a given write;
// the next start finds the purchase whole.
TEST(Purchase, AKillBetweenChargeAndGrantLosesNeitherMoneyNorItem) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kestrel_purchase_" + std::to_string(getpid()));
  for (int killAfter = 1; killAfter <= 3; ++killAfter) {
    SCOPED_TRACE("killed after write " + std::to_string(killAfter));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "profile.db";
    Profile::use(engine::SettingsStore::openFile(file));
    GC::setIntegerGameKeyValue("gold", 40);
    Profile::reset();  // the file is closed before the child opens it
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Profile::use(engine::SettingsStore::openFile(file));
      setPurchaseStepHook([killAfter](int step) {
        if (step == killAfter) raise(SIGKILL);
      });
      buy({"gold", 15, "Assault Rifle", 1, true});
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    Profile::use(engine::SettingsStore::openFile(file));
    finishPendingPurchase();
    EXPECT_EQ(GC::getIntegerGameKeyValue("gold"), 25);
    EXPECT_EQ(GC::getIntegerGameKeyValue("Assault Rifle"), 1);
    EXPECT_FALSE(GC::hasKey(kPendingPurchaseKey));
    finishPendingPurchase();
    EXPECT_EQ(GC::getIntegerGameKeyValue("gold"), 25) << "finishing twice charges once";
    Profile::reset();
  }
  std::filesystem::remove_all(dir);
}

TEST(Purchase, AnUnreadableRecordIsLeftAlone) {
  Profile::reset();
  GC::setIntegerGameKeyValue("Dollars", 700);
  Profile::store().setString(kPendingPurchaseKey, "garbage");
  finishPendingPurchase();
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 700);
  EXPECT_TRUE(GC::hasKey(kPendingPurchaseKey)) << "kept for a look, never guessed at";
}

}  // namespace
}  // namespace kestrel
