/*
 * Keeps a table of small icons, each an ordered list of shapes, and turns them into coverage
 * masks. The table is built on the first call to builtinSprites and then stays unchanged, and
 * findBuiltinSprite hands out pointers into it. For a given point, spriteCovers walks the shapes
 * in order and the last one that contains the point decides; rasterizeSprite averages many such
 * answers into each pixel. The order of shapes within a sprite therefore matters, above all around
 * cuts.
 */
#include "engine/ui/sprites.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

using Kind = SpriteShape::Kind;

SpriteShape circle(Vector2 c, float r, bool cut = false) {
  SpriteShape s;
  s.kind = Kind::Circle;
  s.center = c;
  s.radius = r;
  s.cut = cut;
  return s;
}
SpriteShape ring(Vector2 c, float outer, float inner, bool cut = false) {
  // Both kinds read center and radius, so a ring is a circle with its kind changed and an inner
  // radius added.
  SpriteShape s = circle(c, outer, cut);
  s.kind = Kind::Ring;
  s.innerRadius = inner;
  return s;
}
SpriteShape polygon(std::vector<Vector2> points, bool cut = false) {
  SpriteShape s;
  s.kind = Kind::Polygon;
  s.points = std::move(points);
  s.cut = cut;
  return s;
}
SpriteShape box(Vector2 min, Vector2 max, bool cut = false) {
  // The corners go round the box in order; swapping two neighbours would make the edges cross and
  // leave part of the box uncovered.
  return polygon({min, {max.x, min.y}, max, {min.x, max.y}}, cut);
}
SpriteShape segment(Vector2 a, Vector2 b, float width, bool cut = false) {
  SpriteShape s;
  s.kind = Kind::Segment;
  s.points = {a, b};
  s.width = width;
  s.cut = cut;
  return s;
}
// Walks counter-clockwise from straight up, alternating tips and notches. With 5 tips the step is
// 36 degrees: a tip at 90, a notch at 126, the next tip at 162.
std::vector<Vector2> starPoints(Vector2 c, float outer, float inner, int tips) {
  std::vector<Vector2> p;
  for (int i = 0; i < tips * 2; ++i) {
    const float a = math::kPi / 2 + static_cast<float>(i) * math::kPi / static_cast<float>(tips);
    const float r = i % 2 == 0 ? outer : inner;
    p.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return p;
}
// The speaker body alone, as a new list on each call, so that both sound sprites can append to
// their own copy.
std::vector<SpriteShape> speaker() {
  return {polygon({{0.08f, 0.36f},
                   {0.26f, 0.36f},
                   {0.5f, 0.14f},
                   {0.5f, 0.86f},
                   {0.26f, 0.64f},
                   {0.08f, 0.64f}})};
}

// Coordinates are fractions of the sprite, whatever its native size, so in a sprite that is not
// square the shapes stretch with it.
std::vector<BuiltinSprite> makeSprites() {
  const Vector2 mid{0.5f, 0.5f};
  std::vector<BuiltinSprite> s;
  s.push_back({"square", {32, 32}, {box({0, 0}, {1, 1})}});
  s.push_back({"circle", {64, 64}, {circle(mid, 0.5f)}});
  // A figure down on its haunches over a bar: the crouch button.
  s.push_back(
      {"crouch",
       {64, 64},
       {circle({0.6f, 0.8f}, 0.12f), segment({0.56f, 0.64f}, {0.36f, 0.42f}, 0.15f),
        segment({0.36f, 0.42f}, {0.7f, 0.36f}, 0.13f),
        segment({0.7f, 0.36f}, {0.62f, 0.14f}, 0.12f), segment({0.5f, 0.58f}, {0.76f, 0.5f}, 0.09f),
        box({0.08f, 0.02f}, {0.92f, 0.08f})}});
  s.push_back({"ring", {64, 64}, {ring(mid, 0.5f, 0.38f)}});
  // Two boxes form a cross and the four circles fill its corners. At 128x64 the radius of 0.1
  // covers 12.8 by 6.4 pixels, so the corners are elliptical.
  s.push_back(
      {"rounded_panel",
       {128, 64},
       {box({0.1f, 0}, {0.9f, 1}), box({0, 0.1f}, {1, 0.9f}), circle({0.1f, 0.1f}, 0.1f),
        circle({0.9f, 0.1f}, 0.1f), circle({0.9f, 0.9f}, 0.1f), circle({0.1f, 0.9f}, 0.1f)}});
  s.push_back({"triangle", {48, 48}, {polygon({{0.05f, 0.1f}, {0.95f, 0.1f}, {0.5f, 0.9f}})}});
  s.push_back(
      {"arrow", {32, 32}, {polygon({{0.5f, 1}, {0.9f, 0.1f}, {0.5f, 0.3f}, {0.1f, 0.1f}})}});
  // The dot ends at radius 0.32 and the ring starts at 0.42, which leaves a clear gap of 0.1
  // between them, 2.4 pixels at 24 wide.
  s.push_back({"enemy_dot", {24, 24}, {circle(mid, 0.32f), ring(mid, 0.5f, 0.42f)}});
  s.push_back({"star", {48, 48}, {polygon(starPoints(mid, 0.5f, 0.2f, 5))}});
  s.push_back({"close",
               {48, 48},
               {segment({0.15f, 0.15f}, {0.85f, 0.85f}, 0.18f),
                segment({0.15f, 0.85f}, {0.85f, 0.15f}, 0.18f)}});
  s.push_back(
      {"plus",
       {48, 48},
       {segment({0.5f, 0.1f}, {0.5f, 0.9f}, 0.2f), segment({0.1f, 0.5f}, {0.9f, 0.5f}, 0.2f)}});
  s.push_back(
      {"check",
       {48, 48},
       {segment({0.1f, 0.5f}, {0.4f, 0.2f}, 0.16f), segment({0.4f, 0.2f}, {0.9f, 0.85f}, 0.16f)}});
  s.push_back(
      {"pause", {64, 64}, {box({0.2f, 0.1f}, {0.4f, 0.9f}), box({0.6f, 0.1f}, {0.8f, 0.9f})}});
  s.push_back({"play", {64, 64}, {polygon({{0.2f, 0.1f}, {0.9f, 0.5f}, {0.2f, 0.9f}})}});
  s.push_back({"crosshair",
               {96, 96},
               {ring(mid, 0.4f, 0.33f), segment({0.5f, 0.62f}, {0.5f, 1}, 0.07f),
                segment({0.5f, 0}, {0.5f, 0.38f}, 0.07f), segment({0, 0.5f}, {0.38f, 0.5f}, 0.07f),
                segment({0.62f, 0.5f}, {1, 0.5f}, 0.07f), circle(mid, 0.05f)}});
  s.push_back({"grenade",
               {64, 64},
               {circle({0.45f, 0.38f}, 0.32f), box({0.35f, 0.66f}, {0.6f, 0.82f}),
                segment({0.6f, 0.8f}, {0.85f, 0.55f}, 0.08f), ring({0.28f, 0.82f}, 0.1f, 0.05f)}});
  s.push_back({"bomb",
               {64, 64},
               {circle({0.42f, 0.4f}, 0.36f), segment({0.62f, 0.68f}, {0.78f, 0.86f}, 0.07f),
                polygon(starPoints({0.84f, 0.9f}, 0.12f, 0.05f, 5))}});
  // A folded sheet whose two folds are cuts, so they come after the polygon they clear. With its
  // round ends the left fold spans y 0.10 to 0.84, inside the sheet's 0.05 to 0.85 at that x, so
  // the panels stay joined at the edges.
  s.push_back({"map",
               {64, 64},
               {polygon({{0.05f, 0.15f},
                         {0.35f, 0.05f},
                         {0.65f, 0.15f},
                         {0.95f, 0.05f},
                         {0.95f, 0.85f},
                         {0.65f, 0.95f},
                         {0.35f, 0.85f},
                         {0.05f, 0.95f}}),
                segment({0.35f, 0.12f}, {0.35f, 0.82f}, 0.04f, true),
                segment({0.65f, 0.18f}, {0.65f, 0.88f}, 0.04f, true)}});
  {
    std::vector<SpriteShape> on = speaker();
    on.push_back(ring({0.5f, 0.5f}, 0.32f, 0.24f));
    on.push_back(ring({0.5f, 0.5f}, 0.46f, 0.38f));
    on.push_back(box({0, 0}, {0.56f, 1}, true));  // keep only the right halves of the waves
    // The cut reaches x = 0.56 and so clears the whole speaker too, whose right edge is at 0.5;
    // painting the body again after the cut restores it.
    on.push_back(speaker().front());
    s.push_back({"sound_on", {64, 64}, std::move(on)});
    std::vector<SpriteShape> off = speaker();
    off.push_back(segment({0.6f, 0.35f}, {0.9f, 0.65f}, 0.08f));
    off.push_back(segment({0.6f, 0.65f}, {0.9f, 0.35f}, 0.08f));
    s.push_back({"sound_off", {64, 64}, std::move(off)});
  }
  s.push_back({"joystick_base", {256, 256}, {ring(mid, 0.5f, 0.46f), circle(mid, 0.12f)}});
  s.push_back({"joystick_knob", {96, 96}, {circle(mid, 0.5f)}});
  // The wedge opening from the centre to the right edge cuts a gap in the ring. The arrow head is
  // listed after it, so the cut leaves the head whole.
  s.push_back({"reload",
               {64, 64},
               {ring(mid, 0.42f, 0.3f), polygon({{0.5f, 0.5f}, {1, 0.62f}, {1, 1}}, true),
                polygon({{0.66f, 0.98f}, {0.98f, 0.62f}, {0.6f, 0.6f}})}});
  s.push_back(
      {"zoom",
       {64, 64},
       {ring({0.42f, 0.58f}, 0.34f, 0.25f), segment({0.64f, 0.34f}, {0.92f, 0.06f}, 0.12f)}});
  s.push_back({"hostage",
               {48, 48},
               {circle({0.5f, 0.78f}, 0.17f),
                polygon({{0.2f, 0}, {0.8f, 0}, {0.72f, 0.55f}, {0.28f, 0.55f}})}});
  // The cut ring leaves a clear groove between radius 0.3 and 0.36, with the disc covered on both
  // sides of it.
  s.push_back({"coin", {48, 48}, {circle(mid, 0.5f), ring(mid, 0.36f, 0.3f, true)}});
  // The lower part of the ring merges into the box, leaving an arch above it; the small circle
  // comes last to cut a hole in the body.
  s.push_back({"lock",
               {48, 48},
               {box({0.18f, 0.05f}, {0.82f, 0.55f}), ring({0.5f, 0.6f}, 0.26f, 0.16f),
                circle({0.5f, 0.3f}, 0.07f, true)}});
  s.push_back({"heart",
               {48, 48},
               {circle({0.3f, 0.66f}, 0.22f), circle({0.7f, 0.66f}, 0.22f),
                polygon({{0.1f, 0.58f}, {0.9f, 0.58f}, {0.5f, 0.06f}})}});
  return s;
}

// Projects p onto the line through a and b and clamps to the ends, so a point past an end is
// measured to that end. This is what gives segments round caps. When a equals b, t stays 0 and the
// result is the distance to that single point.
float distanceToSegment(Vector2 p, Vector2 a, Vector2 b) {
  const Vector2 ab = b - a;
  const float len2 = ab.sqrMagnitude();
  const float t = len2 > 0 ? math::clamp01(Vector2::dot(p - a, ab) / len2) : 0.0f;
  return Vector2::distance(p, a + ab * t);
}

}  // namespace

bool SpriteShape::contains(Vector2 p) const {
  switch (kind) {
    case Kind::Circle:
      return (p - center).sqrMagnitude() <= radius * radius;
    case Kind::Ring: {
      const float d2 = (p - center).sqrMagnitude();
      // Both edges count as inside. Comparing squares avoids a square root per sample.
      return d2 <= radius * radius && d2 >= innerRadius * innerRadius;
    }
    case Kind::Polygon: {
      bool inside = false;  // even-odd rule
      // j trails i by one, starting at the last point, so the closing edge is tested too. With no
      // points j wraps round, but the body never runs and nothing is inside.
      for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Vector2 a = points[i], b = points[j];
        // Counts edges crossed to the right of p. The first test is false for a horizontal edge,
        // which also keeps the division from having a zero divisor, and it counts a vertex exactly
        // at p.y as below or level for both of its edges alike.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
          inside = !inside;
        }
      }
      return inside;
    }
    case Kind::Segment:
      // The size check comes first because points[1] must exist before it is read; any other count
      // contains nothing.
      return points.size() == 2 && distanceToSegment(p, points[0], points[1]) <= width / 2;
  }
  return false;
}

std::span<const BuiltinSprite> builtinSprites() {
  // Initialised once, even if several threads call at the same time. Pointers into the vector stay
  // valid because it is never changed afterwards.
  static const std::vector<BuiltinSprite> sprites = makeSprites();
  return sprites;
}

const BuiltinSprite* findBuiltinSprite(std::string_view name) {
  for (const BuiltinSprite& s : builtinSprites()) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

bool spriteCovers(const BuiltinSprite& sprite, Vector2 uv) {
  bool covered = false;
  for (const SpriteShape& shape : sprite.shapes) {
    // In the coin, a point 0.33 from the centre is covered by the disc and then cleared by the cut
    // ring.
    if (shape.contains(uv)) covered = !shape.cut;
  }
  return covered;
}

std::vector<std::uint8_t> rasterizeSprite(const BuiltinSprite& sprite, int width, int height) {
  // Negative sizes give an empty mask; cast to size_t unchanged, they would ask for an enormous
  // buffer.
  width = std::max(0, width);
  height = std::max(0, height);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  constexpr int kSamples = 4;
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) {
      int hits = 0;
      for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
          // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel on each axis. The vertical
          // one is subtracted from 1 because rows run downwards while the shapes have y up.
          const Vector2 uv{
              (static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / kSamples) /
                  static_cast<float>(width),
              1 - (static_cast<float>(row) + (static_cast<float>(j) + 0.5f) / kSamples) /
                      static_cast<float>(height)};
          if (spriteCovers(sprite, uv)) ++hits;
        }
      }
      // Maps 0..16 hits to 0..255, rounding to nearest: 8 hits give (2040 + 8) / 16 = 128, and 16
      // give 255.
      out[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
          static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>((hits * 255 + kSamples * kSamples / 2) / (kSamples * kSamples));
    }
  }
  return out;
}

}  // namespace engine
