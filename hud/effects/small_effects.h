#pragma once
// The small per-object effects: pulses, a turning prop, the scene-start time
// scale and the enable sound.
#include "engine/core/component.h"

namespace kestrel {

// Every 0.8 s the element pops from 0.6 back to full size.
class WarningAnimationController : public engine::Component {
  KESTREL_COMPONENT(WarningAnimationController)

 public:
  static constexpr float kPeriod = 0.8f;
  void animate();
  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;
  void onDisable() override;
};

// The image's alpha breathes between 1 and 0.3 while enabled.
class LevelBtnAnimationController : public engine::Component {
  KESTREL_COMPONENT(LevelBtnAnimationController)

 public:
  static constexpr float kLow = 0.3f;
  static constexpr float kRate = 1.5f;  // alpha per second
  static void reflect(engine::TypeBuilder&) {}

 protected:
  void onEnable() override;

 private:
  engine::TimedRoutine pulse();
};

// Turns about its own z axis by `speed` degrees each frame.
class RotateFan : public engine::Component {
  KESTREL_COMPONENT(RotateFan)

 public:
  float speed = 1;
  static void reflect(engine::TypeBuilder& t);

 protected:
  void update() override;
};

// The clock runs at its normal rate when the scene starts.
class TimeScaleSetter : public engine::Component {
  KESTREL_COMPONENT(TimeScaleSetter)

 public:
  static void reflect(engine::TypeBuilder&) {}

 protected:
  void start() override;
};

// Plays its object's sound each time it is enabled, when the sound is on.
class PlaySounds : public engine::Component {
  KESTREL_COMPONENT_NAMED(PlaySounds, "playSounds")

 public:
  static void reflect(engine::TypeBuilder&) {}

 protected:
  void onEnable() override;
};

}  // namespace kestrel
