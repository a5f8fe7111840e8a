/*
 * Turns a polyline into a world-space triangle list, moving each point to both sides at right
 * angles to the view so that the strip shows its full width to the camera.
 */
#include "engine/render/lines.h"

#include <algorithm>

namespace engine {

void buildLineRibbon(const LineStrip& strip, Vector3 cameraPosition, std::vector<LineVertex>& out) {
  const std::vector<Vector3>& p = strip.points;
  if (p.size() < 2) return;
  float total = 0.0f;
  for (size_t i = 1; i < p.size(); ++i) total += Vector3::distance(p[i - 1], p[i]);
  // Coinciding points have no direction, and the division by total below would fail.
  if (total <= math::kEpsilon) return;

  // Each point's sideways offset: across the strip and facing the camera.
  std::vector<Vector3> side(p.size());
  std::vector<Color> color(p.size());
  float along = 0.0f;
  Vector3 lastSide = Vector3::right();
  for (size_t i = 0; i < p.size(); ++i) {
    if (i > 0) along += Vector3::distance(p[i - 1], p[i]);
    // Spans both neighbours, so the two segments at a bend share one edge without a gap; an end
    // point uses its single segment.
    const Vector3 tangent = (p[std::min(i + 1, p.size() - 1)] - p[i > 0 ? i - 1 : 0]).normalized();
    Vector3 s = Vector3::cross(tangent, cameraPosition - p[i]).normalized();
    if (s == Vector3::zero()) s = lastSide;  // looking straight down the line
    lastSide = s;
    const float t = along / total;
    side[i] = s * (math::lerp(strip.startWidth, strip.endWidth, t) * 0.5f);
    color[i] = Color::lerp(strip.startColor, strip.endColor, t);
  }
  // Six vertices per segment: 4 points make 18.
  out.reserve(out.size() + (p.size() - 1) * 6);
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    const LineVertex a{p[i] - side[i], color[i]}, b{p[i] + side[i], color[i]};
    const LineVertex c{p[i + 1] + side[i + 1], color[i + 1]},
        d{p[i + 1] - side[i + 1], color[i + 1]};
    out.insert(out.end(), {a, b, c, a, c, d});
  }
}

}  // namespace engine
