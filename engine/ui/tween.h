#pragma once
// Tweens: an element's scale or anchored position moved to a target over a duration along
// an easing curve. They run after the frame's updates, routines and delayed calls, on
// scaled time unless asked otherwise, so they stand still while the game is paused.
//
//   tweens.scaleTo(button, Vector3::one(), 0.3f, Ease::OutBack);
//
// A tween starts moving in the frame after the one it was made in, so it lands exactly
// `duration` seconds of its clock after it was made. A new tween of the same kind on the
// same element replaces the running one. Tweens of destroyed elements are dropped.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/ui/easing.h"

namespace engine {

class RectTransform;

using TweenId = std::uint64_t;  // 0 is no tween

struct TweenDef {
  Ease ease = Ease::Linear;
  float delay = 0;                   // seconds before it starts; the start value is read then
  bool unscaledTime = false;         // real time: keeps running while the game is paused
  std::function<void()> onComplete;  // after the final value is set; not when killed
};

class TweenSystem : public System {
 public:
  explicit TweenSystem(Runtime& runtime) : System(runtime) {}
  void afterUpdate() override;

  // The object's local scale.
  TweenId scaleTo(GameObject& target, Vector3 scale, float duration, TweenDef def = {});
  TweenId scaleTo(GameObject& target, Vector3 scale, float duration, Ease ease,
                  std::function<void()> onComplete = {}) {
    return scaleTo(target, scale, duration, TweenDef{ease, 0, false, std::move(onComplete)});
  }
  // The element's anchored position (canvas units).
  TweenId moveAnchoredTo(RectTransform& target, Vector2 position, float duration,
                         TweenDef def = {});
  TweenId moveAnchoredTo(RectTransform& target, Vector2 position, float duration, Ease ease,
                         std::function<void()> onComplete = {}) {
    return moveAnchoredTo(target, position, duration,
                          TweenDef{ease, 0, false, std::move(onComplete)});
  }

  // Stops every tween of the object, without their completion calls. Returns how many.
  int killAll(const GameObject& target);
  bool kill(TweenId id);
  bool isTweening(const GameObject& target) const;
  int count() const { return static_cast<int>(tweens_.size()); }

 private:
  enum class Kind : std::uint8_t { Scale, AnchoredPosition };
  struct Tween {
    TweenId id = 0;
    Kind kind = Kind::Scale;
    Ref<GameObject> object;
    Ref<RectTransform> rect;  // for anchored moves
    Vector3 from, to;
    TweenTiming timing;
    TweenDef def;
    float waited = 0;  // s of the delay gone by
    bool started = false;
    std::int64_t madeInFrame = 0;
  };

  TweenId add(Tween t);
  static bool alive(const Tween& t);
  static Vector3 read(const Tween& t);
  static void write(const Tween& t, Vector3 v);

  std::vector<Tween> tweens_;
  TweenId lastId_ = 0;
};

// Scene files name curves as easeName does ("linear", "easeOutBack", ...).
template <>
struct FieldCodec<Ease> {
  static bool read(Ease& out, const Value& v, const FieldContext&, std::string& error);
};

}  // namespace engine
