// A second game process on a profile, for the tests that need two:
//   profile_helper PROFILE KEY AMOUNT [HOLD_MS] [--as-nobody]
// Opens the profile, adds AMOUNT to the int KEY, keeps the profile open for
// HOLD_MS, and prints "<value> read-only|saved" on stdout.

#include <grp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/platform/settings_store.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: profile_helper PROFILE KEY AMOUNT [HOLD_MS] [--as-nobody]\n");
    return 2;
  }
  const int holdMs = argc > 4 ? std::atoi(argv[4]) : 0;
  // As root every file is writable: a read-only profile is only read-only to another user.
  if (argc > 5 && std::strcmp(argv[5], "--as-nobody") == 0) {
    const gid_t none[] = {65534};
    if (setgroups(1, none) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 3;
  }
  engine::SettingsStore store = engine::SettingsStore::openFile(argv[1]);
  const std::int32_t value = store.addInt(argv[2], std::atoi(argv[3]), 0, INT32_MAX);
  std::printf("%d %s\n", value, store.readOnly() ? "read-only" : "saved");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
  return 0;
}
