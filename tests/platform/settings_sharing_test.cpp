// A profile shared by two game processes, or one the game may not write: no
// reward is lost, and a profile that cannot be saved still shows its values.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/settings_store.h"
#include "tests/support/temp_dir.h"

using engine::SettingsStore;
using test_support::TempDir;

namespace {

// profile_helper running as a process of its own; its output line is read back.
class Helper {
 public:
  explicit Helper(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv{const_cast<char*>(KESTREL_PROFILE_HELPER)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~Helper() {
    if (pid_ > 0) finish();
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  // The line it printed once it has opened the profile and added its reward.
  std::string line() {
    std::string text;
    char c;
    while (read(out_, &c, 1) == 1 && c != '\n') text += c;
    return text;
  }
  int finish() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    close(out_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

std::string storedText(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    sqlite3_exec(
        db, sql,
        [](void* out, int, char** values, char**) {
          if (values[0]) *static_cast<std::string*>(out) = values[0];
          return 0;
        },
        &result, nullptr);
  sqlite3_close(db);
  return result;
}

TEST(SharedProfile, TwoProcessesEachAddARewardAndBothAreThere) {
  TempDir dir;
  const std::string path = (dir / "profile.db").string();
  { SettingsStore::openFile(path).setInt("Dollars", 1800); }

  // Both start at once; each keeps the profile a moment after its reward, so
  // the second waits for the first instead of writing back its own copy.
  Helper first({path, "Dollars", "250", "300"});
  Helper second({path, "Dollars", "500", "300"});
  const std::string a = first.line(), b = second.line();
  EXPECT_EQ(first.finish(), 0);
  EXPECT_EQ(second.finish(), 0);
  EXPECT_NE(a.find("saved"), std::string::npos) << a;
  EXPECT_NE(b.find("saved"), std::string::npos) << b;
  EXPECT_EQ(SettingsStore::openFile(path).getInt("Dollars"), 2550) << a << " / " << b;
}

TEST(SharedProfile, ASecondGameReadsTheHeldProfileAndSavesNothing) {
  TempDir dir;
  const std::string path = (dir / "profile.db").string();
  { SettingsStore::openFile(path).setInt("Dollars", 1800); }

  Helper holder({path, "Dollars", "100", "4000"});  // holds longer than a second game waits
  ASSERT_EQ(holder.line(), "1900 saved");
  engine::LogCapture log;
  SettingsStore second = SettingsStore::openFile(path);
  EXPECT_TRUE(second.readOnly());
  EXPECT_FALSE(second.persistent());
  EXPECT_EQ(second.getInt("Dollars"), 1900) << "the saved cash is shown";
  EXPECT_EQ(log.count("is in use by another game; progress will not be saved"), 1u)
      << (log.lines().empty() ? "" : log.lines()[0]);
  second.addInt("Dollars", 50, 0, INT32_MAX);
  EXPECT_EQ(second.getInt("Dollars"), 1950) << "the session plays on in memory";
  EXPECT_EQ(holder.finish(), 0);
  EXPECT_EQ(storedText(path, "SELECT value FROM settings WHERE key = 'Dollars'"), "1900");
}

TEST(SharedProfile, AReadOnlyProfileStillShowsTheSavedCash) {
  TempDir dir;
  const auto folder = dir / "kestrel";
  const std::string path = (folder / "profile.db").string();
  { SettingsStore::openFile(path).setInt("Dollars", 1800); }
  const std::filesystem::file_time_type before = std::filesystem::last_write_time(path);

  std::string line;
  if (geteuid() == 0) {
    // Root writes anything: the helper drops to another user, for whom the
    // file and its folder are read-only.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    Helper reader({path, "Dollars", "100", "0", "--as-nobody"});
    line = reader.line();
    ASSERT_EQ(reader.finish(), 0);
  } else {
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    engine::LogCapture log;
    SettingsStore store = SettingsStore::openFile(path);
    line = std::to_string(store.addInt("Dollars", 100, 0, INT32_MAX)) +
           (store.readOnly() ? " read-only" : " saved");
    EXPECT_EQ(log.count("cannot be written; progress will not be saved"), 1u);
    chmod(folder.c_str(), 0755);
  }
  EXPECT_EQ(line, "1900 read-only") << "1800 saved, plus this session's reward in memory";
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
  EXPECT_EQ(storedText(path, "SELECT value FROM settings WHERE key = 'Dollars'"), "1800");
}

TEST(SharedProfile, AdditionsCountWhatIsStoredNotWhatWasRead) {
  TempDir dir;
  const std::string path = (dir / "profile.db").string();
  SettingsStore store = SettingsStore::openFile(path);
  store.setInt("Dollars", 1000);
  // Another writer (before this one held the file, or a tool) changed it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "UPDATE settings SET value = 5000 WHERE key = 'Dollars'", nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
  EXPECT_EQ(store.addInt("Dollars", 100, 0, INT32_MAX), 5100);
  EXPECT_TRUE(store.trySpend("Dollars", 5100));
  EXPECT_FALSE(store.trySpend("Dollars", 1));
  EXPECT_EQ(store.getInt("Dollars", -1), 0);

  // Sums are taken in 64 bits and kept in range: a win at the top does not wrap.
  store.setInt("SelectedLevel", INT32_MAX);
  EXPECT_EQ(store.addInt("SelectedLevel", 1, 0, INT32_MAX), INT32_MAX);
  EXPECT_EQ(store.addInt("absent", -5, 0, INT32_MAX), 0);
  store.setString("word", "text");
  EXPECT_EQ(store.addInt("word", 7, 0, INT32_MAX), 7) << "a value of another type counts as 0";
  EXPECT_EQ(SettingsStore::openFile(dir / "other.db").addInt("x", 3, 0, 10), 3);

  SettingsStore memory = SettingsStore::inMemory();
  memory.setInt("SelectedLevel", INT32_MAX - 1);
  EXPECT_EQ(memory.addInt("SelectedLevel", 5, 0, INT32_MAX), INT32_MAX);
}

}  // namespace
