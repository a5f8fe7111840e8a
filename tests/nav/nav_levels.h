#pragma once
// Small test levels, each a floor whose top is at y = 0 plus what makes it interesting.

#include <algorithm>
#include <cmath>

#include "engine/nav/nav_geometry.h"

namespace engine::nav_test {

inline void addFloor(NavGeometry& g, Vector3 center, float sizeX, float sizeZ) {
  g.addBox(center + Vector3{0, -0.1f, 0}, {sizeX, 0.2f, sizeZ});
}

// A 20 x 20 m floor with a wall across its middle from x = -6 to 6: from z = -5 to z = 5
// the way leads round one end of the wall.
inline constexpr Vector3 kWallCenter{0, 1, 0};
inline constexpr Vector3 kWallSize{12, 2, 1};
inline NavGeometry floorWithWall() {
  NavGeometry g;
  addFloor(g, {0, 0, 0}, 20, 20);
  g.addBox(kWallCenter, kWallSize);
  return g;
}

// Two 9 x 10 m floors with a 2 m gap between x = -1 and x = 1.
inline NavGeometry twoIslands() {
  NavGeometry g;
  addFloor(g, {-5.5f, 0, 0}, 9, 10);
  addFloor(g, {5.5f, 0, 0}, 9, 10);
  return g;
}

// A floor, a ramp up from z = 0 to z = 6 and a platform 1.5 m high from z = 6 to z = 10.
inline constexpr float kPlatformHeight = 1.5f;
inline NavGeometry rampToPlatform() {
  NavGeometry g;
  addFloor(g, {0, 0, 0}, 10, 20);
  g.addRamp({0, kPlatformHeight / 2, 3}, {4, kPlatformHeight, 6});
  g.addBox({0, kPlatformHeight / 2, 8}, {4, kPlatformHeight, 4});
  return g;
}

// Horizontal distance from `p` to a box's footprint; 0 inside it.
inline float clearance(Vector3 p, Vector3 center, Vector3 size) {
  const float dx = std::max(0.0f, std::fabs(p.x - center.x) - size.x / 2);
  const float dz = std::max(0.0f, std::fabs(p.z - center.z) - size.z / 2);
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace engine::nav_test
