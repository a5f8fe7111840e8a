#pragma once
// The built-in sprites: icons described as shapes in the unit square (0,0 bottom-left,
// 1,1 top-right), so the game ships no art it did not make. The renderer turns them into
// textures with rasterizeSprite.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct SpriteShape {
  enum class Kind : std::uint8_t {
    Circle,   // center, radius
    Ring,     // center, radius (outer), innerRadius
    Polygon,  // points, any simple polygon
    Segment,  // points[0] to points[1], width
  };
  Kind kind = Kind::Circle;
  bool cut = false;  // clears what earlier shapes covered instead of adding
  Vector2 center;
  float radius = 0;
  float innerRadius = 0;
  std::vector<Vector2> points;
  float width = 0;

  bool contains(Vector2 p) const;
};

struct BuiltinSprite {
  std::string_view name;
  Vector2 nativeSize;               // canvas units
  std::vector<SpriteShape> shapes;  // in order; later shapes paint over earlier ones
};

std::span<const BuiltinSprite> builtinSprites();
// Null for an unknown name.
const BuiltinSprite* findBuiltinSprite(std::string_view name);

// Whether a point of the unit square is inside the sprite.
bool spriteCovers(const BuiltinSprite& sprite, Vector2 uv);
// Coverage mask, `width` x `height`, one byte per pixel (0..255), first row at the top
// as textures are stored; each pixel averages 4x4 samples.
std::vector<std::uint8_t> rasterizeSprite(const BuiltinSprite& sprite, int width, int height);

}  // namespace engine
