// Profiles: any bytes as the profile file, opened, read and written the way
// the game does; a file that is refused must be left as it was.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/settings_store.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  const fs::path file = kestrel_fuzz::scratchFolder() / "profile.db";
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    fs::remove(file.string() + suffix, ec);
  kestrel_fuzz::writeFile(file, data, size);
  engine::LogCapture quiet;
  {
    engine::SettingsStore store = engine::SettingsStore::openFile(file);
    (void)store.getInt("Dollars");
    (void)store.getFloat("Sensitivity");
    (void)store.getString("playerName");
    if (store.persistent()) {
      store.addInt("Dollars", 100, 0, INT32_MAX);
      store.trySpend("gold", 5);
      store.setString("playerName", "fuzz");
    } else if (size > 0) {
      // Refused (foreign, newer, damaged or unreadable) or read-only: untouched.
      std::ifstream in(file, std::ios::binary);
      const std::string now{std::istreambuf_iterator<char>(in), {}};
      if (now != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
    }
  }
  return 0;
}
