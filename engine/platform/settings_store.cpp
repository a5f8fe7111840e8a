#include "engine/platform/settings_store.h"

#include <sqlite3.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <system_error>
#include <utility>
#include <variant>

#include "engine/core/log.h"

namespace engine {

namespace {

// Bumped when the table changes shape; a profile from a newer game is left alone.
constexpr int kSchemaVersion = 1;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings("
    "  key TEXT PRIMARY KEY NOT NULL,"
    // 'int', 'float' or 'text'. Not a CHECK: SQLite evaluates an IN list per
    // write at a cost of several times the write itself; load() rejects others.
    "  type TEXT NOT NULL,"
    "  value NOT NULL"  // no declared type: SQLite keeps what was bound
    ") WITHOUT ROWID";

using Value = std::variant<std::int32_t, float, std::string>;

const char* typeName(const Value& v) {
  switch (v.index()) {
    case 0:
      return "int";
    case 1:
      return "float";
    default:
      return "text";
  }
}

// Bitwise for floats, so that -0 replacing 0 still reaches the disk.
bool sameValue(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a)) {
    const float fb = std::get<float>(b);
    return std::memcmp(fa, &fb, sizeof fb) == 0;
  }
  return a == b;
}

std::string_view columnText(sqlite3_stmt* st, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(st, col)))
           : std::string_view();
}

// Reads a stored row into `out` as a value of its declared type; false when
// the row is damaged.
bool readRow(std::string_view type, sqlite3_stmt* st, int col, Value& out) {
  const int storage = sqlite3_column_type(st, col);
  if (type == "int" && storage == SQLITE_INTEGER) {
    const sqlite3_int64 v = sqlite3_column_int64(st, col);
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out.emplace<std::int32_t>(static_cast<std::int32_t>(v));
    return true;
  }
  if (type == "float" && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
    const double v = sqlite3_column_double(st, col);
    if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
    out.emplace<float>(static_cast<float>(v));
    return true;
  }
  if (type == "text" && storage == SQLITE_TEXT) {
    out.emplace<std::string>(columnText(st, col));
    return true;
  }
  return false;
}

class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(st_); }

  bool prepare(sqlite3* db, const char* sql) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr) == SQLITE_OK;
  }
  sqlite3_stmt* get() const { return st_; }
  void finalize() {
    sqlite3_finalize(st_);
    st_ = nullptr;
  }

 private:
  sqlite3_stmt* st_ = nullptr;
};

void bindText(sqlite3_stmt* st, int index, std::string_view text) {
  sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

ProfileEnvironment ProfileEnvironment::fromProcess() {
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  return {env("KESTREL_PROFILE"), env("XDG_DATA_HOME"), env("HOME")};
}

std::filesystem::path resolveProfilePath(std::string_view flagPath, const ProfileEnvironment& env) {
  namespace fs = std::filesystem;
  if (!flagPath.empty()) return fs::path(flagPath);
  if (!env.profile.empty()) return fs::path(env.profile);
  // Relative XDG_DATA_HOME values are invalid and must be ignored.
  if (fs::path xdg(env.xdgDataHome); xdg.is_absolute()) return xdg / "kestrel" / "profile.db";
  if (!env.home.empty()) return fs::path(env.home) / ".local" / "share" / "kestrel" / "profile.db";
  return {};
}

struct SettingsStore::Impl {
  std::filesystem::path path;
  std::map<std::string, Value, std::less<>> values;
  sqlite3* db = nullptr;
  Statement upsert;
  Statement remove;

  ~Impl() { closeDb(); }

  void closeDb() {
    upsert.finalize();
    remove.finalize();
    sqlite3_close_v2(db);
    db = nullptr;
  }

  std::string where() const {
    return path.empty() ? std::string("in-memory profile") : path.string();
  }

  // The one line a broken profile logs; afterwards the store works in memory.
  void giveUp(std::string_view what, std::string_view detail) {
    logWarning("settings: {}: {} ({}); settings are kept in memory only", where(), what, detail);
    closeDb();
  }

  bool exec(const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  // First column of the first row of `sql`, as text.
  std::optional<std::string> queryText(const char* sql) {
    Statement st;
    if (!st.prepare(db, sql)) return std::nullopt;
    if (sqlite3_step(st.get()) != SQLITE_ROW) return std::nullopt;
    return std::string(columnText(st.get(), 0));
  }

  bool open(const char* filename) {
    if (sqlite3_open_v2(filename, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      giveUp("cannot open", db ? sqlite3_errmsg(db) : "out of memory");
      return false;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);  // another instance of the game holding a write lock
    // Everything that inspects the file comes before anything that changes it.
    const auto version = queryText("PRAGMA user_version");
    if (!version) {
      const bool foreign = (sqlite3_errcode(db) & 0xff) == SQLITE_NOTADB;
      giveUp(foreign ? "is not a settings database" : "cannot open", sqlite3_errmsg(db));
      return false;
    }
    if (const int stored = std::atoi(version->c_str()); stored > kSchemaVersion) {
      giveUp("was written by a newer version of the game",
             fmt::format("format {}, this build reads {}", stored, kSchemaVersion));
      return false;
    }
    const auto check = queryText("PRAGMA quick_check");
    if (check != "ok") {
      giveUp("is damaged", check ? *check : std::string(sqlite3_errmsg(db)));
      return false;
    }
    // WAL costs one fsync per write; synchronous=FULL makes each commit
    // durable even across power loss. Where WAL is unavailable (no shared
    // memory on the file system) the rollback journal with FULL is as safe.
    if (!queryText("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL")) {
      giveUp("cannot set up", sqlite3_errmsg(db));
      return false;
    }
    if (!exec(kSchema) || !exec(fmt::format("PRAGMA user_version={}", kSchemaVersion).c_str())) {
      giveUp("cannot create the settings table", sqlite3_errmsg(db));
      return false;
    }
    if (!upsert.prepare(db,
                        "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
                        "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = "
                        "excluded.value") ||
        !remove.prepare(db, "DELETE FROM settings WHERE key = ?1")) {
      giveUp("cannot prepare statements", sqlite3_errmsg(db));
      return false;
    }
    return load();
  }

  bool load() {
    Statement st;
    if (!st.prepare(db, "SELECT key, type, value FROM settings")) {
      giveUp("cannot read", sqlite3_errmsg(db));
      return false;
    }
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
      const std::string_view key = columnText(st.get(), 0);
      const std::string_view type = columnText(st.get(), 1);
      if (Value value; readRow(type, st.get(), 2, value)) {
        values.emplace(std::string(key), std::move(value));
      } else {
        logWarning("settings: {}: key \"{}\" holds a damaged {} value; it reads as absent", where(),
                   key, type);
      }
    }
    if (rc != SQLITE_DONE) {
      values.clear();
      giveUp("cannot read", sqlite3_errmsg(db));
      return false;
    }
    return true;
  }

  void write(std::string_view key, Value value) {
    auto it = values.find(key);
    if (it != values.end() && sameValue(it->second, value)) return;  // nothing new for the disk
    if (db) {
      sqlite3_stmt* st = upsert.get();
      bindText(st, 1, key);
      sqlite3_bind_text(st, 2, typeName(value), -1, SQLITE_STATIC);
      switch (value.index()) {
        case 0:
          sqlite3_bind_int(st, 3, std::get<0>(value));
          break;
        case 1:
          sqlite3_bind_double(st, 3, std::get<1>(value));
          break;
        default:
          bindText(st, 3, std::get<2>(value));
          break;
      }
      const int rc = sqlite3_step(st);
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
      if (rc != SQLITE_DONE)
        giveUp(fmt::format("cannot write key \"{}\"", key), sqlite3_errstr(rc));
    }
    if (it != values.end()) {
      it->second = std::move(value);
    } else {
      values.emplace(std::string(key), std::move(value));
    }
  }

  void erase(std::string_view key) {
    auto it = values.find(key);
    if (it == values.end()) return;
    values.erase(it);
    if (!db) return;
    sqlite3_stmt* st = remove.get();
    bindText(st, 1, key);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE) giveUp(fmt::format("cannot delete key \"{}\"", key), sqlite3_errstr(rc));
  }

  template <class T>
  const T* find(std::string_view key) const {
    auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
  }
};

SettingsStore::SettingsStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;
SettingsStore::~SettingsStore() = default;

SettingsStore SettingsStore::openFile(const std::filesystem::path& path) {
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  if (path.empty()) {
    logWarning("settings: no profile location (HOME is not set); settings are kept in memory only");
    return SettingsStore(std::move(impl));
  }
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    impl->giveUp(fmt::format("cannot create folder {}", path.parent_path().string()), ec.message());
    return SettingsStore(std::move(impl));
  }
  impl->open(path.c_str());
  return SettingsStore(std::move(impl));
}

SettingsStore SettingsStore::inMemory() {
  auto impl = std::make_unique<Impl>();
  impl->open(":memory:");
  return SettingsStore(std::move(impl));
}

std::int32_t SettingsStore::getInt(std::string_view key, std::int32_t fallback) const {
  const auto* v = impl_->find<std::int32_t>(key);
  return v ? *v : fallback;
}

float SettingsStore::getFloat(std::string_view key, float fallback) const {
  const auto* v = impl_->find<float>(key);
  return v ? *v : fallback;
}

std::string SettingsStore::getString(std::string_view key, std::string_view fallback) const {
  const auto* v = impl_->find<std::string>(key);
  return v ? *v : std::string(fallback);
}

void SettingsStore::setInt(std::string_view key, std::int32_t value) { impl_->write(key, value); }

void SettingsStore::setFloat(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    logWarning("settings: key \"{}\": refused a float that is not finite", key);
    return;
  }
  impl_->write(key, value);
}

void SettingsStore::setString(std::string_view key, std::string_view value) {
  impl_->write(key, std::string(value));
}

bool SettingsStore::hasKey(std::string_view key) const { return impl_->values.contains(key); }

std::optional<SettingType> SettingsStore::typeOf(std::string_view key) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return std::nullopt;
  return static_cast<SettingType>(it->second.index());  // variant order is SettingType's
}

void SettingsStore::deleteKey(std::string_view key) { impl_->erase(key); }

bool SettingsStore::save() {
  if (impl_->db)
    sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return persistent();
}

bool SettingsStore::persistent() const { return impl_->db != nullptr && !impl_->path.empty(); }

const std::filesystem::path& SettingsStore::path() const { return impl_->path; }

}  // namespace engine
