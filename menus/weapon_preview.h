#pragma once
// The weapon screen on the road into a mission, until the weapon store
// takes its place: it names the equipped main gun ("selectedWeapon").
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Text;
}

namespace kestrel {

class WeaponPreview : public engine::Component {
  KESTREL_COMPONENT(WeaponPreview)

 public:
  engine::Ref<engine::Text> txtWeapon;
  // Display names by inventory slot.
  std::vector<std::string> slotNames;

  void refresh();
  std::string equippedName() const;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void onEnable() override { refresh(); }
};

}  // namespace kestrel
