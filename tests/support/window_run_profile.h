#pragma once
// The profile a window run left behind (tests/support/WindowRun.cmake), opened
// for a check program: run on its own, a check has nothing to read.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/settings_store.h"
#include "profile/profile.h"

namespace test_support {

inline void openWindowRunProfile() {
  const char* file = std::getenv("KESTREL_WINDOW_RUN_PROFILE");
  ASSERT_NE(file, nullptr) << "KESTREL_WINDOW_RUN_PROFILE names the profile the window run left";
  kestrel::Profile::use(engine::SettingsStore::openFile(file));
}

}  // namespace test_support
