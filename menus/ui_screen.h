#pragma once
// One menu screen: it fades in and out as a whole and takes touches only while
// it is shown or fading in.
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui_event.h"
#include "menus/ui_screen_type.h"

namespace engine {
class Button;
class CanvasGroup;
}  // namespace engine

namespace kestrel {

class UIScreen : public engine::Component {
  KESTREL_COMPONENT(UIScreen)

 public:
  using Action = std::function<void()>;

  bool visibility = true;
  float timeToFade = 0.15f;  // s, smoothing time of the fade
  UIScreenType screenId = UIScreenType::MainMenu;
  std::vector<NavigationPair> buttonToScreenList;
  engine::Ref<engine::Button> backButton;
  engine::UIEvent<> onShow;
  engine::UIEvent<> onHide;

  void show(Action postFadeAction = {});
  void hide(Action postFadeAction = {});
  bool isVisible() const { return visibility; }
  void setVisible(bool value);
  void toggleInteractivity(bool on);
  bool isFading() const { return isFading_; }
  float alpha() const;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void update() override;

 private:
  engine::CanvasGroup* group() const;
  void fadeTo(float target);

  bool isFading_ = false;
  float targetAlpha_ = 0;
  float currentVelocity_ = 0;
  Action postFadeAction_;
};

}  // namespace kestrel
