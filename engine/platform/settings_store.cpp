#include "engine/platform/settings_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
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
// Stamped into the file's header so a profile is told from any other SQLite
// file before anything is written to it ("KSTR").
constexpr std::int32_t kApplicationId = 0x4b535452;
// How long opening waits for another process to let go of the profile.
constexpr int kBusyTimeoutMs = 2000;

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

// A file name inside a "file:" URI: '%', '?' and '#' would be read as syntax.
std::string uriEscaped(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c == '%' || c == '?' || c == '#')
      out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    else
      out += c;
  }
  return out;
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
  int lockFd = -1;        // holds the profile for this process while open
  bool readOnly = false;  // the saved values were read; nothing more is written
  Statement upsert;
  Statement remove;
  Statement add;
  Statement spend;

  ~Impl() { closeDb(); }

  void closeDb() {
    upsert.finalize();
    remove.finalize();
    add.finalize();
    spend.finalize();
    sqlite3_close_v2(db);
    db = nullptr;
    // After SQLite's own descriptor: closing ours first could drop its locks.
    if (lockFd >= 0) ::close(lockFd);
    lockFd = -1;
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

  // A connection that cannot change the file. In a folder that cannot be
  // written, SQLite cannot make the shared-memory file a WAL profile needs;
  // nothing else writes there, so the file is then read as it is.
  bool openReadOnlyConnection() {
    const std::string uri = "file:" + uriEscaped(path.string());
    for (const std::string& name : {uri, uri + "?immutable=1"}) {
      if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
          SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        if (queryText("SELECT count(*) FROM sqlite_schema")) return true;
        if ((sqlite3_errcode(db) & 0xff) == SQLITE_NOTADB) return true;  // inspect() says so
      }
      closeDb();
    }
    return false;
  }

  // What the file at `path` holds, read through a connection that cannot
  // change it: a foreign or newer file must be refused untouched.
  enum class Kind { Fresh, Ours, Foreign, Newer, Unreadable };
  Kind inspect(std::string& detail) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return Kind::Fresh;
    if (std::filesystem::is_directory(status))
      return detail = "is a folder, not a file", Kind::Unreadable;
    if (!std::filesystem::is_regular_file(status))
      return detail = "is not a regular file", Kind::Unreadable;
    if (std::filesystem::file_size(path, ec) == 0 && !ec) return Kind::Fresh;
    if (!openReadOnlyConnection()) {
      detail = "cannot be read";
      return Kind::Unreadable;
    }
    const auto appId = queryText("PRAGMA application_id");
    const auto version = queryText("PRAGMA user_version");
    const auto tables = queryText(
        "SELECT group_concat(name, ',') FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%'");
    const auto columns =
        queryText("SELECT group_concat(name, ',') FROM pragma_table_info('settings')");
    if (!appId || !version || !tables || !columns) {
      const bool notADatabase = (sqlite3_errcode(db) & 0xff) == SQLITE_NOTADB;
      detail = sqlite3_errmsg(db);
      closeDb();
      return notADatabase ? Kind::Foreign : Kind::Unreadable;
    }
    closeDb();
    const int id = std::atoi(appId->c_str()), stored = std::atoi(version->c_str());
    // Profiles written before the stamp have no id: the one table and an old version mark them.
    const bool ours = id == kApplicationId ||
                      (id == 0 && (*tables == "settings" || (tables->empty() && stored == 0)));
    if (!ours) {
      detail = id != 0 ? fmt::format("application id {:#x}", static_cast<std::uint32_t>(id))
                       : "tables: " + (tables->empty() ? std::string("none") : *tables);
      return Kind::Foreign;
    }
    if (stored > kSchemaVersion) {
      detail = fmt::format("format {}, this build reads {}", stored, kSchemaVersion);
      return Kind::Newer;
    }
    // A table of that name with other columns is someone else's.
    if (!tables->empty() && *columns != "key,type,value") {
      detail = "its settings table has the columns " + *columns;
      return Kind::Foreign;
    }
    return Kind::Ours;
  }

  // One game at a time writes a profile: a second one reads it and plays on
  // without saving, rather than writing back a copy that undoes the first's.
  bool holdProfile() {
    lockFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (lockFd < 0) return false;
    for (int waited = 0;; waited += 50) {
      if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      if (waited >= kBusyTimeoutMs) break;
      ::usleep(50 * 1000);
    }
    ::close(lockFd);
    lockFd = -1;
    return false;
  }

  bool open() {
    std::string detail;
    switch (inspect(detail)) {
      case Kind::Unreadable:
        giveUp("cannot open", detail);
        return false;
      case Kind::Foreign:
        giveUp("is not a settings database; it is left as it is", detail);
        return false;
      case Kind::Newer:
        giveUp("was written by a newer version of the game", detail);
        return false;
      case Kind::Fresh:
      case Kind::Ours:
        break;
    }
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      if (openReadOnly("cannot be written; progress will not be saved")) return true;
      giveUp("cannot open", db ? sqlite3_errmsg(db) : "out of memory");
      return false;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (!holdProfile()) {
      closeDb();
      return openReadOnly("is in use by another game; progress will not be saved") ||
             (giveUp("is in use by another game", "and cannot be read"), false);
    }
    std::string damage;
    if (!setUp(damage)) {
      if (!damage.empty()) {
        giveUp("is damaged", damage);
        return false;
      }
      // A read-only file or folder: the saved values still count.
      const std::string reason = sqlite3_errmsg(db);
      if (openReadOnly("cannot be written; progress will not be saved")) return true;
      giveUp("cannot set up", reason);
      return false;
    }
    return prepareStatements() && load();
  }

  // Checks the file, creates the table and stamps the file. False when it
  // cannot be written, or (with `damage` set) when it is damaged.
  bool setUp(std::string& damage) {
    const auto check = queryText("PRAGMA quick_check");
    if (!check) return false;
    if (*check != "ok") return damage = *check, false;
    // WAL costs one fsync per write; synchronous=FULL makes each commit
    // durable even across power loss. Where WAL is unavailable (no shared
    // memory on the file system) the rollback journal with FULL is as safe.
    if (!queryText("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL")) return false;
    return exec(kSchema) && exec(fmt::format("PRAGMA application_id={}", kApplicationId).c_str()) &&
           exec(fmt::format("PRAGMA user_version={}", kSchemaVersion).c_str());
  }

  bool prepareStatements() {
    if (!upsert.prepare(db,
                        "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
                        "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = "
                        "excluded.value") ||
        !remove.prepare(db, "DELETE FROM settings WHERE key = ?1") ||
        // One statement, so another writer's change between a read and a
        // write can never be lost; a stored value of another type counts as 0.
        !add.prepare(
            db,
            "INSERT INTO settings(key, type, value) VALUES(?1, 'int', max(?3, min(?4, ?2))) "
            "ON CONFLICT(key) DO UPDATE SET value = max(?3, min(?4, "
            "  CASE WHEN type = 'int' AND typeof(value) = 'integer' THEN value ELSE 0 END "
            "  + ?2)), type = 'int' "
            "RETURNING value") ||
        !spend.prepare(db,
                       "UPDATE settings SET value = value - ?2 WHERE key = ?1 AND type = 'int' AND "
                       "typeof(value) = 'integer' AND value >= ?2 RETURNING value")) {
      giveUp("cannot prepare statements", sqlite3_errmsg(db));
      return false;
    }
    return true;
  }

  // Loads the saved values through a connection that writes nothing, then
  // plays on in memory. `why` is what the player is told.
  bool openReadOnly(std::string_view why) {
    closeDb();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const bool loaded = openReadOnlyConnection() && loadRows();
    closeDb();
    if (!loaded) {
      values.clear();
      return false;
    }
    logWarning("settings: {}: {}; the saved values are used this session", where(), why);
    readOnly = true;
    return true;
  }

  bool load() {
    if (loadRows()) return true;
    values.clear();
    giveUp("cannot read", sqlite3_errmsg(db));
    return false;
  }

  bool loadRows() {
    Statement st;
    if (!st.prepare(db, "SELECT key, type, value FROM settings")) return false;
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
    return rc == SQLITE_DONE;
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

  // Runs an int statement that returns the new value; nullopt when it
  // matched no row, and the store plays on in memory after a failure.
  std::optional<std::int64_t> stepReturningInt(Statement& statement, std::string_view key,
                                               std::string_view what) {
    sqlite3_stmt* st = statement.get();
    std::optional<std::int64_t> result;
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      result = sqlite3_column_int64(st, 0);
      rc = sqlite3_step(st);
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE) {
      giveUp(fmt::format("cannot {} key \"{}\"", what, key), sqlite3_errstr(rc));
      return std::nullopt;
    }
    return result;
  }

  std::int32_t addInt(std::string_view key, std::int64_t delta, std::int32_t lowest,
                      std::int32_t highest) {
    delta = std::clamp<std::int64_t>(delta, -(std::int64_t{1} << 40), std::int64_t{1} << 40);
    const std::int32_t* held = find<std::int32_t>(key);
    std::int64_t sum = std::clamp<std::int64_t>((held ? *held : 0) + delta, lowest, highest);
    if (db) {
      sqlite3_stmt* st = add.get();
      bindText(st, 1, key);
      sqlite3_bind_int64(st, 2, delta);
      sqlite3_bind_int(st, 3, lowest);
      sqlite3_bind_int(st, 4, highest);
      // The stored value may have changed since it was read (another process
      // before this one held the profile): the database's sum counts.
      if (const auto stored = stepReturningInt(add, key, "add to")) sum = *stored;
    }
    values.insert_or_assign(std::string(key), Value(static_cast<std::int32_t>(sum)));
    return static_cast<std::int32_t>(sum);
  }

  bool trySpend(std::string_view key, std::int32_t amount) {
    if (amount <= 0) return false;
    const std::int32_t* held = find<std::int32_t>(key);
    if (!db) {
      if (!held || *held < amount) return false;
      values.insert_or_assign(std::string(key), Value(*held - amount));
      return true;
    }
    sqlite3_stmt* st = spend.get();
    bindText(st, 1, key);
    sqlite3_bind_int(st, 2, amount);
    const auto left = stepReturningInt(spend, key, "spend from");
    if (left) {
      values.insert_or_assign(std::string(key), Value(static_cast<std::int32_t>(*left)));
      return true;
    }
    if (!db) return trySpend(key, amount);  // the write failed: the store is in memory now
    return false;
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
  impl->open();
  return SettingsStore(std::move(impl));
}

SettingsStore SettingsStore::inMemory() {
  auto impl = std::make_unique<Impl>();
  if (sqlite3_open_v2(":memory:", &impl->db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      !impl->exec(kSchema) || !impl->prepareStatements())
    impl->giveUp("cannot open", "out of memory");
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

std::int32_t SettingsStore::addInt(std::string_view key, std::int64_t delta, std::int32_t lowest,
                                   std::int32_t highest) {
  return impl_->addInt(key, delta, lowest, highest);
}

bool SettingsStore::trySpend(std::string_view key, std::int32_t amount) {
  return impl_->trySpend(key, amount);
}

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

bool SettingsStore::readOnly() const { return impl_->readOnly; }

const std::filesystem::path& SettingsStore::path() const { return impl_->path; }

}  // namespace engine
