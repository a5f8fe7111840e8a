#pragma once
// Widgets that react to touches: buttons and sliders.
//
// The UI system sends each finger's events to the widget it went down on: the nearest
// handler at or above the front-most graphic under the finger. A finger's release always
// goes to the widget it pressed; a click only when it lifts over that same widget.

#include <vector>

#include "engine/core/component.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/ui_event.h"

namespace engine {

class RectTransform;

struct PointerEvent {
  int fingerId = 0;
  Vector2 position;       // screen pixels
  Vector2 delta;          // pixels since the previous report
  Vector2 pressPosition;  // where the finger went down
};

// Mixed into components that take pointer events.
class PointerHandler {
 public:
  virtual void onPointerDown(const PointerEvent&) {}
  virtual void onPointerDrag(const PointerEvent&) {}
  virtual void onPointerUp(const PointerEvent&) {}
  virtual void onPointerClick(const PointerEvent&) {}

 protected:
  ~PointerHandler() = default;
};

// A widget that can be switched off for touches, alone or by a CanvasGroup above it.
class Selectable : public Component, public PointerHandler {
  KESTREL_COMPONENT(Selectable)

 public:
  bool interactable = true;

  // Its own flag and every group above it.
  bool isInteractable() const;

  static void reflect(TypeBuilder& t);
};

class Button : public Selectable {
  KESTREL_COMPONENT(Button)

 public:
  UIEvent<> onClick;    // lifted over the button it pressed
  UIEvent<> onPress;    // the first finger went down on it
  UIEvent<> onRelease;  // the last finger that pressed it lifted, wherever it was

  bool isPressed() const { return !fingers_.empty(); }
  // Runs the click as a touch would (a keyboard shortcut, a test, the autoplay bot).
  void click();

  void onPointerDown(const PointerEvent&) override;
  void onPointerUp(const PointerEvent&) override;
  void onPointerClick(const PointerEvent&) override;

  static void reflect(TypeBuilder& t);

 protected:
  void onDisable() override;

 private:
  static constexpr int kNoFinger = -2147483647 - 1;
  std::vector<int> fingers_;         // fingers whose press it accepted
  int acceptedRelease_ = kNoFinger;  // the finger that just lifted after an accepted press
};

class Slider : public Selectable {
  KESTREL_COMPONENT(Slider)

 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  Direction direction = Direction::LeftToRight;
  Ref<GameObject> fillRect;    // stretched from the start to the value
  Ref<GameObject> handleRect;  // placed at the value
  UIEvent<float> onValueChanged;

  // Within min..max (either way round); whole when wholeNumbers.
  float value() const;
  // Notifies when the value changes.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  // 0 at min, 1 at max.
  float normalizedValue() const;
  void setNormalizedValue(float t);

  void onPointerDown(const PointerEvent&) override;
  void onPointerDrag(const PointerEvent&) override;

  static void reflect(TypeBuilder& t);

 protected:
  void onEnable() override { updateVisuals(); }

 private:
  float clampValue(float v) const;
  void set(float v, bool notify);
  void setFromPointer(const PointerEvent& e);
  void updateVisuals();

  float value_ = 0;
};

template <>
struct FieldCodec<Slider::Direction> {
  static bool read(Slider::Direction& out, const Value& v, const FieldContext&, std::string& error);
};

}  // namespace engine
