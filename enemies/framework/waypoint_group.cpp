/*
 * Stores a route as references to the group's child objects and looks them up by index or by
 * object; lookups read the stored list, so a change of children shows only after rebuild() runs
 * again.
 */
#include "enemies/framework/waypoint_group.h"

namespace kestrel {

void WaypointGroup::reflect(engine::TypeBuilder& t) {
  t.field("wayPoints", &WaypointGroup::wayPoints);
}

void WaypointGroup::rebuild() {
  wayPoints.clear();
  for (engine::Transform* child : transform().children())
    wayPoints.emplace_back(&child->gameObject());
}

engine::GameObject* WaypointGroup::at(int index) const {
  return index >= 0 && index < count() ? wayPoints[static_cast<size_t>(index)].get() : nullptr;
}

int WaypointGroup::indexOf(const engine::GameObject* waypoint) const {
  for (int i = 0; i < count(); ++i)
    if (wayPoints[static_cast<size_t>(i)].get() == waypoint) return i;
  return -1;
}

}  // namespace kestrel
