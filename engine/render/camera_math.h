#pragma once
// Camera projection as plain data and free functions, usable headless.
// Screen points are pixels of the camera's target (the window's drawable or a
// render texture) with the origin at the bottom-left and y up; viewport points
// are 0..1 across the camera's own viewport rectangle. The z of a projected
// point is its depth: metres in front of the camera along its forward axis
// (negative behind it).

#include "engine/core/math.h"
#include "engine/render/matrix4.h"

namespace engine {

// A rectangle in normalised target coordinates (0..1, bottom-left origin).
struct ViewportRect {
  float x = 0, y = 0, width = 1, height = 1;
  constexpr bool operator==(const ViewportRect&) const = default;
};

struct CameraRay {
  Vector3 origin;
  Vector3 direction;  // unit length
};

struct CameraView {
  Vector3 position;
  Quaternion rotation;
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;      // metres
  float farClip = 1000.0f;    // metres
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view's height, metres
  ViewportRect viewport;
  Vector2 targetSize{1280.0f, 720.0f};  // pixels
};

// Clip planes and field of view as the projection uses them: a field of view
// in 0.1..179 degrees, a perspective near plane of at least 1 mm, a far plane
// beyond the near one. Out-of-range values are clamped rather than rejected so
// that a bad scene value cannot produce a NaN matrix.
CameraView sanitized(const CameraView& camera);

// Width / height of the viewport in pixels; 1 when it has no area.
float aspect(const CameraView& camera);
Matrix4 viewMatrix(const CameraView& camera);
Matrix4 projectionMatrix(const CameraView& camera);
Matrix4 viewProjectionMatrix(const CameraView& camera);
Vector3 cameraForward(const CameraView& camera);

Vector3 worldToViewport(const CameraView& camera, Vector3 world);
Vector3 worldToScreen(const CameraView& camera, Vector3 world);
// Inverse of the two above: z is the depth in metres in front of the camera.
Vector3 viewportToWorld(const CameraView& camera, Vector3 viewportPoint);
Vector3 screenToWorld(const CameraView& camera, Vector3 screenPoint);
Vector2 viewportToScreen(const CameraView& camera, Vector2 viewportPoint);
Vector2 screenToViewport(const CameraView& camera, Vector2 screenPoint);

// A ray from the near plane through the point, away from the camera.
CameraRay viewportPointToRay(const CameraView& camera, Vector2 viewportPoint);
CameraRay screenPointToRay(const CameraView& camera, Vector2 screenPoint);

// The point of `to`'s world that shows where `from` shows `world`: the same
// viewport point, at the same depth but no nearer than `to`'s near plane plus
// `margin`. A point behind `from` is returned as it is. For what one camera
// draws over another's picture (the first-person weapon over the world).
Vector3 carryToView(const CameraView& from, const CameraView& to, Vector3 world,
                    float margin = 0.01f);

}  // namespace engine
