#pragma once
// The player's profile: named 32-bit integers, 32-bit floats and texts that
// outlive the process.
//
// - Keys are case-sensitive: "sound" and "Sound" are two keys.
// - Every write is committed to disk before the setter returns, so a process
//   killed at any moment loses no completed write and leaves no broken file.
// - A key holds one type at a time; writing another type replaces it. Reading
//   it as a different type gives the caller's default, as if it were absent:
//   each key has one type in the game, so a mismatch is stale or foreign data,
//   and a guessed conversion would be worse than the default.
// - A profile that cannot be opened or written logs one line and the store
//   carries on in memory: the game plays with defaults and what it sets this
//   session. The file on disk is never deleted or rewritten to "repair" it.
// - A profile is known by its application id (or, from before the id, by its
//   one table): any other SQLite file, and one from a newer game, is refused
//   before anything is written to it.
// - One process at a time holds a profile. Another waits up to two seconds
//   for it, then reads the saved values and plays on without saving; so does
//   one whose profile file or folder cannot be written.
//
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class SettingType { Int, Float, String };

// What the profile location depends on, read from the process environment by
// fromProcess() and filled by hand in tests.
struct ProfileEnvironment {
  std::string profile;      // KESTREL_PROFILE: a file path
  std::string xdgDataHome;  // XDG_DATA_HOME: used only when absolute
  std::string home;         // HOME

  static ProfileEnvironment fromProcess();
};

// The flag, else KESTREL_PROFILE, else $XDG_DATA_HOME/kestrel/profile.db,
// else $HOME/.local/share/kestrel/profile.db; empty when there is no HOME.
std::filesystem::path resolveProfilePath(std::string_view flagPath, const ProfileEnvironment& env);

class SettingsStore {
 public:
  // Opens the profile at `path`, creating the file and its folders. Never
  // throws: on failure the store logs and keeps its values in memory.
  static SettingsStore openFile(const std::filesystem::path& path);
  // A fresh database that lives only as long as the store (tests).
  static SettingsStore inMemory();

  SettingsStore(SettingsStore&&) noexcept;
  SettingsStore& operator=(SettingsStore&&) noexcept;
  ~SettingsStore();

  std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const;
  float getFloat(std::string_view key, float fallback = 0.0f) const;
  std::string getString(std::string_view key, std::string_view fallback = {}) const;

  void setInt(std::string_view key, std::int32_t value);
  // Adds `delta` to the stored int (absent or of another type: 0) in one
  // update of the file, so a change another process made is never undone;
  // the sum is taken in 64 bits and kept within lowest..highest. Returns it.
  std::int32_t addInt(std::string_view key, std::int64_t delta, std::int32_t lowest,
                      std::int32_t highest);
  // Takes `amount` (> 0) from the stored int in one update, only when it is all there.
  bool trySpend(std::string_view key, std::int32_t amount);
  // NaN and infinities are refused with a log line; the stored value stays.
  void setFloat(std::string_view key, float value);
  void setString(std::string_view key, std::string_view value);

  bool hasKey(std::string_view key) const;
  std::optional<SettingType> typeOf(std::string_view key) const;
  void deleteKey(std::string_view key);

  // Writes are already durable; this folds the write-ahead log into the main
  // file. Returns whether the profile is still backed by disk.
  bool save();

  // False for an in-memory store and for a profile that failed to open or to
  // take a write (from then on nothing more reaches the disk).
  bool persistent() const;
  // The profile was read but is not written: another game holds it, or the
  // file or its folder cannot be written. One log line has said so.
  bool readOnly() const;
  const std::filesystem::path& path() const;

 private:
  struct Impl;
  explicit SettingsStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
