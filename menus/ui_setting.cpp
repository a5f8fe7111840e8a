#include "menus/ui_setting.h"

#include "engine/audio/audio_source.h"
#include "engine/core/runtime.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "menus/menu_services.h"
#include "menus/ui_manager.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {

using GC = GameConfiguration;

void UISetting::reflect(engine::TypeBuilder& t) {
  t.field("btn_Sound", &UISetting::btn_Sound)
      .field("btn_Done", &UISetting::btn_Done)
      .field("slider_Sensitivity", &UISetting::slider_Sensitivity)
      .field("spr_On", &UISetting::spr_On)
      .field("spr_Off", &UISetting::spr_Off)
      .operation("Init", &UISetting::Init)
      .operation("UpdateSprite", &UISetting::UpdateSprite)
      .operation("OnSoundToggle", &UISetting::OnSoundToggle)
      .operation("OnSensitivity", &UISetting::OnSensitivity)
      .operation("OnDone", &UISetting::OnDone);
}

void UISetting::awake() {
  if (btn_Sound) btn_Sound->onClick.addListener([this] { OnSoundToggle(); });
  if (slider_Sensitivity)
    slider_Sensitivity->onValueChanged.addListener([this](float v) { OnSensitivity(v); });
}

void UISetting::start() { Init(); }

void UISetting::Init() {
  // The slider shows what the mission would use, and showing it stores nothing:
  // a fresh profile keeps "Sensitivity" unset instead of gaining a 0.
  if (slider_Sensitivity)
    slider_Sensitivity->setValueWithoutNotify(
        Profile::store().getFloat(GC::sensitivityKey, kDefaultSensitivity));
  UpdateSprite();
}

void UISetting::UpdateSprite() {
  const bool on = GC::getIntegerGameKeyValue(GC::gameSoundKey) == 0;
  if (btn_Sound) {
    if (auto* image = btn_Sound->getComponent<engine::Image>())
      image->sprite = on ? spr_On : spr_Off;
  }
  engine::GameObject* camera = runtime().findWithTag("MainCamera");
  if (auto* audio = camera ? camera->getComponent<engine::AudioSource>() : nullptr)
    audio->mute = !on;
}

void UISetting::OnSoundToggle() {
  const bool wasOn = GC::getIntegerGameKeyValue(GC::gameSoundKey) == 0;
  GC::setIntegerGameKeyValue(GC::gameSoundKey, wasOn ? 1 : 0);
  // The mission keeps its own key with the opposite sense ("Sound", 1 = on):
  // the choice made here is the one the mission plays with.
  Profile::store().setInt("Sound", wasOn ? 0 : 1);
  UpdateSprite();
  playButtonSound(runtime());
}

void UISetting::OnSensitivity(float value) { GC::setFloatGameKeyValue(GC::sensitivityKey, value); }

void UISetting::OnDone() {
  if (UIManager* manager = UIManager::instance(runtime())) manager->GoBack();
  playButtonSound(runtime());
}

}  // namespace kestrel
