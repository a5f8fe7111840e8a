#pragma once
// Touch input into the player's InputControl: the on-screen stick moves, a
// finger dragged anywhere off the HUD widgets looks, the HUD buttons set
// single flags.
#include "engine/core/component.h"

namespace engine {
class TouchJoystick;
struct Touch;
}  // namespace engine

namespace kestrel {

class InputControl;

class MobileInputController : public engine::Component {
  KESTREL_COMPONENT_NAMED(MobileInputController, "MobleInputController")

 public:
  engine::Ref<InputControl> input;
  engine::Ref<engine::TouchJoystick> walker;
  float sensitivity = 1;  // look multiplier, 0.2..1 once the scene starts

  static constexpr float kLookScale = 0.08f;
  static constexpr float kDragThreshold = 0.1f;  // pixels, frame-normalised

  void updateSensitivity();
  void zoomBtnOnClick();
  void walkBtnPressed();
  void walkBtnUnPressed();
  void runBtnPressed();
  void runBtnUnPressed();
  void selectGrenade();
  void deselectGrenade();
  void selectNextGrenade();
  void disableSelectGrenade();
  engine::TimedRoutine decreaseRunInput();

  // The touch's position change scaled to this frame's length (pixels).
  engine::Vector2 fixedTouchDelta(const engine::Touch& touch) const;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void start() override;
  void update() override;
  void onDisable() override;

 private:
  void readStick();
  void readLook();

  bool stickSteered_ = false;  // the stick moved the player last frame
  // The walk and run buttons push forward for as long as they are held, so the
  // pad step that rewrites moveY each frame cannot cancel them.
  float buttonMoveY_ = 0;
  bool runHeld_ = false;
  bool touchLooked_ = false;  // the look values came from a drag
};

}  // namespace kestrel
