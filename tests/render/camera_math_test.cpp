/*
 * Checks the camera math against results worked out by hand and checks that its conversions undo
 * one another. World space has x to the right, y up and z forward; a screen point is in pixels
 * from the bottom left with the depth in z. The projection tests start from wideCamera() and
 * change the fields they need, and vectors are compared through expectNear(), since float
 * trigonometry is not exact. The last test feeds in unusable camera fields and asks only for
 * finite results and a ray of unit length.
 */
#include "engine/render/camera_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

// The tolerance holds for each axis by itself and is in the unit of the values, so 0.05 means a
// twentieth of a pixel for screen points.
void expectNear(Vector3 actual, Vector3 expected, float tol = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// 90 degrees vertically at 1280x720: at depth d the view spans +-d vertically
// and +-d * 16/9 horizontally, so the numbers below are easy to check by hand.
CameraView wideCamera() {
  CameraView c;
  c.fieldOfView = 90.0f;
  // Rays start on this plane, which is why the centre ray further down begins 0.5 in front of the
  // camera.
  c.nearClip = 0.5f;
  c.farClip = 100.0f;
  c.targetSize = {1280.0f, 720.0f};
  return c;
}

TEST(Matrix4, InverseTrsAndViewAgree) {
  const Vector3 p{1, 2, 3};
  const Quaternion q = Quaternion::euler(10, 70, -20);
  // A different scale on each axis, so that a wrong order shows: scale first, then rotation, then
  // translation. Here the local point becomes (0.6, -0.2, 1.5) before it is turned.
  const Vector3 s{2, 0.5f, 3};
  const Matrix4 m = Matrix4::trs(p, q, s);
  const Vector3 local{0.3f, -0.4f, 0.5f};
  const Vector3 world = m.multiplyPoint3x4(local);
  expectNear(world, p + q * Vector3::scale(s, local), 1e-5f);
  expectNear(m.inverse().multiplyPoint(world), local, 1e-5f);
  const Matrix4 id = m * m.inverse();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(id(r, c), r == c ? 1.0f : 0.0f, 1e-5f);
  // The view matrix is the inverse of the camera's own placement.
  const Matrix4 view = Matrix4::view(p, q);
  // A point 4 ahead of the camera comes out at z = +4: view space keeps z forward and does not
  // flip it.
  expectNear(view.multiplyPoint3x4(p + q * Vector3{0, 0, 4}), {0, 0, 4}, 1e-5f);
  // A singular matrix inverts to the identity instead of NaN.
  EXPECT_EQ(Matrix4::scaling({0, 1, 1}).inverse(), Matrix4::identity());
}

TEST(Matrix4, ProjectionsMapNearAndFarToClipRange) {
  const Matrix4 persp = Matrix4::perspective(60, 1.5f, 0.5f, 50.0f);
  // Depth runs from -1 at the near plane to 1 at the far plane, after the division by w that
  // multiplyPoint() does.
  EXPECT_NEAR(persp.multiplyPoint({0, 0, 0.5f}).z, -1.0f, 1e-5f);
  EXPECT_NEAR(persp.multiplyPoint({0, 0, 50.0f}).z, 1.0f, 1e-4f);
  // The first value is half the height and the second the aspect, so the view reaches 10 up and 10
  // * 2 = 20 sideways, between depths 1 and 21.
  const Matrix4 ortho = Matrix4::orthographic(10, 2, 1, 21);
  expectNear(ortho.multiplyPoint({20, 10, 1}), {1, 1, -1}, 1e-5f);
  expectNear(ortho.multiplyPoint({-20, -10, 21}), {-1, -1, 1}, 1e-5f);
}

TEST(CameraMath, WorldToScreenHandComputed) {
  struct Case {
    const char* name;
    Vector3 cameraPos;
    Quaternion cameraRot;
    Vector3 world;
    Vector3 screen;  // pixels, bottom-left origin, depth
  };
  const Quaternion yaw90 = Quaternion::euler(0, 90, 0);      // looks along +x
  const Quaternion pitchDown = Quaternion::euler(90, 0, 0);  // looks along -y
  // For the quarter case, x is half of the 17.78 that the view spans to the left at depth 10, so
  // the pixel is 640 - 320 = 320, and y is 360 - 180 = 180. Looking down from height 10, a ground
  // point at z = 10 lies as far up the view as it is deep, which is the top edge.
  const Case cases[] = {
      {"centre", {}, {}, {0, 0, 10}, {640, 360, 10}},
      {"right edge", {}, {}, {10 * 16.0f / 9.0f, 0, 10}, {1280, 360, 10}},
      {"top edge", {}, {}, {0, 10, 10}, {640, 720, 10}},
      {"quarter left and down", {}, {}, {-5 * 16.0f / 9.0f, -5, 10}, {320, 180, 10}},
      {"behind has negative depth", {}, {}, {0, 0, -4}, {640, 360, -4}},
      {"moved camera", {3, 1, -2}, {}, {3, 1, 8}, {640, 360, 10}},
      {"turned right", {}, yaw90, {10, 0, 0}, {640, 360, 10}},
      {"turned right, +z is on the left", {}, yaw90, {10, 0, 10 * 16.0f / 9.0f}, {0, 360, 10}},
      {"looking down, +z is up", {0, 10, 0}, pitchDown, {0, 0, 10}, {640, 720, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CameraView cam = wideCamera();
    cam.position = c.cameraPos;
    cam.rotation = c.cameraRot;
    expectNear(worldToScreen(cam, c.world), c.screen, 0.05f);
    const Vector3 vp = worldToViewport(cam, c.world);
    // Viewport values are the pixels divided by the target size only because this camera's
    // rectangle fills the target.
    EXPECT_NEAR(vp.x, c.screen.x / 1280.0f, 1e-4f);
    EXPECT_NEAR(vp.y, c.screen.y / 720.0f, 1e-4f);
  }
}

TEST(CameraMath, ViewportRectAndRoundTrips) {
  CameraView cam = wideCamera();
  cam.position = {1, 2, 3};
  cam.rotation = Quaternion::euler(-15, 30, 0);
  cam.viewport = {0.5f, 0.0f, 0.5f, 0.5f};  // bottom-right quarter, 640x360: still 16:9
  const Vector3 ahead = cam.position + cam.rotation * Vector3{0, 0, 7};
  // The rectangle covers x 640 to 1280 and y 0 to 360, so its centre is (960, 180). Screen points
  // count from the corner of the target, viewport points from the corner of the rectangle.
  expectNear(worldToScreen(cam, ahead), {960, 180, 7}, 0.05f);
  expectNear(worldToViewport(cam, ahead), {0.5f, 0.5f, 7}, 1e-4f);
  for (const Vector3 screen :
       {Vector3{700, 20, 2}, Vector3{1270, 350, 40}, Vector3{960, 180, 0.5f}}) {
    // The depth in z has to be passed back in, as a pixel alone names a whole ray. The three
    // points lie inside the rectangle, the last one on the near plane.
    expectNear(worldToScreen(cam, screenToWorld(cam, screen)), screen, 0.05f);
  }
  cam.orthographic = true;
  cam.orthographicSize = 4;
  // The orthographic size is half the height, so the top-right corner is 4 up and 4 * 16/9 = 7.11
  // to the right. The depth moves the point forward without spreading it.
  const Vector3 w = viewportToWorld(cam, {1, 1, 3});
  expectNear(w, cam.position + cam.rotation * Vector3{4 * 16.0f / 9.0f, 4, 3}, 1e-4f);
  expectNear(worldToViewport(cam, w), {1, 1, 3}, 1e-4f);
}

TEST(CameraMath, ScreenPointToRay) {
  CameraView cam = wideCamera();
  cam.position = {0, 1.7f, 0};
  cam.rotation = Quaternion::euler(0, 90, 0);
  const CameraRay centre = screenPointToRay(cam, {640, 360});
  expectNear(centre.direction, {1, 0, 0}, 1e-5f);
  expectNear(centre.origin, {0.5f, 1.7f, 0}, 1e-5f);  // on the near plane
  // Top-right corner: camera space (16/9, 1, 1); camera right is world -z here.
  const CameraRay corner = screenPointToRay(cam, {1280, 720});
  expectNear(corner.direction, Vector3{1, 1, -16.0f / 9.0f}.normalized(), 1e-4f);
  EXPECT_NEAR(corner.direction.magnitude(), 1.0f, 1e-5f);
  // The ray passes through what the screen point shows.
  const Vector3 target{20, 5, -3};
  const Vector3 s = worldToScreen(cam, target);
  const CameraRay r = screenPointToRay(cam, {s.x, s.y});
  // Measured from the ray's origin on the near plane, not from the camera; both lie on the same
  // line to the target.
  const Vector3 toTarget = (target - r.origin).normalized();
  expectNear(toTarget, r.direction, 1e-4f);
  // Orthographic rays are parallel to forward.
  cam.orthographic = true;
  // Taken at a corner, where a perspective ray would lean outwards.
  expectNear(screenPointToRay(cam, {0, 0}).direction, {1, 0, 0}, 1e-5f);
}

TEST(CameraMath, BadValuesGiveFiniteResults) {
  struct Case {
    const char* name;
    float fov, nearClip, farClip;
    Vector2 target;
    ViewportRect viewport;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"zero fov", 0, 0.3f, 100, {1280, 720}, {}},
      {"180 fov", 180, 0.3f, 100, {1280, 720}, {}},
      {"near zero, far before near", 60, 0, -5, {1280, 720}, {}},
      {"zero-size target", 60, 0.3f, 100, {0, 0}, {}},
      {"empty viewport", 60, 0.3f, 100, {1280, 720}, {0, 0, 0, 0}},
      {"NaN fields", nan, nan, nan, {1280, 720}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CameraView cam;
    cam.fieldOfView = c.fov;
    cam.nearClip = c.nearClip;
    cam.farClip = c.farClip;
    cam.targetSize = c.target;
    cam.viewport = c.viewport;
    const Matrix4 p = projectionMatrix(cam);
    for (float v : p.m) EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(worldToScreen(cam, {1, 2, 3}).isFinite());
    // Camera and point are both at the origin, so the depth is 0 and a plain perspective division
    // would divide by it.
    EXPECT_TRUE(worldToScreen(cam, {0, 0, 0}).isFinite());  // on the camera plane
    const CameraRay ray = screenPointToRay(cam, {10, 10});
    EXPECT_TRUE(ray.origin.isFinite());
    // Also rules out a zero or NaN direction, since a comparison with NaN fails.
    EXPECT_NEAR(ray.direction.magnitude(), 1.0f, 1e-4f);
  }
}

}  // namespace
}  // namespace engine
