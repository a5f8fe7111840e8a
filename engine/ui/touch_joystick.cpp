/*
 * Turns one finger's position over a rect into a two-axis reading and moves a knob to match. The
 * finger that takes hold is remembered by id, and drags or lifts from others are ignored. Accepted
 * events update the stored value, which writeAxes later copies into the input state.
 */
#include "engine/ui/touch_joystick.h"

#include "engine/core/runtime.h"
#include "engine/input/input_state.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

namespace engine {

void TouchJoystick::onPointerDown(const PointerEvent& e) {
  if (held_) return;  // a second finger does not take it over
  held_ = true;
  finger_ = e.fingerId;
  follow(e.position);
}

void TouchJoystick::onPointerDrag(const PointerEvent& e) {
  if (held_ && e.fingerId == finger_) follow(e.position);
}

void TouchJoystick::onPointerUp(const PointerEvent& e) {
  if (held_ && e.fingerId == finger_) centre();
}

void TouchJoystick::follow(Vector2 screen) {
  const RectTransform* rt = getComponent<RectTransform>();
  if (!rt) return;
  const Placement p = rt->placement();
  // The stick's centre, whatever its pivot, in its own units.
  const Vector2 centreLocal = p.local.center();
  const Vector2 half = p.local.size() * 0.5f;
  // The shorter side sets the radius: a 200 by 100 stick at reach 1 has radius 50.
  const float radius = std::max(0.0f, std::min(half.x, half.y) * reach);
  const Vector2 offset = p.toLocal(screen) - centreLocal;
  // Clamping to length 1 stops the knob at the rim when the finger goes further out.
  Vector2 stick = Vector2::clampMagnitude(offset / std::max(radius, math::kEpsilon), 1);
  if (radius <= 0) stick = {};

  const float m = stick.magnitude();
  const float dz = math::clamp(deadZone, 0.0f, 0.99f);
  // Rescaled so the reading does not jump at the edge of the dead zone: with 0.1, m = 0.55 gives
  // 0.45 / 0.9 = 0.5. The cap of 0.99 keeps the divisor above zero.
  value_ = m <= dz ? Vector2{} : stick.normalized() * ((m - dz) / (1 - dz));

  if (RectTransform* k = componentOn<RectTransform>(knob.get())) {
    k->anchorMin = k->anchorMax = {0.5f, 0.5f};
    // Uses stick, not value_, so the knob moves inside the dead zone too.
    k->anchoredPosition = stick * radius;
  }
}

void TouchJoystick::centre() {
  held_ = false;
  value_ = {};
  if (RectTransform* k = componentOn<RectTransform>(knob.get())) k->anchoredPosition = {};
}

void TouchJoystick::writeAxes(InputState& input) const {
  if (!horizontalAxis.empty()) input.setVirtualAxis(horizontalAxis, value_.x);
  if (!verticalAxis.empty()) input.setVirtualAxis(verticalAxis, value_.y);
}

void TouchJoystick::onEnable() { runtime().system<UISystem>().addJoystick(*this); }

void TouchJoystick::onDisable() {
  // If held_ stayed set, onPointerDown could ignore new fingers after the stick is enabled again.
  centre();
  runtime().system<UISystem>().removeJoystick(*this);
}

void TouchJoystick::reflect(TypeBuilder& t) {
  t.field("deadZone", &TouchJoystick::deadZone)
      .field("reach", &TouchJoystick::reach)
      .field("knob", &TouchJoystick::knob)
      .field("horizontalAxis", &TouchJoystick::horizontalAxis)
      .field("verticalAxis", &TouchJoystick::verticalAxis);
}

}  // namespace engine
