#pragma once
// Menus with a game controller: the D-pad or the left stick moves a highlight
// between the buttons a player could press now (those on top, on the screen
// shown), A presses the highlighted one, B goes back. The highlight shows
// only while the pad is the device in use.
#include "engine/core/color.h"
#include "engine/core/component.h"

namespace engine {
class Button;
class InputState;
}  // namespace engine

namespace kestrel {

class PadMenuNavigator : public engine::Component {
  KESTREL_COMPONENT(PadMenuNavigator)
 public:
  // A stick held over to a side moves again after this long.
  static constexpr float kRepeatSeconds = 0.3f;

  engine::Button* focused() const;
  static void reflect(engine::TypeBuilder& t);

 protected:
  void update() override;
  void onDisable() override;

 private:
  enum class Step { None, Up, Down, Left, Right };
  Step readStep(const engine::InputState& in);
  bool reachable(engine::Button& button) const;
  void move(Step step);
  void setFocus(engine::Button* button);
  void goBack();

  engine::Ref<engine::Button> focus_;
  engine::Color focusColor_;  // the focused button's own colour, given back when it leaves
  Step held_ = Step::None;
  float nextRepeat_ = 0;
};

}  // namespace kestrel
