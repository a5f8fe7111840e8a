/*
 * Builds transform, camera and projection matrices and does the arithmetic on them. The builders
 * start from a default Matrix4, which is the identity, or from a rotation, and write just the
 * elements that differ. Elements are addressed as (row, column), except in the products with
 * vectors, which index the column-major array directly. The determinant and the inverse share one
 * set of 2x2 minors. Nothing here keeps state between calls.
 */
#include "engine/render/matrix4.h"

#include <cmath>

namespace engine {

Matrix4 Matrix4::translation(Vector3 t) {
  Matrix4 r;
  r(0, 3) = t.x;
  r(1, 3) = t.y;
  r(2, 3) = t.z;
  return r;
}

Matrix4 Matrix4::scaling(Vector3 s) {
  Matrix4 r;
  r(0, 0) = s.x;
  r(1, 1) = s.y;
  r(2, 2) = s.z;
  return r;
}

Matrix4 Matrix4::rotation(Quaternion q) {
  // Normalising first keeps a quaternion of another length from scaling the result. A quarter turn
  // about y, (0, 0.707, 0, 0.707), has yy = wy = 0.5, so r(0, 2) = 1 and r(2, 0) = -1: +z turns to
  // +x.
  q = q.normalized();
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Matrix4 r;
  r(0, 0) = 1 - 2 * (yy + zz);
  r(0, 1) = 2 * (xy - wz);
  r(0, 2) = 2 * (xz + wy);
  r(1, 0) = 2 * (xy + wz);
  r(1, 1) = 1 - 2 * (xx + zz);
  r(1, 2) = 2 * (yz - wx);
  r(2, 0) = 2 * (xz - wy);
  r(2, 1) = 2 * (yz + wx);
  r(2, 2) = 1 - 2 * (xx + yy);
  return r;
}

Matrix4 Matrix4::trs(Vector3 position, Quaternion rotation_, Vector3 scale) {
  Matrix4 r = rotation(rotation_);
  // Scaling the rotation's columns equals rotation * scale without a full product, so the scale
  // acts along the local axes, before the turn.
  for (int row = 0; row < 3; ++row) {
    r(row, 0) *= scale.x;
    r(row, 1) *= scale.y;
    r(row, 2) *= scale.z;
  }
  r(0, 3) = position.x;
  r(1, 3) = position.y;
  r(2, 3) = position.z;
  return r;
}

Matrix4 Matrix4::view(Vector3 position, Quaternion rotation_) {
  // Inverse of translation * rotation: transpose the rotation, rotate -position.
  const Matrix4 rot = rotation(rotation_);
  Matrix4 r = rot.transposed();
  // Turns -position into camera axes, so that the camera's own position maps to the origin.
  const Vector3 t = r.multiplyVector(-position);
  r(0, 3) = t.x;
  r(1, 3) = t.y;
  r(2, 3) = t.z;
  return r;
}

Matrix4 Matrix4::perspective(float fovYDegrees, float aspect, float nearClip, float farClip) {
  const float f = 1.0f / std::tan(fovYDegrees * math::kDegToRad * 0.5f);
  const float depth = farClip - nearClip;
  Matrix4 r;
  r(0, 0) = f / aspect;
  r(1, 1) = f;
  // Row 3 makes clip w the camera-space z, so these two terms must give -near at the near plane
  // and far at the far one. With near 1 and far 3 they are 2 and -3: z = 1 gives -1 / 1 and z = 3
  // gives 3 / 3. Near and far must differ.
  r(2, 2) = (farClip + nearClip) / depth;
  r(2, 3) = -2.0f * farClip * nearClip / depth;
  r(3, 2) = 1.0f;
  r(3, 3) = 0.0f;
  return r;
}

Matrix4 Matrix4::orthographic(float halfHeight, float aspect, float nearClip, float farClip) {
  const float depth = farClip - nearClip;
  Matrix4 r;
  r(0, 0) = 1.0f / (halfHeight * aspect);
  r(1, 1) = 1.0f / halfHeight;
  // w stays 1 here, so depth is linear: near 1 and far 3 give z - 2, which is -1 and 1 at the
  // ends.
  r(2, 2) = 2.0f / depth;
  r(2, 3) = -(farClip + nearClip) / depth;
  return r;
}

Matrix4 Matrix4::ortho2D(float left, float right, float bottom, float top) {
  Matrix4 r;
  r(0, 0) = 2.0f / (right - left);
  r(1, 1) = 2.0f / (top - bottom);
  r(2, 2) = 1.0f;
  // left 0 and right 800 give x / 400 - 1, so 400 lands at 0. A bottom greater than top flips y,
  // as a y-down layout needs.
  r(0, 3) = -(right + left) / (right - left);
  r(1, 3) = -(top + bottom) / (top - bottom);
  return r;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
  // The product applies o first, then this matrix.
  Matrix4 r;
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += (*this)(row, k) * o(k, c);
      r(row, c) = sum;
    }
  }
  return r;
}

Vector4 Matrix4::operator*(Vector4 v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
          m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
          m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
          m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

Vector3 Matrix4::multiplyPoint(Vector3 p) const {
  const Vector4 r = *this * Vector4{p, 1.0f};
  if (std::fabs(r.w) < 1e-12f) return Vector3::zero();
  return {r.x / r.w, r.y / r.w, r.z / r.w};
}

Vector3 Matrix4::multiplyPoint3x4(Vector3 p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
          m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vector3 Matrix4::multiplyVector(Vector3 v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Matrix4 Matrix4::transposed() const {
  Matrix4 r;
  for (int row = 0; row < 4; ++row)
    for (int c = 0; c < 4; ++c) r(row, c) = (*this)(c, row);
  return r;
}

namespace {

// Cofactor expansion over 2x2 sub-determinants (the usual closed form).
struct Minors {
  float s0, s1, s2, s3, s4, s5, c0, c1, c2, c3, c4, c5;
};

// The s values come from rows 0 and 1, the c values from rows 2 and 3. Numbers 0 to 5 stand for
// the column pairs 01, 02, 03, 12, 13 and 23 in both, so an s and a c whose numbers add up to 5
// cover all four columns; det multiplies exactly those pairs.
Minors minors(const Matrix4& a) {
  Minors n{};
  n.s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
  n.s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  n.s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
  n.s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  n.s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
  n.s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  n.c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
  n.c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  n.c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
  n.c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  n.c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
  n.c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  return n;
}

float det(const Minors& n) {
  return n.s0 * n.c5 - n.s1 * n.c4 + n.s2 * n.c3 + n.s3 * n.c2 - n.s4 * n.c1 + n.s5 * n.c0;
}

}  // namespace

float Matrix4::determinant() const { return det(minors(*this)); }

Matrix4 Matrix4::inverse() const {
  const Matrix4& a = *this;
  const Minors n = minors(a);
  const float d = det(n);
  // The limit is absolute, so very small scales count as singular too: a uniform scale of 1e-7 has
  // determinant 1e-21. The second test catches NaN, which compares false in the first.
  if (std::fabs(d) < 1e-20f || !std::isfinite(d)) return identity();
  const float k = 1.0f / d;
  Matrix4 r;
  // Each element is a signed 3x3 cofactor, transposed, over the determinant. Result columns 0 and
  // 1 use the c minors, columns 2 and 3 the s minors.
  r(0, 0) = (a(1, 1) * n.c5 - a(1, 2) * n.c4 + a(1, 3) * n.c3) * k;
  r(0, 1) = (-a(0, 1) * n.c5 + a(0, 2) * n.c4 - a(0, 3) * n.c3) * k;
  r(0, 2) = (a(3, 1) * n.s5 - a(3, 2) * n.s4 + a(3, 3) * n.s3) * k;
  r(0, 3) = (-a(2, 1) * n.s5 + a(2, 2) * n.s4 - a(2, 3) * n.s3) * k;
  r(1, 0) = (-a(1, 0) * n.c5 + a(1, 2) * n.c2 - a(1, 3) * n.c1) * k;
  r(1, 1) = (a(0, 0) * n.c5 - a(0, 2) * n.c2 + a(0, 3) * n.c1) * k;
  r(1, 2) = (-a(3, 0) * n.s5 + a(3, 2) * n.s2 - a(3, 3) * n.s1) * k;
  r(1, 3) = (a(2, 0) * n.s5 - a(2, 2) * n.s2 + a(2, 3) * n.s1) * k;
  r(2, 0) = (a(1, 0) * n.c4 - a(1, 1) * n.c2 + a(1, 3) * n.c0) * k;
  r(2, 1) = (-a(0, 0) * n.c4 + a(0, 1) * n.c2 - a(0, 3) * n.c0) * k;
  r(2, 2) = (a(3, 0) * n.s4 - a(3, 1) * n.s2 + a(3, 3) * n.s0) * k;
  r(2, 3) = (-a(2, 0) * n.s4 + a(2, 1) * n.s2 - a(2, 3) * n.s0) * k;
  r(3, 0) = (-a(1, 0) * n.c3 + a(1, 1) * n.c1 - a(1, 2) * n.c0) * k;
  r(3, 1) = (a(0, 0) * n.c3 - a(0, 1) * n.c1 + a(0, 2) * n.c0) * k;
  r(3, 2) = (-a(3, 0) * n.s3 + a(3, 1) * n.s1 - a(3, 2) * n.s0) * k;
  r(3, 3) = (a(2, 0) * n.s3 - a(2, 1) * n.s1 + a(2, 2) * n.s0) * k;
  return r;
}

}  // namespace engine
