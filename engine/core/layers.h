#pragma once
// Layers 0-31 and the 32-bit masks that select them, shared by physics
// queries and camera culling. Scene files may write a mask as a number or as
// a list of layer names (["World", "Characters"]).

#include <array>
#include <cstdint>
#include <string_view>

namespace engine {

inline constexpr int kLayerCount = 32;

// The bits of a layer mask. A type of its own (not a plain integer) so that
// scene fields of this type read layer names; it converts to and from
// std::uint32_t wherever bits are combined.
struct LayerMask {
  std::uint32_t bits = 0;
  constexpr LayerMask() = default;
  constexpr LayerMask(std::uint32_t b) : bits(b) {}          // NOLINT: masks are written as numbers
  constexpr operator std::uint32_t() const { return bits; }  // NOLINT
  constexpr LayerMask& operator|=(std::uint32_t b) { return bits |= b, *this; }
  constexpr LayerMask& operator&=(std::uint32_t b) { return bits &= b, *this; }
};

inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
constexpr LayerMask layerBit(int layer) {
  return layer >= 0 && layer < kLayerCount ? LayerMask{std::uint32_t{1} << layer} : LayerMask{0};
}

// The layers the game uses by name; others are empty and written by number.
inline constexpr std::array<std::string_view, kLayerCount> kLayerNames = {
    "World",          // 0: ground, walls and damageable props
    "Breakable",      // 1: breakable props
    "IgnoreRaycast",  // 2: skipped by default ray queries
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "Player",  // 11: the player body
    "",
    "Characters",  // 13: what weapon rays damage and auto-fire aims at
    "",
    "",
    "",
    "",
    "Water",  // 18
    "",
    "PlayerLean",  // 20: the player's lean collider
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "FirstPersonWeapon",  // 31: drawn only by the weapon camera
};

// The layer with this name (without regard to case), or -1.
int layerNamed(std::string_view name);

}  // namespace engine
