#pragma once
// The demo yard's free camera: keys move it, the pointer (with the right
// mouse button held) or the right stick turns it.

#include "engine/core/component.h"

namespace kestrel {

class DemoCamera : public engine::Component {
  KESTREL_COMPONENT(DemoCamera)

 public:
  float moveSpeed = 5;    // m/s
  float turnSpeed = 120;  // degrees/s at a full axis
  float clicks = 0;       // presses of the HUD button, shown on the fill bar

  void resetView();
  void countClick();
  static void reflect(engine::TypeBuilder& t);

 protected:
  void start() override;
  void update() override;

 private:
  engine::Vector3 home_;
  float yaw_ = 0, pitch_ = 0;  // degrees
};

// Registers the program's own component types.
void registerAppTypes();

}  // namespace kestrel
