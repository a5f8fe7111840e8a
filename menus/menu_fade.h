#pragma once
// The full-screen dimming behind a popup: its group's alpha moves to a target
// over a time. While it shows at all it takes the touches meant for the menu
// behind it.
#include "engine/core/component.h"

namespace kestrel {

class MenuFade : public engine::Component {
  KESTREL_COMPONENT(MenuFade)

 public:
  void setAlpha(float target, float seconds);
  float alpha() const;
  float target() const { return target_; }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void update() override;

 private:
  void apply(float a);
  float target_ = 0;
  float speed_ = 0;  // alpha per second
};

}  // namespace kestrel
