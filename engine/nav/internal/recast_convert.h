#pragma once
// Conversions between engine math and Recast/Detour's float triples. Private to engine/nav.
// Both use y up and the same axes, so a point converts component by component.

#ifndef KESTREL_ENGINE_INTERNALS
#error "private to the engine and its benchmarks: include engine/nav/nav_mesh.h"
#endif

#include <array>

#include "engine/core/math.h"

namespace engine::nav_detail {

inline std::array<float, 3> toRecast(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 fromRecast(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace engine::nav_detail
