#pragma once
// The menu's one shared popup: a title, a description and up to two buttons,
// grown in from nothing or slid in from a side of the screen.
//
// Its buttons only run the actions they were given; callers pass the closing
// action themselves. The parts are found by child name: "Title",
// "Description", "Buttons" with "Button1" and "Button2", each button's label on
// its first child.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "menus/ui_screen_type.h"

namespace engine {
class Button;
class CanvasGroup;
class Text;
class RectTransform;
}  // namespace engine

namespace kestrel {

struct PopupButton {
  std::string label;
  std::function<void()> action;
};
using PopupButtons = std::vector<PopupButton>;

class UIPopup : public engine::Component {
  KESTREL_COMPONENT(UIPopup)

 public:
  static constexpr float kSlideTime = 0.35f;  // s

  bool visibility = true;
  float timeToScale = 0.15f;  // s, smoothing time of the grow and shrink

  void show(PopupInEffects effect, UIPopupType type, const std::string& title,
            const std::string& description, const PopupButtons& buttons);
  void show(UIPopupType type, const std::string& title, const std::string& description,
            const PopupButtons& buttons);
  void dismiss();
  bool isVisible() const { return visibility; }
  bool isScaling() const { return isScaling_; }

  // What it shows now (tests, and the navigation log).
  std::string titleText() const;
  std::string descriptionText() const;
  std::string buttonLabel(int index) const;  // 0 or 1; empty when hidden
  engine::Button* button(int index) const;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void update() override;

 private:
  void reset();
  void fill(UIPopupType type, const std::string& title, const std::string& description,
            const PopupButtons& buttons);
  void bindButton(int index, const PopupButton& button);
  void setScale(float s);
  void playSound();
  void lockTouches(bool taking);

  engine::Ref<engine::CanvasGroup> canvasGroup_;
  engine::Ref<engine::Text> title_, description_;
  engine::Ref<engine::GameObject> buttons_;
  engine::Ref<engine::Button> button1_, button2_;
  engine::Ref<engine::Text> button1Text_, button2Text_;
  engine::Vector2 restPosition_;
  bool isScaling_ = false;
  float targetScale_ = 0;
  float currentVelocity_ = 0;
};

}  // namespace kestrel
