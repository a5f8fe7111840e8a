// The program's own start, whichever scene it is asked for.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/game_app.h"
#include "app/options.h"
#include "engine/platform/settings_store.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

// `kestrel --scene Gameplay` on a fresh profile: the first-launch defaults are
// written by the program, not only by the boot scene, so the mission starts
// with the first weapon in hand.
TEST(FirstLaunch, AFreshProfileGetsItsDefaultsWhateverSceneIsAsked) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "kestrel_first_launch_test.db";
  std::filesystem::remove(path);
  AppOptions options;
  options.headless = true;
  options.scene = "Gameplay";
  options.frames = 3;
  options.profile = path.string();
  ASSERT_EQ(runGame(options), 0);
  Profile::reset();
  engine::SettingsStore stored = engine::SettingsStore::openFile(path);
  EXPECT_EQ(stored.getInt("default", 0), 1);
  EXPECT_EQ(stored.getInt("selectedWeapon", 0), 1);
  EXPECT_EQ(stored.getInt("Dollars", 0), 1800);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace kestrel
