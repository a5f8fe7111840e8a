/*
 * Registers the menu's component types in the global type registry, one ensure() call for each
 * type. A new menu component needs its header included above and its own line in the list.
 */
#include "menus/menu_types.h"

#include "engine/core/reflection.h"
#include "menus/controls_card.h"
#include "menus/controls_page.h"
#include "menus/dialog_box.h"
#include "menus/in_game_promotion.h"
#include "menus/level_btn_controller.h"
#include "menus/loading_ad.h"
#include "menus/menu_fade.h"
#include "menus/menu_prompts.h"
#include "menus/pad_menu_navigator.h"
#include "menus/policy_ui.h"
#include "menus/rate_us_popup.h"
#include "menus/touch_layout_editor.h"
#include "menus/ui_level_selection.h"
#include "menus/ui_loading.h"
#include "menus/ui_main.h"
#include "menus/ui_manager.h"
#include "menus/ui_popup.h"
#include "menus/ui_screen.h"
#include "menus/ui_setting.h"
#include "menus/weapon_preview.h"

namespace kestrel {

void registerMenuTypes() {
  // The registry is global, not one per Runtime, so this function needs no game to work on.
  auto& types = engine::TypeRegistry::global();
  types.ensure<UIManager>();
  types.ensure<UIScreen>();
  types.ensure<UIPopup>();
  types.ensure<MenuFade>();
  types.ensure<UIMain>();
  types.ensure<UISetting>();
  types.ensure<ControlsPage>();
  types.ensure<ControlsCard>();
  types.ensure<PadMenuNavigator>();
  types.ensure<UILevelSelection>();
  types.ensure<UILoading>();
  types.ensure<LoadingAd>();
  types.ensure<WeaponPreview>();
  types.ensure<DialogBox>();
  types.ensure<MenuPrompts>();
  types.ensure<InGamePromotion>();
  types.ensure<PolicyUI>();
  // Declared in policy_ui.h beside PolicyUI; a component that shares a header with another still
  // needs its own line here.
  types.ensure<PolicyUIButton>();
  types.ensure<RateUsPopup>();
  types.ensure<LevelBtnController>();
  types.ensure<TouchLayoutPreview>();
  types.ensure<TouchLayoutEditor>();
}

}  // namespace kestrel
