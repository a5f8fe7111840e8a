#pragma once
// What a player sees of the simulated ads in a window: a full-screen overlay
// with the ad's kind, a countdown, and a close button that works once the
// countdown allows it. Built from UI widgets on a canvas above everything else.

#include "engine/core/component.h"

namespace engine {

class Text;
class Button;

class AdsOverlayView : public Component {
  KESTREL_COMPONENT(AdsOverlayView)

 public:
  // Creates the view as a persistent object of the runtime (one per runtime).
  static AdsOverlayView& create(Runtime& runtime);

 protected:
  void awake() override;
  void update() override;

 private:
  Ref<GameObject> panel_;
  Ref<Text> title_;
  Ref<Text> countdown_;
  Ref<GameObject> closeButton_;
};

}  // namespace engine
