// Every reader of a data file refuses what is not a regular file, with the
// file named, instead of blocking on a device or reading a folder.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/anim/animator_controller.h"
#include "engine/audio/clip_recipe.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

TEST(DataReaders, AnimatorsAndSoundRecipesReadOnlyRegularFiles) {
  test_support::TempDir folder;
  struct Reader {
    const char* name;
    std::function<std::string(const std::string&)> load;  // the error, empty on success
  };
  const Reader readers[] = {
      {"animator", [](const std::string& p) { return loadAnimatorController(p).error; }},
      {"sound recipe", [](const std::string& p) { return loadClipRecipe(p).error; }},
  };
  struct Path {
    std::string path;
    const char* says;
  };
  const Path paths[] = {
      {"/dev/zero", "not a regular file"},
      {folder.path().string(), "folder"},
      {(folder.path() / "missing.json").string(), "missing.json"},
  };
  for (const Reader& r : readers) {
    for (const Path& p : paths) {
      SCOPED_TRACE(std::string(r.name) + " " + p.path);
      const std::string error = r.load(p.path);
      EXPECT_NE(error.find(p.path), std::string::npos) << error;
      EXPECT_NE(error.find(p.says), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace engine
