/*
 * Converts points between world, camera, viewport and screen space for a camera given as plain
 * data. World points pass through the view matrix into camera space, are divided by the half
 * extents (and by depth in perspective) and shifted to 0..1; the way back undoes these steps in
 * reverse. Projection goes through sanitized first, and halfExtents relies on that for nonzero
 * divisors. Screen conversion needs only the viewport and target size, which sanitized leaves
 * alone, so it takes the raw camera.
 */
#include "engine/render/camera_math.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The limits keep the tangent in halfExtents above zero and finite; it has no finite value at a
// half angle of 90 degrees.
constexpr float kMinFov = 0.1f;
constexpr float kMaxFov = 179.0f;
constexpr float kMinNear = 0.001f;
constexpr float kMinDepthRange = 0.001f;

// Half extents of the view at depth 1 (perspective) or absolute (orthographic).
Vector2 halfExtents(const CameraView& c) {
  const float a = aspect(c);
  if (c.orthographic) return {c.orthographicSize * a, c.orthographicSize};
  // With 60 degrees and a 16:9 view, h is tan(30°), about 0.577, and the half width about 1.026.
  const float h = std::tan(c.fieldOfView * math::kDegToRad * 0.5f);
  return {h * a, h};
}

// Camera-space point to viewport; depth floored so a point on the camera
// plane gives a large but finite position.
Vector3 cameraSpaceToViewport(const CameraView& c, Vector3 p) {
  const Vector2 half = halfExtents(c);
  float nx = p.x / half.x, ny = p.y / half.y;
  if (!c.orthographic) {
    float depth = p.z;
    // Keeps the sign, so a point just behind the camera stays on its mirrored side. The returned z
    // is the true depth, not the floored one.
    if (std::fabs(depth) < 1e-6f) depth = depth < 0.0f ? -1e-6f : 1e-6f;
    nx /= depth;
    ny /= depth;
  }
  return {nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, p.z};
}

Vector3 viewportToCameraSpace(const CameraView& c, Vector3 v) {
  const Vector2 half = halfExtents(c);
  const float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
  if (c.orthographic) return {nx * half.x, ny * half.y, v.z};
  return {nx * half.x * v.z, ny * half.y * v.z, v.z};
}

}  // namespace

CameraView sanitized(const CameraView& camera) {
  CameraView c = camera;
  c.fieldOfView = math::clamp(math::finiteOr(c.fieldOfView, 60.0f), kMinFov, kMaxFov);
  c.nearClip = math::finiteOr(c.nearClip, 0.3f);
  c.farClip = math::finiteOr(c.farClip, 1000.0f);
  // An orthographic near plane may be zero or negative because nothing is divided by depth there.
  if (!c.orthographic) c.nearClip = std::max(c.nearClip, kMinNear);
  // Must follow the near plane's clamp, since it builds on the final near value.
  c.farClip = std::max(c.farClip, c.nearClip + kMinDepthRange);
  // The sign is dropped, so -5 shows the same view as 5.
  c.orthographicSize = std::max(std::fabs(math::finiteOr(c.orthographicSize, 5.0f)), 1e-4f);
  c.rotation = c.rotation.normalized();
  return c;
}

float aspect(const CameraView& camera) {
  const float w = camera.viewport.width * camera.targetSize.x;
  const float h = camera.viewport.height * camera.targetSize.y;
  // Written as negated comparisons so that NaN sizes also end up at 1.
  if (!(w > 0.0f) || !(h > 0.0f) || !std::isfinite(w / h)) return 1.0f;
  return w / h;
}

Matrix4 viewMatrix(const CameraView& camera) {
  return Matrix4::view(camera.position, camera.rotation.normalized());
}

Matrix4 projectionMatrix(const CameraView& camera) {
  const CameraView c = sanitized(camera);
  if (c.orthographic) {
    return Matrix4::orthographic(c.orthographicSize, aspect(c), c.nearClip, c.farClip);
  }
  return Matrix4::perspective(c.fieldOfView, aspect(c), c.nearClip, c.farClip);
}

Matrix4 viewProjectionMatrix(const CameraView& camera) {
  return projectionMatrix(camera) * viewMatrix(camera);
}

Vector3 cameraForward(const CameraView& camera) {
  return camera.rotation.normalized() * Vector3::forward();
}

Vector3 worldToViewport(const CameraView& camera, Vector3 world) {
  const CameraView c = sanitized(camera);
  return cameraSpaceToViewport(c, viewMatrix(c).multiplyPoint3x4(world));
}

Vector3 worldToScreen(const CameraView& camera, Vector3 world) {
  const Vector3 v = worldToViewport(camera, world);
  const Vector2 s = viewportToScreen(camera, {v.x, v.y});
  return {s.x, s.y, v.z};
}

Vector3 viewportToWorld(const CameraView& camera, Vector3 viewportPoint) {
  const CameraView c = sanitized(camera);
  const Vector3 local = viewportToCameraSpace(c, viewportPoint);
  return c.position + c.rotation * local;
}

Vector3 screenToWorld(const CameraView& camera, Vector3 screenPoint) {
  const Vector2 v = screenToViewport(camera, {screenPoint.x, screenPoint.y});
  return viewportToWorld(camera, {v.x, v.y, screenPoint.z});
}

Vector2 viewportToScreen(const CameraView& camera, Vector2 viewportPoint) {
  const ViewportRect& r = camera.viewport;
  return {(r.x + viewportPoint.x * r.width) * camera.targetSize.x,
          (r.y + viewportPoint.y * r.height) * camera.targetSize.y};
}

Vector2 screenToViewport(const CameraView& camera, Vector2 screenPoint) {
  const ViewportRect& r = camera.viewport;
  const float w = r.width * camera.targetSize.x;
  const float h = r.height * camera.targetSize.y;
  // For a viewport covering the right half of a 1280 pixel target, x = 960 gives (960 - 640) / 640
  // = 0.5.
  return {math::safeDivide(screenPoint.x - r.x * camera.targetSize.x, w, 0.5f),
          math::safeDivide(screenPoint.y - r.y * camera.targetSize.y, h, 0.5f)};
}

CameraRay viewportPointToRay(const CameraView& camera, Vector2 viewportPoint) {
  const CameraView c = sanitized(camera);
  const Vector3 origin = viewportToWorld(c, {viewportPoint.x, viewportPoint.y, c.nearClip});
  if (c.orthographic) return {origin, cameraForward(c)};
  // Perspective rays fan out from the camera position, so any positive depth would give the same
  // direction; 1 is simply convenient. Orthographic rays are parallel and differ only in origin.
  const Vector3 far = viewportToWorld(c, {viewportPoint.x, viewportPoint.y, 1.0f});
  Vector3 dir = (far - c.position).normalized();
  if (dir == Vector3::zero()) dir = cameraForward(c);
  return {origin, dir};
}

CameraRay screenPointToRay(const CameraView& camera, Vector2 screenPoint) {
  return viewportPointToRay(camera, screenToViewport(camera, screenPoint));
}

Vector3 carryToView(const CameraView& from, const CameraView& to, Vector3 world, float margin) {
  const Vector3 seen = worldToViewport(from, world);
  // The negated test rejects a NaN depth too.
  if (!(seen.z > 0) || !std::isfinite(seen.x) || !std::isfinite(seen.y)) return world;
  const float nearest = sanitized(to).nearClip + std::max(0.0f, margin);
  // Raising the depth keeps the viewport position. With a near plane of 0.3 and margin 0.01, a
  // point seen at 0.1 is placed at 0.31.
  return viewportToWorld(to, {seen.x, seen.y, std::max(seen.z, nearest)});
}

}  // namespace engine
