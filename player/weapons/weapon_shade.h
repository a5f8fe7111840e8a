#pragma once
// Darkens the weapon in hand while the sun cannot reach the player's eyes:
// the lit parts of its model ease toward a shade colour and back to their own.
#include <vector>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

namespace engine {
class GameObject;
class MeshRenderer;
class Runtime;
}  // namespace engine

namespace kestrel {

struct ShadeSettings {
  bool shadeWeapon = false;
  bool manualShadingMode = false;  // `shaded` is set by others, never tested
  float updateInterval = 0.5f;     // s between sun tests
  engine::Color shadeColor{0.45f, 0.45f, 0.48f, 1};
};

class WeaponShade {
 public:
  // The lit renderers under `weapon` and their own colours.
  void collect(engine::GameObject& weapon);
  // One frame: tests the sun from `eye` every interval (a line to `sun`, or
  // against the scene's directional light without one), then eases the colour.
  void step(engine::Runtime& runtime, const ShadeSettings& settings, engine::Vector3 eye,
            const engine::GameObject* sun, engine::LayerMask mask, float now, float smoothDt);
  // Back to the renderers' own colours.
  void restore();

  bool shaded = false;
  engine::Color smoothedColor = engine::Color::white();

 private:
  bool sunBlocked(engine::Runtime& runtime, engine::Vector3 eye, const engine::GameObject* sun,
                  engine::LayerMask mask) const;
  struct Part {
    engine::Ref<engine::MeshRenderer> renderer;
    engine::Color own;
  };
  std::vector<Part> parts_;
  float nextTest_ = -1;
};

}  // namespace kestrel
