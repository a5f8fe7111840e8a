#pragma once
// Fades a canvas group toward a target alpha with critically damped
// smoothing; at 1 the group takes touches, at 0 it lets them through.
#include "engine/core/component.h"

namespace engine {
class CanvasGroup;
}

namespace kestrel {

class FadeInOut : public engine::Component {
  KESTREL_COMPONENT(FadeInOut)

 public:
  engine::Ref<engine::CanvasGroup> canvasGroup;
  bool isFading = false;
  float currentVelocity = 0;
  float timeToFade = 0.3f;  // s
  float targetAlpha = 0;
  bool useStart = false;

  static constexpr float kTolerance = 0.01f;

  // Starts a fade to `val` (kept in 0..1) over about `tVal` seconds; 0 or
  // less lands at once.
  void setAlpha(float val, float tVal);
  static bool isApproximately(float a, float b, float tolerance);

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void start() override;
  void update() override;

 private:
  void land();
};

}  // namespace kestrel
