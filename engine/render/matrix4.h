#pragma once
// 4x4 matrices for the renderer and the camera. Column-major (the GL layout),
// column vectors: a point is transformed as M * p. Left-handed like the rest
// of the engine; projections put the camera's +z (forward) into the screen and
// map near..far to GL's clip range -1..1.

#include <array>

#include "engine/core/math.h"

namespace engine {

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vector4(Vector3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

  constexpr Vector3 xyz() const { return {x, y, z}; }
  constexpr bool operator==(const Vector4&) const = default;
};

struct Matrix4 {
  // m[column * 4 + row]
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static constexpr Matrix4 identity() { return {}; }
  static Matrix4 translation(Vector3 t);
  static Matrix4 scaling(Vector3 s);
  static Matrix4 rotation(Quaternion q);
  // Translation * rotation * scale: the local-to-world matrix of a transform.
  static Matrix4 trs(Vector3 position, Quaternion rotation, Vector3 scale);
  // World-to-camera matrix of a camera at `position` turned by `rotation`.
  static Matrix4 view(Vector3 position, Quaternion rotation);
  // Vertical field of view in degrees; aspect is width / height.
  static Matrix4 perspective(float fovYDegrees, float aspect, float nearClip, float farClip);
  // halfHeight in metres: the view spans -halfHeight..halfHeight vertically.
  static Matrix4 orthographic(float halfHeight, float aspect, float nearClip, float farClip);
  // Maps the box left..right, bottom..top to clip space, z ignored (for flat UI).
  static Matrix4 ortho2D(float left, float right, float bottom, float top);

  constexpr float operator()(int row, int column) const { return m[column * 4 + row]; }
  constexpr float& operator()(int row, int column) { return m[column * 4 + row]; }
  constexpr const float* data() const { return m.data(); }

  Matrix4 operator*(const Matrix4& o) const;
  Vector4 operator*(Vector4 v) const;
  // Full transform with the perspective divide; a point on the w = 0 plane gives zero.
  Vector3 multiplyPoint(Vector3 p) const;
  // Affine transform (ignores the projective row): faster for model matrices.
  Vector3 multiplyPoint3x4(Vector3 p) const;
  // Direction transform: no translation.
  Vector3 multiplyVector(Vector3 v) const;

  Matrix4 transposed() const;
  // General inverse; a singular matrix gives the identity rather than NaN.
  Matrix4 inverse() const;
  float determinant() const;

  Vector3 position() const { return {m[12], m[13], m[14]}; }

  bool operator==(const Matrix4&) const = default;
};

}  // namespace engine
