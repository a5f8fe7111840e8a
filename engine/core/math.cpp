/*
 * Implements the scalar, vector and quaternion helpers that are too long for inline code. The
 * angle functions all rest on deltaAngle, which rests on repeat, so a change to the wrapping rule
 * reaches every one of them. Rotations are built from angleAxis or from a matrix, and slerp falls
 * back to lerp for close inputs. The only state is the velocity that callers of the smoothDamp
 * family keep and pass back on the next step.
 */
#include "engine/core/math.h"

#include <algorithm>

namespace engine {

namespace math {

float inverseLerp(float a, float b, float value) {
  if (a == b) return 0.0f;
  return clamp01((value - a) / (b - a));
}

float moveTowards(float current, float target, float maxDelta) {
  // A step that would reach or pass the target lands on it exactly: from 0 to 10 with maxDelta 3
  // the values are 3, 6, 9, 10.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + sign(target - current) * maxDelta;
}

float repeat(float t, float length) {
  if (length == 0.0f) return 0.0f;
  // floor rounds down, so negative input wraps too: -30 with length 360 gives -30 + 360 = 330.
  // Rounding can make a tiny negative t come out as length itself.
  return clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float pingPong(float t, float length) {
  if (length == 0.0f) return 0.0f;
  t = repeat(t, length * 2.0f);
  // Folds the second half of each period back: with length 3, t = 4 gives 3 - |4 - 3| = 2.
  return length - std::fabs(t - length);
}

float deltaAngle(float current, float target) {
  float delta = repeat(target - current, 360.0f);
  // Picks the shorter way round: 10 to 350 wraps to 340 and becomes -20. An exact half turn stays
  // +180.
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float moveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = deltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  // The result runs on from current without wrapping: 350 towards 10 by 15 gives 365, not 5.
  return moveTowards(current, current + delta, maxDelta);
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float smoothStep(float from, float to, float t) {
  t = clamp01(t);
  // The cubic 3t^2 - 2t^3 has zero slope at both ends; t = 0.25 becomes 0.1875 - 0.03125 =
  // 0.15625.
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  deltaTime = std::max(0.0f, deltaTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Approximates e^-x, the decay of the spring. It never exceeds 1 for x >= 0, so a long frame
  // damps harder instead of blowing up.
  const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float originalTarget = target;
  const float maxChange = maxSpeed * smoothTime;
  // Shortening the distance the spring sees is what limits speed; target then moves to match,
  // which is why the real one was saved first.
  const float change = clamp(current - target, -maxChange, maxChange);
  target = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // Never overshoot the original target.
  if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
    output = originalTarget;
    velocity = deltaTime > 0.0f ? (output - originalTarget) / deltaTime : 0.0f;
  }
  return output;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float deltaTime, float maxSpeed) {
  // Restates target within half a turn of current so the spring takes the short way; the result is
  // not wrapped.
  target = current + deltaAngle(current, target);
  return smoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

bool approximately(float a, float b) {
  // The tolerance scales with the larger magnitude, with a floor of about 9.5e-7 for values near
  // zero.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                     std::numeric_limits<float>::epsilon() * 8.0f);
}

}  // namespace math

// ---- Vector2 ----

Vector2 Vector2::normalized() const {
  const float m = magnitude();
  return m > math::kEpsilon ? *this / m : zero();
}

Vector2 Vector2::lerp(Vector2 a, Vector2 b, float t) {
  t = math::clamp01(t);
  return a + (b - a) * t;
}

Vector2 Vector2::moveTowards(Vector2 current, Vector2 target, float maxDelta) {
  const Vector2 d = target - current;
  const float dist = d.magnitude();
  // The zero test matters for a negative maxDelta, where the first test fails and d / dist would
  // divide by zero.
  if (dist <= maxDelta || dist == 0.0f) return target;
  return current + d / dist * maxDelta;
}

Vector2 Vector2::clampMagnitude(Vector2 v, float maxLength) {
  const float m = v.magnitude();
  return m > maxLength && m > 0.0f ? v / m * maxLength : v;
}

// ---- Vector3 ----

Vector3 Vector3::normalized() const {
  const float m = magnitude();
  return m > math::kEpsilon ? *this / m : zero();
}

Vector3 Vector3::lerp(Vector3 a, Vector3 b, float t) {
  return lerpUnclamped(a, b, math::clamp01(t));
}

Vector3 Vector3::lerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }

Vector3 Vector3::moveTowards(Vector3 current, Vector3 target, float maxDelta) {
  const Vector3 d = target - current;
  const float dist = d.magnitude();
  if (dist <= maxDelta || dist == 0.0f) return target;
  return current + d / dist * maxDelta;
}

float Vector3::angle(Vector3 from, Vector3 to) {
  const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine slightly past 1, where acos returns NaN.
  return std::acos(math::clamp(dot(from, to) / denom, -1.0f, 1.0f)) * math::kRadToDeg;
}

Vector3 Vector3::project(Vector3 v, Vector3 onNormal) {
  const float sqr = onNormal.sqrMagnitude();
  if (sqr < math::kEpsilon * math::kEpsilon) return zero();
  // Dividing by the squared length allows an onNormal of any length: (3, 4, 0) onto (2, 0, 0)
  // gives 2 * (6 / 4) = 3 along x.
  return onNormal * (dot(v, onNormal) / sqr);
}

Vector3 Vector3::projectOnPlane(Vector3 v, Vector3 planeNormal) {
  return v - project(v, planeNormal);
}

Vector3 Vector3::reflect(Vector3 direction, Vector3 normal) {
  // Needs a unit normal, since nothing divides by its length. (1, -1, 0) on normal (0, 1, 0) has
  // dot -1 and becomes (1, 1, 0).
  return direction - normal * (2.0f * dot(normal, direction));
}

Vector3 Vector3::clampMagnitude(Vector3 v, float maxLength) {
  const float m = v.magnitude();
  return m > maxLength && m > 0.0f ? v / m * maxLength : v;
}

Vector3 Vector3::min(Vector3 a, Vector3 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vector3 Vector3::max(Vector3 a, Vector3 b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

Vector3 Vector3::smoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                            float deltaTime, float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  deltaTime = std::max(0.0f, deltaTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const Vector3 originalTarget = target;
  // Clamps the length of the whole offset, so a capped move keeps its direction; clamping each
  // axis would bend it.
  const Vector3 change = clampMagnitude(current - target, maxSpeed * smoothTime);
  target = current - change;
  const Vector3 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * exp;
  Vector3 output = target + (change + temp) * exp;
  // A positive dot means the output lies beyond the target in the direction of travel.
  if (dot(originalTarget - current, output - originalTarget) > 0.0f) {
    output = originalTarget;
    velocity = zero();
  }
  return output;
}

// ---- Quaternion ----

Quaternion Quaternion::angleAxis(float degrees, Vector3 axis) {
  const Vector3 n = axis.normalized();
  if (n == Vector3::zero()) return identity();
  const float half = degrees * math::kDegToRad * 0.5f;
  const float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::euler(float xDeg, float yDeg, float zDeg) {
  // eulerAngles unpacks exactly this order, so the two must change together.
  return angleAxis(yDeg, Vector3::up()) * angleAxis(xDeg, Vector3::right()) *
         angleAxis(zDeg, Vector3::forward());
}

Vector3 Quaternion::operator*(Vector3 v) const {
  // v' = v + 2w(q x v) + 2 q x (q x v)
  const Vector3 q{x, y, z};
  // Assumes a unit quaternion; any other length would distort the result.
  const Vector3 t = Vector3::cross(q, v) * 2.0f;
  return v + t * w + Vector3::cross(q, t);
}

Quaternion Quaternion::inverse() const {
  const float n = x * x + y * y + z * z + w * w;
  if (n < 1e-12f) return identity();
  // Dividing by the squared length gives a true inverse even when the quaternion is not unit
  // length.
  return {-x / n, -y / n, -z / n, w / n};
}

Quaternion Quaternion::normalized() const {
  const float n = std::sqrt(x * x + y * y + z * z + w * w);
  if (n < 1e-12f || !std::isfinite(n)) return identity();
  return {x / n, y / n, z / n, w / n};
}

Quaternion Quaternion::lookRotation(Vector3 forward, Vector3 up) {
  const Vector3 f = forward.normalized();
  if (f == Vector3::zero()) return identity();
  // up x forward is right in this frame: (0, 1, 0) x (0, 0, 1) = (1, 0, 0). Swapping the operands
  // would mirror the basis.
  Vector3 r = Vector3::cross(up, f).normalized();
  if (r == Vector3::zero()) {
    // Looking along `up`: any right vector perpendicular to forward will do.
    r = Vector3::cross(std::fabs(f.y) < 0.9f ? Vector3::up() : Vector3::forward(), f).normalized();
  }
  const Vector3 u = Vector3::cross(f, r);
  // Columns r, u, f form the rotation matrix.
  const float m00 = r.x, m01 = u.x, m02 = f.x;
  const float m10 = r.y, m11 = u.y, m12 = f.y;
  const float m20 = r.z, m21 = u.z, m22 = f.z;
  const float trace = m00 + m11 + m22;
  Quaternion q;
  // s is four times the component being solved for. Choosing the branch by trace and largest
  // diagonal entry keeps s at about 2 or more, so the divisions stay stable; the identity has
  // trace 3, s = 4 and w = 1.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quaternion Quaternion::fromToRotation(Vector3 from, Vector3 to) {
  const Vector3 a = from.normalized();
  const Vector3 b = to.normalized();
  if (a == Vector3::zero() || b == Vector3::zero()) return identity();
  const float d = Vector3::dot(a, b);
  if (d < -0.999999f) {
    // Opposite vectors have almost no cross product, so a half turn about a perpendicular axis is
    // used; the second choice covers a lying along x.
    Vector3 axis = Vector3::cross(Vector3::right(), a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::cross(Vector3::up(), a);
    return angleAxis(180.0f, axis);
  }
  const Vector3 c = Vector3::cross(a, b);
  // Normalising (a x b, 1 + a.b) yields the half-angle form without trigonometry: right to up
  // gives (0, 0, 1, 1), a 90 degree turn about z.
  return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quaternion Quaternion::lerp(Quaternion a, Quaternion b, float t) {
  t = math::clamp01(t);
  // q and -q are the same rotation; flipping one makes the blend take the shorter arc.
  if (dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t}
      .normalized();
}

Quaternion Quaternion::slerp(Quaternion a, Quaternion b, float t) {
  t = math::clamp01(t);
  float cosTheta = dot(a, b);
  if (cosTheta < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    cosTheta = -cosTheta;
  }
  // With a tiny angle sinTheta nears zero and the weights below lose precision, while lerp gives
  // almost the same path.
  if (cosTheta > 0.9995f) return lerp(a, b, t);
  const float theta = std::acos(math::clamp(cosTheta, -1.0f, 1.0f));
  const float sinTheta = std::sin(theta);
  const float wa = std::sin((1.0f - t) * theta) / sinTheta;
  const float wb = std::sin(t * theta) / sinTheta;
  return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb,
                    a.w * wa + b.w * wb}
      .normalized();
}

float Quaternion::angle(Quaternion a, Quaternion b) {
  const float d = std::min(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
  // fabs treats q and -q as equal. Angles under about 0.16 degrees read as 0, which makes
  // rotateTowards finish on its target.
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * math::kRadToDeg;
}

Quaternion Quaternion::rotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  const float total = angle(from, to);
  if (total == 0.0f) return to;
  return slerp(from, to, std::min(1.0f, maxDegrees / total));
}

Vector3 Quaternion::eulerAngles() const {
  const Quaternion q = normalized();
  // Rotation matrix entries of R = Ry * Rx * Rz.
  const float m12 = 2.0f * (q.y * q.z - q.w * q.x);  // -sin(x)
  const float sinX = math::clamp(-m12, -1.0f, 1.0f);
  float ex, ey, ez;
  if (std::fabs(sinX) < 0.99999f) {
    ex = std::asin(sinX);
    const float m02 = 2.0f * (q.x * q.z + q.w * q.y);
    const float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    const float m10 = 2.0f * (q.x * q.y + q.w * q.z);
    const float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Gimbal lock: fold z into y.
    ex = sinX > 0 ? math::kPi * 0.5f : -math::kPi * 0.5f;
    const float m01 = 2.0f * (q.x * q.y - q.w * q.z);
    const float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    // With z set to 0, y has to carry y - z when x is +90 and y + z when it is -90, hence the sign
    // switch.
    ey = std::atan2(-m01 * (sinX > 0 ? -1.0f : 1.0f), m00);
    ez = 0.0f;
  }
  auto wrap = [](float rad) { return math::repeat(rad * math::kRadToDeg, 360.0f); };
  Vector3 e{wrap(ex), wrap(ey), wrap(ez)};
  // repeat can return 360 itself after rounding, which is the same angle as 0.
  if (e.x >= 360.0f) e.x = 0;
  if (e.y >= 360.0f) e.y = 0;
  if (e.z >= 360.0f) e.z = 0;
  return e;
}

}  // namespace engine
