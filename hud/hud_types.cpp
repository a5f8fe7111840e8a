/*
 * Enters the HUD's component types, from the main controller to the small effects, in the engine's
 * global type registry through one function, registerHudTypes.
 */
#include "hud/hud_types.h"

#include "engine/core/reflection.h"
#include "hud/effects/cam_blur_controller.h"
#include "hud/effects/fade_in_out.h"
#include "hud/effects/fades.h"
#include "hud/effects/flash_effect_controller.h"
#include "hud/effects/hud_text_effect_controller.h"
#include "hud/effects/small_effects.h"
#include "hud/effects/ui_element_animation_controller.h"
#include "hud/timer_controller.h"
#include "hud/touch_controls_layout.h"
#include "hud/ui_controller.h"

namespace kestrel {

// A new HUD component needs its header included above and an ensure line here.
// BlackFadeInController and PlaySounds declare different names, "Fade_InController" and
// "playSounds", in their headers.
void registerHudTypes() {
  auto& r = engine::TypeRegistry::global();
  r.ensure<UIController>();
  r.ensure<TimerController>();
  r.ensure<FlashEffectController>();
  r.ensure<HUDTextEffectController>();
  r.ensure<FadeInController>();
  r.ensure<BlackFadeInController>();
  r.ensure<FadeOutController>();
  r.ensure<FadeInOut>();
  r.ensure<UIElementAnimationController>();
  r.ensure<WarningAnimationController>();
  r.ensure<LevelBtnAnimationController>();
  r.ensure<RotateFan>();
  r.ensure<CamBlurController>();
  r.ensure<TimeScaleSetter>();
  r.ensure<PlaySounds>();
  r.ensure<TouchControlsLayout>();
}

}  // namespace kestrel
