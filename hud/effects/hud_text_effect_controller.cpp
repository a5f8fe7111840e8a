/*
 * Plays a sound and runs a coroutine that eases the object upward while its text fades, then
 * deactivates the object. awake finds the text and sound, either of which may be absent. heightOf
 * and place hide whether the object is a UI element, so rise works on both.
 */
#include "hud/effects/hud_text_effect_controller.h"

#include "engine/audio/audio_source.h"
#include "engine/core/math.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace kestrel {

namespace {

// A UI element's place is its anchored position; anything else its local position.
engine::Vector2 heightOf(engine::Component& c) {
  if (auto* rect = c.getComponent<engine::RectTransform>()) return rect->anchoredPosition;
  const engine::Vector3 p = c.transform().localPosition();
  return {p.x, p.y};
}

void place(engine::Component& c, engine::Vector2 at) {
  if (auto* rect = c.getComponent<engine::RectTransform>())
    rect->anchoredPosition = at;
  else
    c.transform().setLocalPosition({at.x, at.y, 0});
}

}  // namespace

void HUDTextEffectController::reflect(engine::TypeBuilder& t) {
  t.field("col", &HUDTextEffectController::col);
}

void HUDTextEffectController::awake() {
  text = getComponent<engine::Text>();
  sound = getComponent<engine::AudioSource>();
}

void HUDTextEffectController::onEnable() {
  if (sound) sound->play();
  if (text) {
    col = text->color;
    // The previous rise left the text faded, so alpha starts again from full.
    col.a = 1;
    text->color = col;
  }
  place(*this, {0, kStartHeight});
  startRoutine("rise", rise());
}

engine::TimedRoutine HUDTextEffectController::rise() {
  for (;;) {
    const engine::Vector2 at = heightOf(*this);
    // Easing slows as it nears kAimHeight, so the end lies below it: 140 is reached after roughly
    // 1.4 s, while the text is clear after 1 / 1.3 = 0.77 s.
    if (at.y >= kEndHeight) break;
    const float dt = time().deltaTime();
    // A share of the distance left: at y = 50 and dt = 0.1 the step is 0.16 and y becomes 66. The
    // clamp stops a long frame from overshooting.
    const float step = engine::math::clamp01(kRise * dt);
    place(*this, {at.x + (0 - at.x) * step, at.y + (kAimHeight - at.y) * step});
    if (text) {
      col.a = engine::math::moveTowards(col.a, 0, kFadeRate * dt);
      text->color = col;
    }
    co_await engine::waitFrame();
  }
  gameObject().setActive(false);
}

}  // namespace kestrel
