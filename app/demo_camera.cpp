/*
 * Flies a free camera from input polled in update(). The angles set at start() are kept in yaw_
 * and pitch_, and the rotation is rebuilt from them every frame, so resetView() has to zero them
 * as well as the transform or the next update would turn the view back.
 */
#include "app/demo_camera.h"

#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/ui/graphic.h"

namespace kestrel {

using engine::Key;
using engine::Vector3;

void DemoCamera::reflect(engine::TypeBuilder& t) {
  t.field("moveSpeed", &DemoCamera::moveSpeed)
      .field("turnSpeed", &DemoCamera::turnSpeed)
      .operation("resetView", &DemoCamera::resetView)
      .operation("countClick", &DemoCamera::countClick);
}

void DemoCamera::start() {
  home_ = transform().position();
  const Vector3 e = transform().eulerAngles();
  yaw_ = e.y;
  // Brings the angle into -180 to 180, as the clamp in update() needs: a pitch of 350 becomes -10.
  pitch_ = engine::math::deltaAngle(0, e.x);
}

void DemoCamera::resetView() {
  transform().setPosition(home_);
  yaw_ = 0;
  pitch_ = 0;
  transform().setRotation(engine::Quaternion::identity());
}

void DemoCamera::countClick() {
  // The tenth press lands near 1.0, under the 1.0001 wrap, so the bar shows full; the eleventh
  // wraps to about 0.1.
  clicks = engine::math::repeat(clicks + 0.1f, 1.0001f);
  if (engine::GameObject* bar = runtime().find("HUD/Bar/Fill"))
    if (auto* image = bar->getComponent<engine::Image>()) image->setFillAmount(clicks);
}

void DemoCamera::update() {
  const engine::InputState& in = runtime().system<engine::InputSystem>().state();
  const float dt = time().unscaledDeltaTime();
  float lookX = in.axis(engine::axes::kLookX), lookY = in.axis(engine::axes::kLookY);
  if (in.mouseButton(engine::MouseButton::Right)) {
    lookX += in.axis("Mouse X") * 4;
    lookY += in.axis("Mouse Y") * 4;
  }
  if (in.key(Key::Left)) lookX -= 1;
  if (in.key(Key::Right)) lookX += 1;
  yaw_ += lookX * turnSpeed * dt;
  pitch_ = engine::math::clamp(pitch_ - lookY * turnSpeed * dt, -85.0f, 85.0f);
  transform().setRotation(engine::Quaternion::euler(pitch_, yaw_, 0));

  Vector3 move{in.axis(engine::axes::kMoveX), 0, in.axis(engine::axes::kMoveY)};
  if (in.key(Key::W) || in.key(Key::Up)) move.z += 1;
  if (in.key(Key::S) || in.key(Key::Down)) move.z -= 1;
  if (in.key(Key::D)) move.x += 1;
  if (in.key(Key::A)) move.x -= 1;
  if (in.key(Key::E)) move.y += 1;
  if (in.key(Key::Q)) move.y -= 1;
  // Turned by yaw alone, so looking down does not slow or sink the walk.
  const Vector3 flat = engine::Quaternion::euler(0, yaw_, 0) * Vector3{move.x, 0, move.z};
  // W with D has length 1.41 and is cut to 1, while a half-pushed stick keeps its lower speed.
  transform().setPosition(transform().position() +
                          Vector3::clampMagnitude(flat + Vector3{0, move.y, 0}, 1) *
                              (moveSpeed * dt));
}

void registerAppTypes() { engine::TypeRegistry::global().ensure<DemoCamera>(); }

}  // namespace kestrel
