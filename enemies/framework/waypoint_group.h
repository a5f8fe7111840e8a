#pragma once
// A patrol route: the group object's direct children, in child order.

#include <vector>

#include "engine/core/component.h"

namespace kestrel {

class WaypointGroup : public engine::Component {
  KESTREL_COMPONENT(WaypointGroup)

 public:
  std::vector<engine::Ref<engine::GameObject>> wayPoints;

  void rebuild();
  // The waypoint at zero-based `index`, or null off the route.
  engine::GameObject* at(int index) const;
  int indexOf(const engine::GameObject* waypoint) const;
  int count() const { return static_cast<int>(wayPoints.size()); }

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override { rebuild(); }
};

}  // namespace kestrel
