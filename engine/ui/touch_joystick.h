#pragma once
// An on-screen stick. The finger that goes down on it steers it until it lifts; the stick
// reads as two axes in -1..1 and springs back to the centre on release. Each frame it also
// writes its axes as named pad axes, so a stick and a gamepad are read the same way.

#include <string>

#include "engine/core/component.h"
#include "engine/ui/widgets.h"

namespace engine {

class InputState;

class TouchJoystick : public Component, public PointerHandler {
  KESTREL_COMPONENT(TouchJoystick)

 public:
  // Fraction of the reach in which the stick reads 0; beyond it the reading rises from 0
  // to 1 at full reach.
  float deadZone = 0.1f;
  // Full reach, as a fraction of half the stick's size.
  float reach = 1;
  Ref<GameObject> knob;                            // moved with the finger (a RectTransform child)
  std::string horizontalAxis = "Joystick Move X";  // empty: not written
  std::string verticalAxis = "Joystick Move Y";

  float horizontal() const { return value_.x; }
  float vertical() const { return value_.y; }
  Vector2 value() const { return value_; }
  bool isHeld() const { return held_; }

  void onPointerDown(const PointerEvent& e) override;
  void onPointerDrag(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;

  // Called by the UI system once a frame, after the touches.
  void writeAxes(InputState& input) const;

  static void reflect(TypeBuilder& t);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  void follow(Vector2 screen);
  void centre();

  Vector2 value_;
  bool held_ = false;
  int finger_ = 0;
};

}  // namespace engine
