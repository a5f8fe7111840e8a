/*
 * Tints a weapon's lit renderers by one smoothed colour that moves between white and the shade
 * colour. Collecting records each renderer's own colour; every step then writes own colour times
 * tint, so the tint never compounds from frame to frame. The ray test runs only at intervals,
 * while the easing runs on each step.
 */
#include "player/weapons/weapon_shade.h"

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/render/render_components.h"

namespace kestrel {

using engine::Color;
using engine::Vector3;

void WeaponShade::collect(engine::GameObject& weapon) {
  // Must precede the clear: collecting the same weapon again while darkened would otherwise record
  // the darkened colour as its own.
  restore();
  parts_.clear();
  // Unlit parts (the muzzle flash) glow by themselves and keep their colour.
  for (auto* r : weapon.getComponentsInChildren<engine::MeshRenderer>(true))
    if (r->lit) parts_.push_back({r, r->color});
}

bool WeaponShade::sunBlocked(engine::Runtime& runtime, Vector3 eye, const engine::GameObject* sun,
                             engine::LayerMask mask) const {
  engine::Physics physics(runtime);
  if (sun) {
    const Vector3 to = sun->transform().position() - eye;
    const float distance = to.magnitude();
    // Below this distance there is no usable direction to divide out, so the sun counts as
    // visible.
    return distance > 1e-3f &&
           physics.raycast(eye, to / distance, distance, mask, engine::QueryTriggers::Ignore);
  }
  for (auto* light : runtime.findObjectsOfType<engine::Light>())
    if (light->type == engine::LightType::Directional) {
      // A directional light shines along its forward axis, so the reverse leads to the sun. The
      // first such light found decides.
      const Vector3 towardSun = -(light->transform().rotation() * Vector3::forward());
      return static_cast<bool>(
          physics.raycast(eye, towardSun, 500, mask, engine::QueryTriggers::Ignore));
    }
  return false;
}

void WeaponShade::step(engine::Runtime& runtime, const ShadeSettings& settings, Vector3 eye,
                       const engine::GameObject* sun, engine::LayerMask mask, float now,
                       float smoothDt) {
  if (!settings.shadeWeapon) {
    shaded = false;
  } else if (!settings.manualShadingMode && now >= nextTest_) {
    nextTest_ = now + settings.updateInterval;
    shaded = sunBlocked(runtime, eye, sun, mask);
  }
  const Color target = shaded ? settings.shadeColor : Color::white();
  // With smoothDt at 0.02 the step covers a tenth of the remaining gap: red going from 1 toward
  // 0.45 becomes 0.945.
  smoothedColor = Color::lerp(smoothedColor, target, 5 * smoothDt);
  for (Part& p : parts_)
    if (engine::MeshRenderer* r = p.renderer.get())
      r->color = {p.own.r * smoothedColor.r, p.own.g * smoothedColor.g, p.own.b * smoothedColor.b,
                  p.own.a};
}

void WeaponShade::restore() {
  for (Part& p : parts_)
    if (engine::MeshRenderer* r = p.renderer.get()) r->color = p.own;
  smoothedColor = Color::white();
}

}  // namespace kestrel
