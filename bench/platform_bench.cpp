// Profile writes and reads against SQLite used directly with the same
// durability settings: the ratio is what the store adds to each operation.
// Arg 0: a profile file on disk (each write waits for fsync); arg 1: in memory.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/settings_store.h"

namespace {

// Times writes and reads of one integer setting through SettingsStore and through a bare prepared
// SQLite statement. Each benchmark makes its own temporary directory, opens one of the two
// databases and loops over a single operation, so opening and seeding stay outside the timing. The
// directory object is declared before the database, which means it is destroyed after it: the
// connection closes first, then the files are removed.
class BenchDir {
 public:
  BenchDir() {
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string,
    // not a literal.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kestrel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~BenchDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path file() const { return path_ / "profile.db"; }

 private:
  std::filesystem::path path_;
};

engine::SettingsStore openStore(const BenchDir& dir, bool inMemory) {
  return inMemory ? engine::SettingsStore::inMemory() : engine::SettingsStore::openFile(dir.file());
}

// The baseline: one table, one prepared statement, bound parameters.
struct RawDb {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;

  RawDb(const BenchDir& dir, bool inMemory, const char* sql) {
    sqlite3_open(inMemory ? ":memory:" : dir.file().c_str(), &db);
    // The table must exist before the statement below can be prepared. The seeded row lets reads
    // find a value and turns each timed write into an update through the conflict clause. An
    // in-memory database keeps its own journal mode, so the WAL request has no effect there.
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT "
                 "NULL, value NOT NULL) WITHOUT ROWID;"
                 "INSERT OR REPLACE INTO settings VALUES('Dollars', 'int', 0);",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  }
  ~RawDb() {
    // The statement goes first, since sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
};

void StoreWrite(benchmark::State& state) {
  BenchDir dir;
  engine::SettingsStore store = openStore(dir, state.range(0) == 1);
  std::int32_t value = 0;
  for (auto _ : state) store.setInt("Dollars", ++value);  // a new value each time: a real write
}

void RawSqliteWrite(benchmark::State& state) {
  BenchDir dir;
  RawDb raw(dir, state.range(0) == 1,
            "INSERT INTO settings(key, type, value) VALUES(?1, 'int', ?2) "
            "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
  std::int32_t value = 0;
  for (auto _ : state) {
    sqlite3_bind_text(raw.st, 1, "Dollars", -1, SQLITE_STATIC);
    sqlite3_bind_int(raw.st, 2, ++value);
    // No transaction is open, so each step commits on its own, as one complete write.
    if (sqlite3_step(raw.st) != SQLITE_DONE) state.SkipWithError("write failed");
    // A statement that has been stepped must be reset before it can be bound again.
    sqlite3_reset(raw.st);
  }
}

void StoreRead(benchmark::State& state) {
  BenchDir dir;
  engine::SettingsStore store = openStore(dir, state.range(0) == 1);
  store.setInt("Dollars", 1800);
  for (auto _ : state) benchmark::DoNotOptimize(store.getInt("Dollars"));
}

void RawSqliteRead(benchmark::State& state) {
  BenchDir dir;
  RawDb raw(dir, state.range(0) == 1, "SELECT value FROM settings WHERE key = ?1 AND type = 'int'");
  for (auto _ : state) {
    sqlite3_bind_text(raw.st, 1, "Dollars", -1, SQLITE_STATIC);
    // The column is read before the reset, while the statement still stands on its row.
    if (sqlite3_step(raw.st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int(raw.st, 0));
    sqlite3_reset(raw.st);
  }
}

}  // namespace

BENCHMARK(StoreWrite)->Arg(0)->Arg(1);
BENCHMARK(RawSqliteWrite)->Arg(0)->Arg(1);
BENCHMARK(StoreRead)->Arg(0)->Arg(1);
BENCHMARK(RawSqliteRead)->Arg(0)->Arg(1);
