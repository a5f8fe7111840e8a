#pragma once
// The camera component: what a view of the world is, and the projections game
// code asks of it (screen and viewport points, rays). All of it works headless,
// against the screen size the render system reports.

#include <cstdint>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/render/camera_math.h"
#include "engine/render/frame.h"

namespace engine {

enum class CameraClear : uint8_t {
  Sky,         // the scene's sky colour
  SolidColor,  // backgroundColor
  DepthOnly,   // keep what cameras below drew (the weapon camera)
};

class Camera : public Component {
  KESTREL_COMPONENT(Camera)

 public:
  float fieldOfView = 60.0f;   // vertical, degrees
  float nearClipPlane = 0.3f;  // metres
  float farClipPlane = 1000.0f;
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half height, metres
  ViewportRect rect;              // part of the screen (or target) it covers, 0..1
  float depth = 0.0f;             // cameras draw from low to high depth
  CameraClear clearFlags = CameraClear::Sky;
  Color backgroundColor = Color::black();
  LayerMask cullingMask = kAllLayers;  // bit n: objects on layer n show

  // Draws into a render target instead of the screen (from
  // RenderSystem::createRenderTarget); empty: the screen.
  TextureHandle targetTexture;

  // The first enabled camera tagged "MainCamera", or null.
  static Camera* main(Runtime& runtime);

  // The view as the renderer uses it: placement, projection, target size.
  CameraView view() const;
  float aspect() const { return engine::aspect(view()); }
  int pixelWidth() const;
  int pixelHeight() const;
  Matrix4 worldToCameraMatrix() const { return viewMatrix(view()); }
  Matrix4 projectionMatrix() const { return engine::projectionMatrix(view()); }

  Vector3 worldToScreenPoint(Vector3 world) const { return worldToScreen(view(), world); }
  Vector3 worldToViewportPoint(Vector3 world) const { return worldToViewport(view(), world); }
  Vector3 screenToWorldPoint(Vector3 screen) const { return screenToWorld(view(), screen); }
  Vector3 viewportToWorldPoint(Vector3 v) const { return viewportToWorld(view(), v); }
  CameraRay screenPointToRay(Vector2 screen) const {
    return engine::screenPointToRay(view(), screen);
  }
  CameraRay viewportPointToRay(Vector2 v) const { return engine::viewportPointToRay(view(), v); }

  static void reflect(TypeBuilder& t);

 protected:
  void onEnable() override;
  void onDisable() override;
};

template <>
struct FieldCodec<CameraClear> {
  static bool read(CameraClear& out, const Value& v, const FieldContext&, std::string& error);
};
// [x, y, width, height], each 0..1.
template <>
struct FieldCodec<ViewportRect> {
  static bool read(ViewportRect& out, const Value& v, const FieldContext&, std::string& error);
};

}  // namespace engine
