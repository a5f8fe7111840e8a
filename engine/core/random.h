#pragma once
// Seedable, platform-independent random numbers (xoshiro128**).
// Whole-number ranges include the lower bound and exclude the upper one (an
// empty range gives the lower bound); real-number ranges include both ends.

#include <cstdint>

#include "engine/core/math.h"

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { setSeed(seed); }
  void setSeed(uint64_t seed);

  uint32_t nextU32();
  // 0..1, both ends included.
  float value();
  int range(int minInclusive, int maxExclusive);
  float range(float minInclusive, float maxInclusive);
  Vector2 insideUnitCircle();
  Vector3 insideUnitSphere();
  Vector3 onUnitSphere();

 private:
  uint32_t s_[4];
};

}  // namespace engine
