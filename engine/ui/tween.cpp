/*
 * Animates an element's scale or anchored position towards a target value. scaleTo and
 * moveAnchoredTo reject targets that are not finite, then pass a tween to add, which stores it in
 * the shared list. afterUpdate advances the stored tweens, writes their values and drops those
 * that have finished or lost their object.
 */
#include "engine/ui/tween.h"

#include <algorithm>

#include "engine/ui/canvas.h"

namespace engine {

bool TweenSystem::alive(const Tween& t) {
  // A position tween writes through rect, so it needs that component as well as the object.
  return t.object && (t.kind != Kind::AnchoredPosition || t.rect);
}

Vector3 TweenSystem::read(const Tween& t) {
  if (t.kind == Kind::Scale) return t.object->transform().localScale();
  const Vector2 p = t.rect->anchoredPosition;
  return {p.x, p.y, 0};
}

void TweenSystem::write(const Tween& t, Vector3 v) {
  if (t.kind == Kind::Scale) {
    t.object->transform().setLocalScale(v);
  } else {
    t.rect->anchoredPosition = {v.x, v.y};
  }
}

TweenId TweenSystem::add(Tween t) {
  // One tween of a kind per element: the new one takes over.
  std::erase_if(tweens_, [&](const Tween& o) { return o.kind == t.kind && o.object == t.object; });
  t.id = ++lastId_;
  // afterUpdate skips a tween in the frame that made it, so time from before its creation is not
  // counted.
  t.madeInFrame = runtime().time().frameCount();
  t.def.delay = std::max(0.0f, math::finiteOr(t.def.delay, 0));
  if (t.def.delay <= 0) {
    // A delayed tween reads its start value when the delay ends instead, so it begins from
    // wherever the element is by then.
    t.from = read(t);
    t.started = true;
  }
  tweens_.push_back(std::move(t));
  return lastId_;
}

TweenId TweenSystem::scaleTo(GameObject& target, Vector3 scale, float duration, TweenDef def) {
  // Returns before add, so a rejected target leaves a running tween of the same kind in place.
  if (!scale.isFinite()) return 0;
  Tween t;
  t.kind = Kind::Scale;
  t.object = &target;
  t.to = scale;
  // Reads def.ease before def is moved from below.
  t.timing = {math::finiteOr(duration, 0), 0, def.ease};
  t.def = std::move(def);
  return add(std::move(t));
}

TweenId TweenSystem::moveAnchoredTo(RectTransform& target, Vector2 position, float duration,
                                    TweenDef def) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) return 0;
  Tween t;
  t.kind = Kind::AnchoredPosition;
  t.object = &target.gameObject();
  t.rect = &target;
  t.to = {position.x, position.y, 0};
  t.timing = {math::finiteOr(duration, 0), 0, def.ease};
  t.def = std::move(def);
  return add(std::move(t));
}

int TweenSystem::killAll(const GameObject& target) {
  const auto before = tweens_.size();
  // Killed tweens are dropped without running onComplete.
  std::erase_if(tweens_, [&](const Tween& t) { return t.object.get() == &target; });
  return static_cast<int>(before - tweens_.size());
}

bool TweenSystem::kill(TweenId id) {
  return std::erase_if(tweens_, [&](const Tween& t) { return t.id == id; }) > 0;
}

bool TweenSystem::isTweening(const GameObject& target) const {
  return std::any_of(tweens_.begin(), tweens_.end(),
                     [&](const Tween& t) { return t.object.get() == &target; });
}

void TweenSystem::afterUpdate() {
  const Time& time = runtime().time();
  std::vector<std::function<void()>> completed;
  std::vector<TweenId> finished;
  for (Tween& t : tweens_) {
    if (!alive(t)) {
      // Removed without onComplete, since its element is gone. Erasing here would invalidate the
      // loop, so ids are collected first.
      finished.push_back(t.id);
      continue;
    }
    if (t.madeInFrame >= time.frameCount()) continue;
    float dt = t.def.unscaledTime ? time.unscaledDeltaTime() : time.deltaTime();
    if (!t.started) {
      t.waited += dt;
      if (t.waited < t.def.delay) continue;
      // With a delay of 0.2 and 0.25 waited, the tween starts 0.05 in, so long frames do not make
      // it late.
      dt = t.waited - t.def.delay;  // what is left of this frame after the delay
      t.from = read(t);
      t.started = true;
    }
    t.timing.advance(dt);
    write(t, tweenValue(t.from, t.to, t.timing));
    if (!t.timing.done()) continue;
    // Moved out because the tween that owns the callback is erased before it runs.
    if (t.def.onComplete) completed.push_back(std::move(t.def.onComplete));
    finished.push_back(t.id);
  }
  std::erase_if(tweens_, [&](const Tween& t) {
    return std::find(finished.begin(), finished.end(), t.id) != finished.end();
  });
  // After the list is settled: a callback may start or kill tweens.
  for (const auto& f : completed) f();
}

bool FieldCodec<Ease>::read(Ease& out, const Value& v, const FieldContext&, std::string& error) {
  if (v.isString()) {
    // An unknown name falls through to the same error as a value that is not a string, and out
    // stays unchanged.
    if (const auto e = easeFromName(v.asString())) return out = *e, true;
  }
  error = "expected an easing curve name such as \"linear\" or \"easeOutBack\"";
  return false;
}

}  // namespace engine
