/*
 * Connects the camera component to the render system and to the projection functions. Enabling
 * adds the camera to the render system's list, which main searches. view gathers the fields, the
 * transform and the current target size into a fresh snapshot on each call, so the projection
 * helpers see changes at once and no cached matrix has to be kept in step.
 */
#include "engine/render/camera.h"

#include "engine/core/runtime.h"
#include "engine/render/render_system.h"

namespace engine {

// With several tagged cameras the order of the render system's list decides. Callers must handle
// null, which also comes back when there is no render system.
Camera* Camera::main(Runtime& runtime) {
  RenderSystem* rs = runtime.findSystem<RenderSystem>();
  if (!rs) return nullptr;
  for (Camera* c : rs->cameras()) {
    if (c->gameObject().compareTag("MainCamera")) return c;
  }
  return nullptr;
}

CameraView Camera::view() const {
  CameraView v;
  v.position = transform().position();
  v.rotation = transform().rotation();
  v.fieldOfView = fieldOfView;
  v.nearClip = nearClipPlane;
  v.farClip = farClipPlane;
  v.orthographic = orthographic;
  v.orthographicSize = orthographicSize;
  v.viewport = rect;
  RenderSystem& rs = runtime().system<RenderSystem>();
  v.targetSize = targetTexture ? rs.textureSize(targetTexture) : rs.screenSize();
  return v;
}

int Camera::pixelWidth() const {
  const CameraView v = view();
  // The cast drops fractions: half of a 1281 pixel target is 640.
  return static_cast<int>(v.viewport.width * v.targetSize.x);
}

int Camera::pixelHeight() const {
  const CameraView v = view();
  return static_cast<int>(v.viewport.height * v.targetSize.y);
}

void Camera::onEnable() { runtime().system<RenderSystem>().add(*this); }
void Camera::onDisable() { runtime().system<RenderSystem>().remove(*this); }

void Camera::reflect(TypeBuilder& t) {
  t.field("fieldOfView", &Camera::fieldOfView)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("orthographic", &Camera::orthographic)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("rect", &Camera::rect)
      .field("depth", &Camera::depth)
      .field("clearFlags", &Camera::clearFlags)
      .field("backgroundColor", &Camera::backgroundColor)
      .field("cullingMask", &Camera::cullingMask);
}

bool FieldCodec<CameraClear>::read(CameraClear& out, const Value& v, const FieldContext&,
                                   std::string& error) {
  return readEnumName(out, v, std::array{"Sky", "SolidColor", "DepthOnly"}, error);
}

bool FieldCodec<ViewportRect>::read(ViewportRect& out, const Value& v, const FieldContext&,
                                    std::string& error) {
  float f[4];
  if (!detail::readFloats(f, 4, v, error)) return false;
  // Assigned only after all four numbers were read, so a failed read leaves out as it was.
  out = {f[0], f[1], f[2], f[3]};
  return true;
}

}  // namespace engine
