#pragma once
// Slides a UI element in when it is enabled: from startPos, after startWait
// seconds, to moveToPos in `speed` seconds. A slide cut short by a disable
// or a new enable leaves no pending start and no tween behind.
#include "engine/core/component.h"
#include "engine/ui/easing.h"
#include "engine/ui/tween.h"

namespace kestrel {

class UIElementAnimationController : public engine::Component {
  KESTREL_COMPONENT(UIElementAnimationController)

 public:
  engine::Vector3 startPos;
  engine::Vector3 moveToPos;
  float speed = 0.1f;  // s, the slide's length
  float startWait = 0;
  engine::Ease type = engine::Ease::OutBack;

  void setStartPos(engine::Vector3 pos) { startPos = pos; }
  void animateElement();

  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  void cancelSlide();
  engine::TweenId tween_ = 0;
};

}  // namespace kestrel
