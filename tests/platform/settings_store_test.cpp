/*
 * Checks the settings store from outside: values go in through its setters and are read back
 * through its getters, after a reopen, or over a second SQLite connection that bypasses the store.
 * One table of typed values drives both the file-backed and the in-memory store, so the two must
 * behave alike. Other tests put broken, foreign or newer files in its way and expect it to fall
 * back to memory with one log line. The last test forks a writer, kills it mid-stream and compares
 * what is on disk with the rounds it reported through a pipe. Tests that reopen a profile in the
 * same process first let the earlier store go out of scope.
 */
#include "engine/platform/settings_store.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cstring>
#include <fstream>
#include <limits>
#include <variant>

#include "engine/core/log.h"
#include "tests/support/temp_dir.h"

using engine::ProfileEnvironment;
using engine::SettingsStore;
using engine::SettingType;
using test_support::TempDir;

namespace {

// Runs `sql` on the profile through a separate connection.
std::string rawQuery(const std::filesystem::path& file, const char* sql) {
  // Returns the first column of the last row as text. SQL errors are dropped, so a failed
  // statement and one without rows both give an empty string. Callers that only change the file
  // ignore the result.
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
    sqlite3_exec(
        db, sql,
        [](void* out, int, char** values, char**) {
          // SQL NULL arrives as a null pointer, which cannot be assigned to a string. Returning 0
          // tells SQLite to go on with the next row.
          if (values[0]) *static_cast<std::string*>(out) = values[0];
          return 0;
        },
        &result, nullptr);
  }
  // Runs after a failed open too, because SQLite usually hands back a handle even then and it has
  // to be released.
  sqlite3_close(db);
  return result;
}

// Gives an empty string when the file cannot be opened, so callers first check that it is a
// regular file.
std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Compares representations because == treats -0.0f and 0.0f as equal, which would hide a lost sign
// in the negativeZero entry.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

using Stored = std::variant<std::int32_t, float, std::string>;

// The alternative held by `value` picks the setter, the getter and the expected SettingType, so an
// entry needs no separate type field.
struct RoundTrip {
  const char* key;
  Stored value;
};

// Keys must be unique, since the row count in the file is compared with the size of this table.
// The embedded NUL string passes its length, 3, because building it from the bare literal would
// stop at "a".
const RoundTrip kRoundTrips[] = {
    {"Dollars", std::int32_t{1800}},
    {"min", std::numeric_limits<std::int32_t>::min()},
    {"max", std::numeric_limits<std::int32_t>::max()},
    {"Sensitivity", 0.5f},
    {"negativeZero", -0.0f},
    {"tiny", std::numeric_limits<float>::denorm_min()},
    {"huge", FLT_MAX},
    {"third", 1.0f / 3.0f},
    {"playerName", std::string("Your Name")},
    {"empty", std::string()},
    {"unicode", std::string("caf\xc3\xa9 \xe2\x9c\x93")},
    {"embeddedNul", std::string("a\0b", 3)},
    {"injection", std::string("'); DROP TABLE settings; --")},
    {"'); DROP TABLE settings; --", std::string("key text is data too")},
};

void writeAll(SettingsStore& store) {
  // get_if gives null for an alternative that is not held, so exactly one of the three setters
  // runs for each entry.
  for (const auto& [key, value] : kRoundTrips) {
    if (auto* i = std::get_if<std::int32_t>(&value)) store.setInt(key, *i);
    if (auto* f = std::get_if<float>(&value)) store.setFloat(key, *f);
    if (auto* s = std::get_if<std::string>(&value)) store.setString(key, *s);
  }
}

// The defaults passed here (-7, -7.0f, "default") appear nowhere in the table, so a getter that
// falls back cannot pass by chance. This also tells a stored empty string from an absent one.
void expectAll(const SettingsStore& store) {
  for (const auto& [key, value] : kRoundTrips) {
    SCOPED_TRACE(key);
    // A failed ASSERT leaves only this helper; the calling test carries on with its next
    // statement.
    ASSERT_TRUE(store.hasKey(key));
    if (auto* i = std::get_if<std::int32_t>(&value)) {
      EXPECT_EQ(store.typeOf(key), SettingType::Int);
      EXPECT_EQ(store.getInt(key, -7), *i);
    }
    if (auto* f = std::get_if<float>(&value)) {
      EXPECT_EQ(store.typeOf(key), SettingType::Float);
      EXPECT_TRUE(sameBits(store.getFloat(key, -7.0f), *f)) << store.getFloat(key, -7.0f);
    }
    if (auto* s = std::get_if<std::string>(&value)) {
      EXPECT_EQ(store.typeOf(key), SettingType::String);
      EXPECT_EQ(store.getString(key, "default"), *s);
    }
  }
}

}  // namespace

TEST(SettingsStore, ValuesKeepTypeAndExactValueAcrossReopen) {
  TempDir dir;
  {
    SettingsStore store = SettingsStore::openFile(dir / "profile.db");
    ASSERT_TRUE(store.persistent());
    writeAll(store);
    expectAll(store);
  }
  SettingsStore reopened = SettingsStore::openFile(dir / "profile.db");
  expectAll(reopened);
  // Counts rows behind the store's back: 14 entries must give 14 rows. Key or value text run as
  // SQL, or two keys folded into one, would show up here.
  EXPECT_EQ(rawQuery(dir / "profile.db", "SELECT count(*) FROM settings"),
            std::to_string(std::size(kRoundTrips)));

  SettingsStore memory = SettingsStore::inMemory();
  EXPECT_FALSE(memory.persistent());
  writeAll(memory);
  expectAll(memory);
}

TEST(SettingsStore, AbsentOrOtherTypeReadsAsTheDefault) {
  SettingsStore store = SettingsStore::inMemory();
  EXPECT_EQ(store.getInt("Dollars"), 0);
  EXPECT_EQ(store.getInt("Sound", 1), 1);
  EXPECT_EQ(store.getFloat("Sensitivity", 0.5f), 0.5f);
  EXPECT_EQ(store.getString("playerName", "null"), "null");
  EXPECT_FALSE(store.hasKey("Dollars"));
  EXPECT_EQ(store.typeOf("Dollars"), std::nullopt);

  store.setInt("count", 3);
  store.setFloat("ratio", 0.25f);
  store.setString("label", "12");
  // Reads do not convert between types: the int 3 asked for as a float gives the default -1, not
  // 3.0.
  EXPECT_EQ(store.getFloat("count", -1.0f), -1.0f);
  EXPECT_EQ(store.getString("count", "none"), "none");
  EXPECT_EQ(store.getInt("ratio", -1), -1);
  EXPECT_EQ(store.getInt("label", -1), -1);  // a text of digits is still a text
  EXPECT_TRUE(store.hasKey("label"));

  // Writing another type replaces the value and its type.
  store.setString("count", "three");
  EXPECT_EQ(store.getInt("count", -1), -1);
  EXPECT_EQ(store.getString("count"), "three");
  EXPECT_EQ(store.typeOf("count"), SettingType::String);
}

TEST(SettingsStore, KeysAreCaseSensitive) {
  TempDir dir;
  {
    SettingsStore store = SettingsStore::openFile(dir / "profile.db");
    store.setInt("sound", 1);  // menu sound off
    store.setInt("Sound", 1);  // gameplay sound on
    // Overwrites only the lower-case key. "sound" goes from 1 to 0 while "Sound" keeps its 1, so
    // the reopened file must hold three separate rows.
    store.setInt("sound", 0);
    store.setString("SOUND", "loud");
  }
  SettingsStore store = SettingsStore::openFile(dir / "profile.db");
  EXPECT_EQ(store.getInt("sound", -1), 0);
  EXPECT_EQ(store.getInt("Sound", -1), 1);
  EXPECT_EQ(store.getString("SOUND"), "loud");
  EXPECT_FALSE(store.hasKey("sOund"));
  store.deleteKey("Sound");
  EXPECT_TRUE(store.hasKey("sound"));
  EXPECT_TRUE(store.hasKey("SOUND"));
}

TEST(SettingsStore, DeletedKeyStaysDeletedAfterReopen) {
  TempDir dir;
  {
    SettingsStore store = SettingsStore::openFile(dir / "profile.db");
    store.setInt("heali", 4);
    store.setString("isSavedGame", "LoadGame");
    store.deleteKey("heali");
    // Deleting a key that was never stored must not count as a failure: save() below still has to
    // return true.
    store.deleteKey("neverStored");
    EXPECT_FALSE(store.hasKey("heali"));
    EXPECT_EQ(store.getInt("heali", -1), -1);
    EXPECT_TRUE(store.save());
  }
  SettingsStore store = SettingsStore::openFile(dir / "profile.db");
  EXPECT_FALSE(store.hasKey("heali"));
  EXPECT_EQ(store.getString("isSavedGame"), "LoadGame");
  // A deleted key can be written again, with any type.
  store.setFloat("heali", 2.5f);
  EXPECT_EQ(store.getFloat("heali"), 2.5f);
}

TEST(SettingsStore, NonFiniteFloatIsRefusedAndOldValueKept) {
  SettingsStore store = SettingsStore::inMemory();
  store.setFloat("Sensitivity", 0.75f);
  // Starts after the good write, so the two mentions counted below come from the NaN and the
  // infinity, one each.
  engine::LogCapture log;
  store.setFloat("Sensitivity", std::numeric_limits<float>::quiet_NaN());
  store.setFloat("Sensitivity", std::numeric_limits<float>::infinity());
  EXPECT_EQ(log.count("\"Sensitivity\""), 2u);
  EXPECT_EQ(store.getFloat("Sensitivity"), 0.75f);
}

// Each case leaves a profile the store must not use; it then plays on in
// memory with defaults, after one log line naming the file.
struct UnusableProfile {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture and must build everything
  // from the directory they are given.
  std::string (*prepare)(const TempDir& dir);  // returns the profile path
  const char* logged;
};

const UnusableProfile kUnusableProfiles[] = {
    {"path is a folder",
     [](const TempDir& dir) {
       std::filesystem::create_directory(dir / "profile.db");
       return (dir / "profile.db").string();
     },
     "cannot open"},
    {"parent is a file",
     [](const TempDir& dir) {
       // The temporary stream closes at the end of this statement, so the file exists by the time
       // the store tries to create folders beneath it.
       std::ofstream(dir / "plain") << "x";
       return (dir / "plain" / "kestrel" / "profile.db").string();
     },
     "cannot create folder"},
    {"file is not a database",
     [](const TempDir& dir) {
       std::ofstream(dir / "profile.db") << std::string(4096, 'k');
       return (dir / "profile.db").string();
     },
     "is not a settings database"},
    {"written by a newer game",
     [](const TempDir& dir) {
       // There is a settings table but no application id, so the version number is what rules this
       // file out. The next case also has a non-zero version but no settings table, and is
       // reported as foreign instead.
       rawQuery(dir / "profile.db",
                "CREATE TABLE settings(key TEXT PRIMARY KEY, type TEXT, value);"
                "INSERT INTO settings VALUES('Dollars', 'int', 5);"
                "PRAGMA user_version=9;");
       return (dir / "profile.db").string();
     },
     "newer version"},
    {"another program's database",
     [](const TempDir& dir) {
       rawQuery(dir / "notes.db",
                "CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES('keep me');"
                "PRAGMA user_version=3;");
       return (dir / "notes.db").string();
     },
     "is not a settings database; it is left as it is (tables: notes)"},
    {"another program's stamp on a settings table",
     [](const TempDir& dir) {
       // The table name alone does not make a file ours: a non-zero foreign id is refused and
       // logged in hex, 1234 as 0x4d2.
       rawQuery(dir / "other.db",
                "CREATE TABLE settings(key TEXT PRIMARY KEY, type TEXT, value);"
                "PRAGMA application_id=1234;");
       return (dir / "other.db").string();
     },
     "is not a settings database; it is left as it is (application id 0x4d2)"},
    {"our stamp from a newer game",
     [](const TempDir& dir) {
       // The extra column also differs from the current shape, yet the expected message is about
       // the version. The version therefore has to be judged before the columns.
       rawQuery(dir / "profile.db",
                "CREATE TABLE settings(key TEXT PRIMARY KEY, type TEXT, value, extra);"
                "PRAGMA application_id=1263752274; PRAGMA user_version=2;");
       return (dir / "profile.db").string();
     },
     "was written by a newer version of the game (format 2, this build reads 1)"},
    {"a settings table of another shape",
     [](const TempDir& dir) {
       rawQuery(dir / "shaped.db", "CREATE TABLE settings(name TEXT, value);");
       return (dir / "shaped.db").string();
     },
     "is not a settings database; it is left as it is (its settings table has the columns "
     "name,value)"},
    {"a device", [](const TempDir&) { return std::string("/dev/zero"); },
     "cannot open (is not a regular file)"},
};

TEST(SettingsStore, UnusableProfileFallsBackToMemoryAndLeavesTheFileAlone) {
  for (const auto& c : kUnusableProfiles) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = c.prepare(dir);
    // False for the folder, the path below a plain file and the device, which have no bytes to
    // compare. Reading /dev/zero here would never end.
    const bool existed = std::filesystem::is_regular_file(path);
    const std::string before = existed ? fileBytes(path) : std::string();

    engine::LogCapture log;
    SettingsStore store = SettingsStore::openFile(path);
    const auto& lines = log.lines();
    // An ASSERT, because the checks below index lines[0].
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];

    EXPECT_FALSE(store.persistent());
    EXPECT_EQ(store.getInt("Dollars", 0), 0);
    store.setInt("Dollars", 1800);
    EXPECT_EQ(store.getInt("Dollars"), 1800);
    // save() reports whether settings reach the disk, so it is false in memory even though the
    // value just set reads back.
    EXPECT_FALSE(store.save());
    if (existed) {
      // Checked while the store is still alive, since SQLite normally removes its side files on a
      // clean close and a later look could miss them.
      EXPECT_EQ(fileBytes(path), before);
      EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << "not even a journal is made";
      EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    }
  }
}

TEST(SettingsStore, NoProfileLocationPlaysInMemory) {
  engine::LogCapture log;
  // An empty path is what resolveProfilePath returns when the flag and all three environment
  // values are empty.
  SettingsStore store = SettingsStore::openFile({});
  EXPECT_EQ(log.count("HOME"), 1u);
  store.setString("playerName", "Ada");
  EXPECT_EQ(store.getString("playerName"), "Ada");
  EXPECT_FALSE(store.persistent());
}

TEST(SettingsStore, FailedWriteLogsOnceAndKeepsPlayingInMemory) {
  TempDir dir;
  SettingsStore store = SettingsStore::openFile(dir / "profile.db");
  store.setInt("gold", 10);
  ASSERT_TRUE(store.persistent());
  // Pulls the table out from under the open store, so its next write fails although opening had
  // succeeded.
  rawQuery(dir / "profile.db", "DROP TABLE settings");

  engine::LogCapture log;
  // This first failing write must switch the store to memory and name its key in the log. The
  // three calls after it then work in memory without another line, which leaves gold at 30.
  store.setInt("gold", 20);
  store.setInt("Dollars", 300);
  store.deleteKey("gold");
  store.setInt("gold", 30);
  const auto& lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"gold\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("memory"), std::string::npos) << lines[0];
  EXPECT_FALSE(store.persistent());
  EXPECT_EQ(store.getInt("gold"), 30);
  EXPECT_EQ(store.getInt("Dollars"), 300);
}

TEST(SettingsStore, DamagedRowsReadAsAbsentAndTheRestLoads) {
  TempDir dir;
  { SettingsStore::openFile(dir / "profile.db").setInt("Dollars", 900); }
  // Each row breaks a different rule: 8589934592 is 2^33 and does not fit 32 bits, a word sits in
  // an int, a blob stands where text belongs, 1e300 is beyond the float range, and 'bool' is not a
  // type the store knows.
  rawQuery(dir / "profile.db",
           "INSERT INTO settings VALUES('wide', 'int', 8589934592);"
           "INSERT INTO settings VALUES('word', 'int', 'many');"
           "INSERT INTO settings VALUES('blob', 'text', x'00ff');"
           "INSERT INTO settings VALUES('big', 'float', 1e300);"
           "INSERT INTO settings VALUES('odd', 'bool', 1);");
  engine::LogCapture log;
  SettingsStore store = SettingsStore::openFile(dir / "profile.db");
  for (const char* key : {"wide", "word", "blob", "big", "odd"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(store.hasKey(key));
    EXPECT_EQ(log.count(fmt::format("\"{}\"", key)), 1u);
  }
  EXPECT_EQ(store.getInt("Dollars"), 900);
  // Bad rows cost only themselves; unlike an unusable file, they do not push the store into
  // memory.
  EXPECT_TRUE(store.persistent());
  // Writing a damaged key replaces the bad row.
  store.setInt("word", 2);
  EXPECT_EQ(rawQuery(dir / "profile.db", "SELECT value FROM settings WHERE key = 'word'"), "2");
}

TEST(SettingsStore, ProfilePathPrefersFlagThenEnvironmentThenXdgThenHome) {
  struct Case {
    const char* flag;
    ProfileEnvironment env;
    const char* expected;
  };
  // Each step down removes the source that won before it. The flag and the profile variable are
  // used as full paths, while the XDG and home folders get a suffix. A relative XDG folder is
  // skipped as if unset, so that row lands under /home/u.
  const Case cases[] = {
      {"/flag/p.db", {"/env/p.db", "/xdg", "/home/u"}, "/flag/p.db"},
      {"", {"/env/p.db", "/xdg", "/home/u"}, "/env/p.db"},
      {"", {"", "/xdg", "/home/u"}, "/xdg/kestrel/profile.db"},
      {"", {"", "relative/xdg", "/home/u"}, "/home/u/.local/share/kestrel/profile.db"},
      {"", {"", "", "/home/u"}, "/home/u/.local/share/kestrel/profile.db"},
      {"", {"", "", ""}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(engine::resolveProfilePath(c.flag, c.env), std::filesystem::path(c.expected));
  }
}

TEST(SettingsStore, OpeningCreatesTheProfileFolders) {
  TempDir dir;
  // Neither xdg nor kestrel exists yet, so two levels have to be created.
  const auto path = dir / "xdg/kestrel/profile.db";
  SettingsStore store = SettingsStore::openFile(path);
  store.setInt("default", 1);
  EXPECT_TRUE(store.persistent());
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

namespace {

// Kills and reaps the child if the test leaves early.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() {
    // The guard matters because kill() with -1 signals every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  int killAndReap() {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Marks the child as reaped, so the destructor neither signals nor waits for a pid the system
    // may have reused.
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
};

// Collects one whole integer, since a pipe read may return fewer bytes than asked: 3 bytes, then
// 1, still make one round. End of file or an error gives false, and `round` may then be partly
// overwritten, so callers use it only on true.
bool readRound(int fd, std::int32_t& round) {
  size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&round);
  while (got < sizeof round) {
    const ssize_t n = read(fd, bytes + got, sizeof round - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Writes rounds of three keys forever, reporting each round once its writes returned.
[[noreturn]] void writerChild(const std::filesystem::path& path, int reportFd) {
  SettingsStore store = SettingsStore::openFile(path);
  // _exit skips the exit handlers and buffered output inherited from the parent test process. The
  // codes 3 and 4 show up as a normal exit, which the parent tells apart from its own SIGKILL.
  if (!store.persistent()) _exit(3);
  for (std::int32_t round = 0;; ++round) {
    store.setInt(fmt::format("n{}", round), round);
    store.setString(fmt::format("s{}", round), fmt::format("round {}", round));
    store.setFloat("last", static_cast<float>(round));
    // Must stay after all three writes, because the parent takes a reported round as proof that
    // its keys are stored.
    if (write(reportFd, &round, sizeof round) != sizeof round) _exit(4);
  }
}

}  // namespace

TEST(SettingsStore, KilledWriterLosesNoCompletedWriteAndLeavesNoDamage) {
  TempDir dir;
  const auto path = dir / "profile.db";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Forks before any store is open, as an SQLite connection must not be carried across a fork.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    writerChild(path, fds[1]);
  }
  // While the parent held a write end, the pipe would never reach end of file and the draining
  // loop after the kill would hang.
  close(fds[1]);
  Child child(pid);

  // -1 means nothing reported yet. Reading until 60 makes sure that 61 rounds, 0 to 60, are
  // complete before the kill.
  std::int32_t reported = -1, round = 0;
  while (reported < 60 && readRound(fds[0], round)) reported = round;
  ASSERT_EQ(reported, 60) << "the writer stopped early";
  const int status = child.killAndReap();
  while (readRound(fds[0], round)) reported = round;  // reports sent before it died
  close(fds[0]);
  // Confirms that the kill ended the writer, not one of its own early exits.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  EXPECT_EQ(rawQuery(path, "PRAGMA integrity_check"), "ok");
  SettingsStore store = SettingsStore::openFile(path);
  ASSERT_TRUE(store.persistent());
  for (std::int32_t r = 0; r <= reported; ++r) {
    ASSERT_EQ(store.getInt(fmt::format("n{}", r), -1), r);
    ASSERT_EQ(store.getString(fmt::format("s{}", r)), fmt::format("round {}", r));
  }
  // The killed round may have landed whole or in part, nothing beyond it.
  const float last = store.getFloat("last", -1.0f);
  // If 75 was the last report, round 76 may have stored "last" and died before reporting it, so 75
  // and 76 are both valid. Round 77 could not have begun, hence no n77 below.
  EXPECT_TRUE(last == static_cast<float>(reported) || last == static_cast<float>(reported + 1))
      << last << " after round " << reported;
  EXPECT_FALSE(store.hasKey(fmt::format("n{}", reported + 2)));
}
