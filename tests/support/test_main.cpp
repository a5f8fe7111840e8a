/*
 * Runs the linked tests, pinning the graphics driver before GoogleTest starts.
 */
#include <gtest/gtest.h>

#include "engine/platform/driver_pin.h"

int main(int argc, char** argv) {
  engine::pinGraphicsDriverForLeakChecks();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
