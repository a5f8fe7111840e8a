#pragma once
// Puts the HUD's on-screen controls where the player's stored layout says, when
// the mission's scene starts: the drawn rect is the rect that takes touches,
// so a moved button is pressed where it is seen. Controls the layout does not
// name stay as the scene built them. It also hands every control to the fade
// that clears them away while mouse and keys or a pad are in use.
//
// The controls are found by their object names among the children of
// `controls` (the scene's contract with the layout): "TouchStick",
// "FireButton", ... A label that belongs to a button ("GrenadeCount") and the
// map button's locked twin ("NoMapButton") move and scale with it and take its
// opacity, but stay when the controls fade.
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "profile/touch_layout.h"

namespace kestrel {

struct HudControlObjects {
  TouchControl control;
  std::string_view object;
  std::vector<std::string_view> companions;
  // Pause, hint and map stay: a mouse clicks them as well as a finger.
  bool fades = true;
};
// The HUD objects of every control.
const std::vector<HudControlObjects>& hudControlObjects();

class TouchControlsLayout : public engine::Component {
  KESTREL_COMPONENT(TouchControlsLayout)

 public:
  engine::Ref<engine::GameObject> controls;  // the panel the controls sit on

  // The layout placed when the scene started.
  const TouchLayout& layout() const { return layout_; }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;

 private:
  void place(const HudControlObjects& entry);

  TouchLayout layout_;
};

}  // namespace kestrel
