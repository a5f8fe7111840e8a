/*
 * Adds speed to the turn in each update, with no frame time in the sum; an axis value other than
 * X_axis or Z_axis means Y.
 */
#include "store/rotate.h"

#include "engine/core/transform.h"

namespace kestrel {

void Rotate::reflect(engine::TypeBuilder& t) {
  t.field("axis", &Rotate::axis).field("speed", &Rotate::speed);
}

void Rotate::update() {
  const engine::Vector3 about = axis == Axis::X_axis   ? engine::Vector3{1, 0, 0}
                                : axis == Axis::Z_axis ? engine::Vector3{0, 0, 1}
                                                       : engine::Vector3{0, 1, 0};
  transform().rotate(about, speed);
}

}  // namespace kestrel
