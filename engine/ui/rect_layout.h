#pragma once
// Rect layout: where a UI element lands on the screen.
//
// Screen space is pixels, origin at the bottom-left corner, y up. A canvas lays its
// children out in canvas units (the reference resolution's pixels); the canvas scaler
// turns those into screen pixels. Every element has its own units: its parent's times
// its local scale, with the origin at its pivot. There is no rotation in UI layout.

#include <span>

#include "engine/core/math.h"

namespace engine {

struct Rect {
  Vector2 min;
  Vector2 max;

  static constexpr Rect fromPositionSize(Vector2 position, Vector2 size) {
    return {position, position + size};
  }
  constexpr float width() const { return max.x - min.x; }
  constexpr float height() const { return max.y - min.y; }
  constexpr Vector2 size() const { return max - min; }
  constexpr Vector2 center() const { return (min + max) * 0.5f; }
  constexpr bool empty() const { return !(max.x > min.x && max.y > min.y); }
  // Min edges inside, max edges outside: two rects that share an edge never both hold a
  // point, and an empty rect holds none.
  constexpr bool contains(Vector2 p) const {
    return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y;
  }
  // The overlap, or an empty rect.
  Rect intersect(const Rect& o) const;
  constexpr bool operator==(const Rect&) const = default;
};

// How an element sits in its parent. Positions and sizes in the parent's units.
struct RectLayout {
  Vector2 anchorMin{0.5f, 0.5f};  // 0..1 of the parent's rect
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};    // 0..1 of the element's own rect
  Vector2 anchoredPosition;     // pivot relative to the anchors' reference point
  Vector2 sizeDelta{100, 100};  // added to the span between the anchors
  Vector2 scale{1, 1};          // local scale; scales around the pivot, children too
};

// An element after layout.
struct Placement {
  Rect local;           // its rect in its own units; the pivot is at (0, 0)
  Vector2 origin;       // screen position of the pivot, pixels
  Vector2 scale{1, 1};  // screen pixels per unit of its own

  Vector2 toScreen(Vector2 local) const {
    return origin + Vector2{local.x * scale.x, local.y * scale.y};
  }
  // Into its own units; an axis of zero scale maps to 0.
  Vector2 toLocal(Vector2 screen) const;
  // Where it covers the screen; empty for zero size or zero scale.
  Rect screenRect() const;
};

Placement placeChild(const Placement& parent, const RectLayout& child);

// A screen-space canvas scaled from a reference resolution to the real screen.
struct CanvasScaler {
  enum class Mode {
    MatchWidthOrHeight,  // blend of the width and height ratios by `match`
    Expand,              // the whole reference area fits on the screen
    Shrink,              // the reference area covers the whole screen
  };
  Vector2 referenceResolution{1280, 720};
  Mode mode = Mode::Expand;
  float match = 0.5f;  // 0 width, 1 height (MatchWidthOrHeight)

  // Screen pixels per canvas unit; 1 for a degenerate screen or reference.
  float scaleFactor(Vector2 screenSize) const;
};

// The canvas's own rect covers the screen; its pivot is the screen's centre.
Placement placeCanvas(Vector2 screenSize, float scaleFactor);

// A rect that can take a touch. Targets are listed back to front, in draw order.
struct HitTarget {
  Rect rect;
  bool blocks = true;  // false: touches pass through it to what lies behind
};
// Index of the front-most target that holds `point` and blocks; -1 when none does.
int hitTest(std::span<const HitTarget> backToFront, Vector2 point);

}  // namespace engine
