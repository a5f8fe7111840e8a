#pragma once
// For tests of the engine's debug-build asserts: they only exist without NDEBUG (the asan preset
// builds with it), and the child runs the whole test again rather than forking a threaded process.

#include <gtest/gtest.h>

#include "engine/core/assert.h"

class AssertDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!engine::kAssertsEnabled) GTEST_SKIP() << "asserts are compiled out in this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};
