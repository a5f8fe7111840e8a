/*
 * Steps the alpha of one graphic at a fixed rate on the scaled game clock. Each onEnable stops the
 * component's earlier routines, sets the starting alpha and starts a new fade, so enabling again
 * replays it. The components differ in start, target and rate, and share the fadeAlpha coroutine.
 */
#include "hud/effects/fades.h"

#include "engine/core/math.h"
#include "engine/ui/graphic.h"

namespace kestrel {

namespace {

// Moves `alpha` toward `target` at `rate` per second, one step per frame.
engine::TimedRoutine fadeAlpha(engine::Component& self, engine::Ref<engine::Graphic> graphic,
                               float target, float rate) {
  // Comparing floats exactly works because moveTowards returns the target itself once a step
  // covers the rest. The target must lie in 0..1, or the clamp would keep alpha from reaching it.
  while (graphic && graphic->color.a != target) {
    graphic->color.a = engine::math::clamp01(
        engine::math::moveTowards(graphic->color.a, target, rate * self.time().deltaTime()));
    if (graphic->color.a != target) co_await engine::waitFrame();
  }
}

}  // namespace

void FadeInController::reflect(engine::TypeBuilder& t) {
  t.field("text", &FadeInController::text)
      .field("image", &FadeInController::image)
      .field("col", &FadeInController::col)
      .field("targetAlpha", &FadeInController::targetAlpha);
}

engine::Color* FadeInController::shown() {
  if (image) return &image->color;
  if (text) return &text->color;
  return nullptr;
}

void FadeInController::onEnable() {
  if (!image) image = getComponent<engine::Image>();
  if (!image && !text) text = getComponent<engine::Text>();
  engine::Color* c = shown();
  if (!c) return;
  // Read before alpha is cleared below. With a design of 0.8 and a fade cut off at 0.3, the next
  // enable still aims for 0.8.
  if (!designAlpha_) designAlpha_ = engine::math::clamp01(c->a);
  col = *c;
  targetAlpha = *designAlpha_;
  c->a = 0;
  stopAllRoutines();
  startRoutine("fade", fade());
}

engine::TimedRoutine FadeInController::fade() {
  engine::Ref<engine::Graphic> graphic;
  if (image)
    graphic = image.get();
  else if (text)
    graphic = text.get();
  co_await fadeAlpha(*this, graphic, engine::math::clamp01(targetAlpha), kRate);
}

void BlackFadeInController::onEnable() {
  stopAllRoutines();
  if (auto* image = getComponent<engine::Image>()) image->color = {0, 0, 0, 0};
  startRoutine("fade", fade());
}

engine::TimedRoutine BlackFadeInController::fade() {
  // From 0 to 1 at 0.75 per second takes about 1.33 s.
  co_await fadeAlpha(*this, getComponent<engine::Image>(), 1, kRate);
}

void FadeOutController::onEnable() {
  stopAllRoutines();
  if (auto* image = getComponent<engine::Image>()) image->color = {0, 0, 0, 1};
  startRoutine("fade", fade());
}

engine::TimedRoutine FadeOutController::fade() {
  // From 1 to 0 at 0.5 per second takes 2 s.
  co_await fadeAlpha(*this, getComponent<engine::Image>(), 0, kRate);
}

}  // namespace kestrel
