#pragma once
// The settings screen: sound on or off and the look sensitivity, both stored
// at once and read by the mission.
#include <string>

#include "engine/core/component.h"

namespace engine {
class Button;
class Slider;
}  // namespace engine

namespace kestrel {

class UISetting : public engine::Component {
  KESTREL_COMPONENT(UISetting)

 public:
  // What the mission reads when the player never chose.
  static constexpr float kDefaultSensitivity = 0.5f;

  engine::Ref<engine::Button> btnSound;
  engine::Ref<engine::Button> btnDone;
  engine::Ref<engine::Slider> sliderSensitivity;
  std::string sprOn = "sound_on";
  std::string sprOff = "sound_off";

  void init();
  void updateSprite();
  void onSoundToggle();
  void onSensitivity(float value);
  void onDone();

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void start() override;
};

}  // namespace kestrel
