/*
 * Moves a canvas group's alpha toward a target a little each frame and snaps it there once it is
 * within kTolerance. setAlpha records the request and raises isFading, update does the smoothing,
 * and land ends the fade. currentVelocity carries over between frames and through a setAlpha made
 * mid-fade.
 */
#include "hud/effects/fade_in_out.h"

#include <cmath>

#include "engine/core/math.h"
#include "engine/ui/canvas.h"

namespace kestrel {

void FadeInOut::reflect(engine::TypeBuilder& t) {
  t.field("canvasGroup", &FadeInOut::canvasGroup)
      .field("isFading", &FadeInOut::isFading)
      .field("currentVelocity", &FadeInOut::currentVelocity)
      .field("timeToFade", &FadeInOut::timeToFade)
      .field("targetAlpha", &FadeInOut::targetAlpha)
      .field("useStart", &FadeInOut::useStart);
}

bool FadeInOut::isApproximately(float a, float b, float tolerance) {
  return std::fabs(a - b) < tolerance;
}

void FadeInOut::awake() {
  if (!canvasGroup) canvasGroup = getComponent<engine::CanvasGroup>();
}

void FadeInOut::start() {
  if (!useStart || !canvasGroup) return;
  canvasGroup->alpha = engine::math::clamp01(targetAlpha);
  canvasGroup->blocksRaycasts = false;
}

void FadeInOut::setAlpha(float val, float tVal) {
  // A NaN target would fail the tolerance test on each frame and the fade would not end, so
  // non-finite values become 0.
  targetAlpha = std::isfinite(val) ? engine::math::clamp01(val) : 0.0f;
  timeToFade = std::isfinite(tVal) ? tVal : 0.0f;
  isFading = true;
}

void FadeInOut::land() {
  // The exact value matters: the tests for 1 and 0 below would miss 0.995. A target such as 0.5
  // leaves blocksRaycasts unchanged.
  canvasGroup->alpha = targetAlpha;
  isFading = false;
  currentVelocity = 0;
  if (targetAlpha == 1) canvasGroup->blocksRaycasts = true;
  if (targetAlpha == 0) canvasGroup->blocksRaycasts = false;
}

void FadeInOut::update() {
  if (!isFading || !canvasGroup) return;
  // No smoothing time, no division: the fade lands.
  if (timeToFade <= 0 || isApproximately(canvasGroup->alpha, targetAlpha, kTolerance)) {
    land();
    return;
  }
  canvasGroup->alpha = engine::math::clamp01(engine::math::smoothDamp(
      canvasGroup->alpha, targetAlpha, currentVelocity, timeToFade, time().deltaTime()));
  if (isApproximately(canvasGroup->alpha, targetAlpha, kTolerance)) land();
}

}  // namespace kestrel
