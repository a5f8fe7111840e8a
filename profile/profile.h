#pragma once
// The player's profile: the one SettingsStore the whole game reads and
// writes. The program opens it on disk; tests give each case a fresh one in
// memory. Until one is set, an in-memory store stands in.

#include "engine/platform/settings_store.h"

namespace kestrel {

class Profile {
 public:
  static engine::SettingsStore& store();
  // Takes ownership; the previous store is closed.
  static void use(engine::SettingsStore store);
  // A fresh in-memory profile (tests).
  static void reset();
};

}  // namespace kestrel
