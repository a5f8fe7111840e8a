#include "app/frame_pacer.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {
// A driver that says it syncs but lets frames run this much faster than the cap is not
// holding the rate (software renderers, some compositors).
constexpr double kVsyncSlack = 1.25;
constexpr double kSmoothing = 0.1;  // weight of the newest frame in the average
}  // namespace

double FramePacer::restAfter(double busy, const PacingConditions& c) {
  busy = std::isfinite(busy) ? std::max(0.0, busy) : 0.0;
  const bool inFront = c.focused && c.visible;
  const int rate = inFront ? std::max(1, c.frameRateCap) : kBackgroundFrameRate;
  const double period = 1.0 / rate;
  if (!inFront) return std::max(0.0, period - busy);

  averageBusy_ = averageBusy_ == 0 ? busy : averageBusy_ + kSmoothing * (busy - averageBusy_);
  // A frame that waited for the screen took at least a refresh; one that did not, less.
  vsyncHolds_ = c.vsync && averageBusy_ * kVsyncSlack * rate >= 1.0;
  if (vsyncHolds_) return 0;
  return std::max(0.0, period - busy);
}

}  // namespace kestrel
