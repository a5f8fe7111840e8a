/*
 * Gives single objects small behaviours that run by themselves once the component is enabled or
 * started: a repeating scale tween, an endless alpha coroutine, a turn per frame, a time scale
 * reset and a sound. The components share no state with each other.
 */
#include "hud/effects/small_effects.h"

#include "engine/audio/audio_source.h"
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tween.h"
#include "profile/profile.h"

namespace kestrel {

void WarningAnimationController::reflect(engine::TypeBuilder& t) {
  t.operation("animate", &WarningAnimationController::animate);
}

void WarningAnimationController::onEnable() { callRepeating("animate", kPeriod, kPeriod); }

void WarningAnimationController::onDisable() { cancelCalls("animate"); }

void WarningAnimationController::animate() {
  // The tween needs a smaller start to grow from. Its 0.2 s ends well inside the 0.8 s period,
  // before the next pop.
  transform().setLocalScale(engine::Vector3::one() * 0.6f);
  runtime().system<engine::TweenSystem>().scaleTo(gameObject(), engine::Vector3::one(), 0.2f,
                                                  engine::Ease::OutBack);
}

void LevelBtnAnimationController::onEnable() { startRoutine("pulse", pulse()); }

engine::TimedRoutine LevelBtnAnimationController::pulse() {
  auto* image = getComponent<engine::Image>();
  if (!image) co_return;
  float target = kLow;
  for (;;) {
    co_await engine::waitFrame();
    image->color.a = engine::math::moveTowards(image->color.a, target, kRate * time().deltaTime());
    // moveTowards lands exactly on the target, so equality marks the turning point. One way is 0.7
    // at 1.5 per second, about 0.47 s.
    if (image->color.a == target) target = target == kLow ? 1.0f : kLow;
  }
}

void RotateFan::reflect(engine::TypeBuilder& t) { t.field("speed", &RotateFan::speed); }

void RotateFan::update() {
  // No delta time enters here: a speed of 1 gives 60 degrees a second at 60 frames.
  transform().setLocalRotation(transform().localRotation() *
                               engine::Quaternion::euler({0, 0, speed}));
}

void TimeScaleSetter::start() { runtime().time().setTimeScale(1); }

void PlaySounds::onEnable() {
  // A missing setting reads as 1, so sound is on by default.
  if (Profile::store().getInt("Sound", 1) != 1) return;
  if (auto* source = getComponent<engine::AudioSource>()) source->play();
}

}  // namespace kestrel
