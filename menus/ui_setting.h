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

  engine::Ref<engine::Button> btn_Sound;
  engine::Ref<engine::Button> btn_Done;
  engine::Ref<engine::Slider> slider_Sensitivity;
  std::string spr_On = "sound_on";
  std::string spr_Off = "sound_off";

  void Init();
  void UpdateSprite();
  void OnSoundToggle();
  void OnSensitivity(float value);
  void OnDone();

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void start() override;
};

}  // namespace kestrel
