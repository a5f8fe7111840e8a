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
  t.field("btn_Sound", &UISetting::btnSound)
      .field("btn_Done", &UISetting::btnDone)
      .field("slider_Sensitivity", &UISetting::sliderSensitivity)
      .field("spr_On", &UISetting::sprOn)
      .field("spr_Off", &UISetting::sprOff)
      .operation("Init", &UISetting::init)
      .operation("UpdateSprite", &UISetting::updateSprite)
      .operation("OnSoundToggle", &UISetting::onSoundToggle)
      .operation("OnSensitivity", &UISetting::onSensitivity)
      .operation("OnDone", &UISetting::onDone);
}

void UISetting::awake() {
  if (btnSound) btnSound->onClick.addListener([this] { onSoundToggle(); });
  if (sliderSensitivity)
    sliderSensitivity->onValueChanged.addListener([this](float v) { onSensitivity(v); });
}

void UISetting::start() { init(); }

void UISetting::init() {
  // The slider shows what the mission would use, and showing it stores nothing:
  // a fresh profile keeps "Sensitivity" unset instead of gaining a 0.
  if (sliderSensitivity)
    sliderSensitivity->setValueWithoutNotify(
        Profile::store().getFloat(GC::sensitivityKey, kDefaultSensitivity));
  updateSprite();
}

void UISetting::updateSprite() {
  const bool on = GC::getIntegerGameKeyValue(GC::gameSoundKey) == 0;
  if (btnSound) {
    if (auto* image = btnSound->getComponent<engine::Image>()) image->sprite = on ? sprOn : sprOff;
  }
  engine::GameObject* camera = runtime().findWithTag("MainCamera");
  if (auto* audio = camera ? camera->getComponent<engine::AudioSource>() : nullptr)
    audio->mute = !on;
}

void UISetting::onSoundToggle() {
  const bool wasOn = GC::getIntegerGameKeyValue(GC::gameSoundKey) == 0;
  GC::setIntegerGameKeyValue(GC::gameSoundKey, wasOn ? 1 : 0);
  // The mission keeps its own key with the opposite sense ("Sound", 1 = on):
  // the choice made here is the one the mission plays with.
  Profile::store().setInt("Sound", wasOn ? 0 : 1);
  updateSprite();
  playButtonSound(runtime());
}

void UISetting::onSensitivity(float value) { GC::setFloatGameKeyValue(GC::sensitivityKey, value); }

void UISetting::onDone() {
  if (UIManager* manager = UIManager::instance(runtime())) manager->goBack();
  playButtonSound(runtime());
}

}  // namespace kestrel
