/*
 * Turns pointer events into button presses, releases and clicks, and into slider values. A button
 * remembers the fingers whose press it accepted, and the up event must come before the click
 * event, since it records which finger may click. Slider changes pass through one setter that
 * limits the value, moves the fill and handle and then notifies. Listeners may destroy the widget,
 * so its own state is settled before they run.
 */
#include "engine/ui/widgets.h"

#include <cmath>

#include "engine/ui/canvas.h"

namespace engine {

// ---- Selectable ----

bool Selectable::isInteractable() const {
  return interactable && isActiveAndEnabled() && groupStateOf(gameObject()).interactable;
}

void Selectable::reflect(TypeBuilder& t) { t.field("interactable", &Selectable::interactable); }

// ---- Button ----

void Button::click() {
  if (isInteractable()) onClick.invoke();
}

void Button::onPointerDown(const PointerEvent& e) {
  if (!isInteractable()) return;
  // Only accepted presses are recorded; a finger refused here causes neither onRelease nor onClick
  // later.
  fingers_.push_back(e.fingerId);
  if (fingers_.size() == 1) onPress.invoke();  // may destroy this button: nothing after it
}

void Button::onPointerUp(const PointerEvent& e) {
  const auto before = fingers_.size();
  std::erase(fingers_, e.fingerId);
  // With fingers 3 and 5 down, lifting 3 stores 3 and leaves 5, so 3 may click but onRelease waits
  // for 5. Interactability is not asked, so a button switched off in mid-press still gets its
  // release.
  acceptedRelease_ = fingers_.size() < before ? e.fingerId : kNoFinger;
  if (acceptedRelease_ != kNoFinger && fingers_.empty()) onRelease.invoke();
}

void Button::onPointerClick(const PointerEvent& e) {
  // Asked again because a release listener may have switched the button off.
  if (acceptedRelease_ != e.fingerId || !isInteractable()) return;
  acceptedRelease_ = kNoFinger;
  onClick.invoke();
}

void Button::onDisable() {
  // A disabled button is not sent the lift, so a finger left here would keep it pressed for good.
  fingers_.clear();
  acceptedRelease_ = kNoFinger;
}

void Button::reflect(TypeBuilder& t) {
  Selectable::reflect(t);
  t.field("onClick", &Button::onClick)
      .field("onPress", &Button::onPress)
      .field("onRelease", &Button::onRelease)
      .operation("click", &Button::click);
}

// ---- Slider ----

float Slider::clampValue(float v) const {
  // The limits may be given either way round: with min 10 and max 0, a value of 12 becomes 10.
  const float lo = std::min(minValue, maxValue);
  const float hi = std::max(minValue, maxValue);
  v = math::clamp(math::finiteOr(v, lo), lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

// Limited on every read, since a scene file sets value_ directly and the limits can change
// afterwards.
float Slider::value() const { return clampValue(value_); }

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

float Slider::normalizedValue() const { return math::inverseLerp(minValue, maxValue, value()); }

void Slider::setNormalizedValue(float t) {
  if (std::isfinite(t)) setValue(math::lerp(minValue, maxValue, t));
}

void Slider::set(float v, bool notify) {
  // Tested here because clampValue would turn a non-finite number into the lower limit.
  if (!std::isfinite(v)) return;
  // The limited value is compared: with a stored 5 in the range 0 to 1, setting 1 changes nothing
  // and notifies nobody.
  const float before = value();
  value_ = clampValue(v);
  updateVisuals();
  if (notify && value_ != before) onValueChanged.invoke(value_);
}

void Slider::setFromPointer(const PointerEvent& e) {
  const RectTransform* rt = getComponent<RectTransform>();
  if (!rt) return;
  const Placement p = rt->placement();
  const Vector2 local = p.toLocal(e.position);
  const Rect& r = p.local;
  float t = 0;
  switch (direction) {
    case Direction::LeftToRight:
      t = math::inverseLerp(r.min.x, r.max.x, local.x);
      break;
    case Direction::RightToLeft:
      // Swapped edges reverse the direction: on a rect from 0 to 200, x = 50 gives 0.75.
      t = math::inverseLerp(r.max.x, r.min.x, local.x);
      break;
    case Direction::BottomToTop:
      t = math::inverseLerp(r.min.y, r.max.y, local.y);
      break;
    case Direction::TopToBottom:
      t = math::inverseLerp(r.max.y, r.min.y, local.y);
      break;
  }
  setNormalizedValue(t);
}

void Slider::onPointerDown(const PointerEvent& e) {
  if (isInteractable()) setFromPointer(e);
}

void Slider::onPointerDrag(const PointerEvent& e) {
  if (isInteractable()) setFromPointer(e);
}

void Slider::updateVisuals() {
  const float t = normalizedValue();
  // Only anchors are set, as fractions of the parent's rect. At t = 0.25, RightToLeft fills from
  // 0.75 to 1 and puts the handle at 0.75.
  Vector2 fillMin{0, 0}, fillMax{1, 1}, handleMin, handleMax;
  switch (direction) {
    case Direction::LeftToRight:
      fillMax.x = t;
      handleMin = {t, 0};
      handleMax = {t, 1};
      break;
    case Direction::RightToLeft:
      fillMin.x = 1 - t;
      handleMin = {1 - t, 0};
      handleMax = {1 - t, 1};
      break;
    case Direction::BottomToTop:
      fillMax.y = t;
      handleMin = {0, t};
      handleMax = {1, t};
      break;
    case Direction::TopToBottom:
      fillMin.y = 1 - t;
      handleMin = {0, 1 - t};
      handleMax = {1, 1 - t};
      break;
  }
  if (RectTransform* fill = componentOn<RectTransform>(fillRect.get())) {
    fill->anchorMin = fillMin;
    fill->anchorMax = fillMax;
  }
  if (RectTransform* handle = componentOn<RectTransform>(handleRect.get())) {
    handle->anchorMin = handleMin;
    handle->anchorMax = handleMax;
  }
}

void Slider::reflect(TypeBuilder& t) {
  Selectable::reflect(t);
  t.field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("direction", &Slider::direction)
      .field("fillRect", &Slider::fillRect)
      .field("handleRect", &Slider::handleRect)
      .field("value", &Slider::value_)
      .field("onValueChanged", &Slider::onValueChanged)
      .operation("setValue", &Slider::setValue);
}

bool FieldCodec<Slider::Direction>::read(Slider::Direction& out, const Value& v,
                                         const FieldContext&, std::string& error) {
  using D = Slider::Direction;
  // Names must match exactly, case included; on failure `out` is left as it was.
  if (v.isString()) {
    const std::string& s = v.asString();
    if (s == "LeftToRight") return out = D::LeftToRight, true;
    if (s == "RightToLeft") return out = D::RightToLeft, true;
    if (s == "BottomToTop") return out = D::BottomToTop, true;
    if (s == "TopToBottom") return out = D::TopToBottom, true;
  }
  error = R"(expected "LeftToRight", "RightToLeft", "BottomToTop" or "TopToBottom")";
  return false;
}

}  // namespace engine
