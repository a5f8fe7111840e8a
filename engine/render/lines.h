#pragma once
// Line strips as camera-facing ribbons: the geometry the renderer draws for
// tracers, built on the CPU so its shape is checkable headless.

#include <vector>

#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/render/frame.h"

namespace engine {

struct LineVertex {
  Vector3 position;
  Color color;
};

// Appends two triangles per segment (six vertices) to `out`; strips with
// fewer than two distinct points add nothing. Widths and colours blend from
// the first point to the last by distance along the strip.
void buildLineRibbon(const LineStrip& strip, Vector3 cameraPosition, std::vector<LineVertex>& out);

}  // namespace engine
