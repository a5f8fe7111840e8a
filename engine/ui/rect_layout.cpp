/*
 * Turns anchors, pivots and scales into screen pixels and finds which rect a touch lands on.
 * placeCanvas makes the root placement from the screen size and a scale factor such as
 * CanvasScaler gives; placeChild derives a child from its parent's placement, so parents have to
 * be placed first.
 */
#include "engine/ui/rect_layout.h"

#include <algorithm>
#include <cmath>

namespace engine {

Rect Rect::intersect(const Rect& o) const {
  Rect r{{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
         {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
  // Rects that lie apart would leave max below min; collapsing to a point keeps width and height
  // from going negative.
  if (r.empty()) return {r.min, r.min};
  return r;
}

Vector2 Placement::toLocal(Vector2 screen) const {
  return {math::safeDivide(screen.x - origin.x, scale.x),
          math::safeDivide(screen.y - origin.y, scale.y)};
}

Rect Placement::screenRect() const {
  if (local.empty()) return {origin, origin};
  const Vector2 a = toScreen(local.min);
  const Vector2 b = toScreen(local.max);
  // A negative scale mirrors the rect; it still covers the same pixels.
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

Placement placeChild(const Placement& parent, const RectLayout& child) {
  const Vector2 span = parent.local.size();
  const Vector2 anchorMin =
      parent.local.min + Vector2{child.anchorMin.x * span.x, child.anchorMin.y * span.y};
  const Vector2 anchorMax =
      parent.local.min + Vector2{child.anchorMax.x * span.x, child.anchorMax.y * span.y};
  const Vector2 between = anchorMax - anchorMin;
  const Vector2 reference =
      anchorMin + Vector2{between.x * child.pivot.x, between.y * child.pivot.y};
  const Vector2 pivotInParent = reference + child.anchoredPosition;
  // Anchors at 0 and 1 across a parent 200 units wide with a sizeDelta of -20 give 180; with pivot
  // 0.5 and no offset, 10 units stay free on each side.
  const Vector2 size = between + child.sizeDelta;

  Placement p;
  // Measured from the pivot: width 100 with pivot 0.25 spans -25 to 75.
  p.local.min = {-size.x * child.pivot.x, -size.y * child.pivot.y};
  p.local.max = {size.x * (1 - child.pivot.x), size.y * (1 - child.pivot.y)};
  p.origin = parent.toScreen(pivotInParent);
  // Scales multiply down the tree. A product that is not finite becomes 0, so the element covers
  // nothing instead of passing NaN to its children.
  p.scale = {math::finiteOr(parent.scale.x * child.scale.x, 0),
             math::finiteOr(parent.scale.y * child.scale.y, 0)};
  return p;
}

float CanvasScaler::scaleFactor(Vector2 screenSize) const {
  const Vector2 ref = referenceResolution;
  // Negating the whole test makes NaN sizes return 1 as well.
  if (!(screenSize.x > 0 && screenSize.y > 0 && ref.x > 0 && ref.y > 0)) return 1;
  const float wr = screenSize.x / ref.x;
  const float hr = screenSize.y / ref.y;
  switch (mode) {
    case Mode::Expand:
      return std::min(wr, hr);
    case Mode::Shrink:
      return std::max(wr, hr);
    case Mode::MatchWidthOrHeight: {
      // Blend in log space, so that half way between twice and half is one.
      const float t = math::clamp01(match);
      return std::exp2(math::lerp(std::log2(wr), std::log2(hr), t));
    }
  }
  return 1;
}

Placement placeCanvas(Vector2 screenSize, float scaleFactor) {
  const float s = scaleFactor > 0 && std::isfinite(scaleFactor) ? scaleFactor : 1.0f;
  // A 1920x1080 screen at factor 1.5 is 1280x720 canvas units, so local runs from (-640, -360) to
  // (640, 360).
  const Vector2 size = screenSize / s;
  Placement p;
  p.local = {size * -0.5f, size * 0.5f};
  p.origin = screenSize * 0.5f;
  p.scale = {s, s};
  return p;
}

int hitTest(std::span<const HitTarget> backToFront, Vector2 point) {
  // The index is tested before it is lowered, so it stops at 0 without wrapping, and an empty list
  // goes straight to -1.
  for (std::size_t i = backToFront.size(); i-- > 0;) {
    const HitTarget& t = backToFront[i];
    if (t.blocks && t.rect.contains(point)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace engine
