#pragma once
// On a corpse template: the renderers that take the living character's look.

#include <vector>

#include "engine/core/component.h"
#include "engine/render/render_components.h"

namespace kestrel {

class TerroristMaterial : public engine::Component {
  KESTREL_COMPONENT_NAMED(TerroristMaterial, "terroristMaterial")

 public:
  std::vector<engine::Ref<engine::MeshRenderer>> AllMat;

  // In list order; an unset entry is skipped.
  void MaterialChange(const engine::Material& mat);

  static void reflect(engine::TypeBuilder& t);
};

// The muzzle flash: shows for 0.1 s each time it is switched on; a new shot
// within that time starts the 0.1 s again.
class EnemyGunMuzzleController : public engine::Component {
  KESTREL_COMPONENT_NAMED(EnemyGunMuzzleController, "EnemyGunMuzzelController")

 public:
  void disableObj() { gameObject().setActive(false); }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override;
};

}  // namespace kestrel
