#pragma once
// Turns its object about one of its own axes by a fixed angle every frame
// (per frame, not per second: the showcase turns at the display's pace).
#include <cstdint>

#include "engine/core/component.h"

namespace kestrel {

enum class Axis : int32_t { X_axis = 0, Y_axis = 1, Z_axis = 2 };

class Rotate : public engine::Component {
  KESTREL_COMPONENT(Rotate)

 public:
  Axis axis = Axis::Y_axis;
  float speed = 1.0f;  // degrees per frame

  static void reflect(engine::TypeBuilder& t);

 protected:
  void update() override;
};

}  // namespace kestrel
