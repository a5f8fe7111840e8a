#pragma once
// The flash-bang whiteout: a full-screen white image that comes up at once,
// holds, then clears and switches its effect root (its parent) off so the
// next activation replays it. It runs on the real clock, so a game frozen
// mid-flash never keeps the screen white, and it never takes a touch.
#include "engine/core/component.h"

namespace kestrel {

class FlashEffectController : public engine::Component {
  KESTREL_COMPONENT(FlashEffectController)

 public:
  static constexpr float kFadeInRate = 100;  // alpha per second
  static constexpr float kHold = 0.7f;       // s from activation to the fade-out
  static constexpr float kFadeOutRate = 2;   // alpha per second

  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;

 private:
  engine::TimedRoutine fadeIn();
  engine::TimedRoutine fadeOut();
};

}  // namespace kestrel
