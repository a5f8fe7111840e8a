/*
 * Applies the stored touch layout to the HUD once, when the component wakes. A fixed table names
 * the object and companions of each control; awake loads the layout and sends every table row
 * through place, which finds the objects under the panel, moves and scales them if the layout has
 * an entry, and registers their canvas groups with TouchControlsFade. From then on the fade system
 * sets their alpha.
 */
#include "hud/touch_controls_layout.h"

#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "hud/touch_controls_fade.h"

namespace kestrel {

const std::vector<HudControlObjects>& hudControlObjects() {
  using C = TouchControl;
  // Built on the first call and kept for the whole run, so the returned reference stays valid. A
  // row without the last value fades, as the struct's default says.
  static const std::vector<HudControlObjects> table = {
      {C::Stick, "TouchStick", {}},
      {C::Walk, "WalkButton", {}},
      {C::Run, "RunButton", {}},
      {C::Fire, "FireButton", {}},
      {C::AutoShoot, "AutoShootButton", {}},
      {C::Reload, "ReloadButton", {}},
      {C::Zoom, "ZoomButton", {}},
      {C::Jump, "JumpButton", {}},
      {C::Crouch, "CrouchButton", {}},
      {C::Grenade, "GrenadeButton", {"GrenadeCount"}},
      {C::FlashBang, "FlashbangButton", {"FlashbangCount"}},
      {C::Pause, "PauseButton", {}, false},
      {C::Hint, "HintButton", {}, false},
      {C::Map, "MapButton", {"NoMapButton"}, false},
  };
  return table;
}

namespace {
// Looks at direct children only and returns the first match; a control nested deeper in the panel
// is not found.
engine::GameObject* childNamed(engine::GameObject& parent, std::string_view name) {
  for (engine::Transform* child : parent.transform().children()) {
    if (child->gameObject().name() == name) return &child->gameObject();
  }
  return nullptr;
}

// An existing group is reused, so the fade drives the alpha the object already has instead of a
// second group's.
engine::CanvasGroup& groupOf(engine::GameObject& object) {
  if (auto* group = object.getComponent<engine::CanvasGroup>()) return *group;
  return object.addComponent<engine::CanvasGroup>();
}
}  // namespace

void TouchControlsLayout::reflect(engine::TypeBuilder& t) {
  t.field("controls", &TouchControlsLayout::controls);
}

void TouchControlsLayout::awake() {
  if (!controls) {
    engine::logWarning("TouchControlsLayout on '{}' has no controls panel; the layout is not used",
                       gameObject().name());
    // Leaving here also means that no control is registered with the fade, so they all stay
    // visible with any device.
    return;
  }
  layout_ = TouchLayout::load();
  for (const HudControlObjects& entry : hudControlObjects()) place(entry);
}

void TouchControlsLayout::place(const HudControlObjects& entry) {
  engine::GameObject* object = childNamed(*controls, entry.object);
  auto* rect = object ? object->getComponent<engine::RectTransform>() : nullptr;
  if (!rect) {
    engine::logWarning("the HUD has no control '{}' to place", entry.object);
    return;
  }
  // Without a stored placement the control keeps its place and size, but it is still registered
  // with the fade, at full opacity.
  const std::optional<ControlPlacement>& placement = layout_.placement(entry.control);
  const float opacity = placement ? placement->opacity() : 1.0f;
  TouchControlsFade& fade = runtime().system<TouchControlsFade>();
  // Companions keep their offset from the control, scaled with it.
  const engine::Vector2 from = layoutCenterOf(*rect);
  // The control's centre is read before anything moves, because the offsets refer to the scene's
  // own arrangement. With the control at (100, 100), a count at (130, 120) and a placement at
  // (200, 100) with scale 1.5, the count lands at (245, 130).
  for (std::string_view name : entry.companions) {
    engine::GameObject* companion = childNamed(*controls, name);
    auto* companionRect = companion ? companion->getComponent<engine::RectTransform>() : nullptr;
    // A missing companion is skipped without a warning; the control itself is still placed.
    if (!companionRect) continue;
    if (placement) {
      const engine::Vector2 offset = layoutCenterOf(*companionRect) - from;
      placeControl(*companionRect, placement->center() + offset * placement->scale(),
                   placement->scale());
    }
    fade.add(groupOf(*companion), opacity, false);
  }
  if (placement) placeControl(*rect, placement->center(), placement->scale());
  fade.add(groupOf(*object), opacity, entry.fades);
}

}  // namespace kestrel
