#pragma once
// Layers 0-31 and the 32-bit masks that select them, shared by physics
// queries and camera culling.

#include <cstdint>

namespace engine {

inline constexpr int kLayerCount = 32;
using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
constexpr LayerMask layerBit(int layer) {
  return layer >= 0 && layer < kLayerCount ? LayerMask{1} << layer : LayerMask{0};
}

}  // namespace engine
