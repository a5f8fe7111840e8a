#pragma once
// The small steps both scripted families move by: facing the target, sliding
// towards a point, and the walk bools of a sidestep.

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/transform.h"

namespace kestrel::scripted {

// One frame's turn towards `to`; level unless `keepHeight`.
inline void faceTowards(engine::Transform& self, engine::Vector3 to, bool keepHeight, float dt) {
  engine::Vector3 dir = to - self.position();
  if (!keepHeight) dir.y = 0;
  if (dir.sqrMagnitude() <= engine::math::kEpsilon) return;
  self.setRotation(engine::Quaternion::slerp(self.rotation(), engine::Quaternion::lookRotation(dir),
                                             std::min(1.0f, 10 * dt)));
}

// Turns at once to look at `point` across the ground.
inline void lookAcross(engine::Transform& self, engine::Vector3 point) {
  engine::Vector3 look = point - self.position();
  look.y = 0;
  if (look.sqrMagnitude() > engine::math::kEpsilon)
    self.setRotation(engine::Quaternion::lookRotation(look));
}

inline engine::Vector3 moveTowards(engine::Vector3 from, engine::Vector3 to, float maxStep) {
  const engine::Vector3 d = to - from;
  const float len = d.magnitude();
  return len <= maxStep || len <= engine::math::kEpsilon ? to : from + d / len * maxStep;
}

inline void setWalkBools(engine::Animator* a, bool moving, bool right) {
  if (!a) return;
  a->setBool("walkRightWhileAiming", moving && right);
  a->setBool("walkLeftWhileAiming", moving && !right);
}

// A sidestep between two ends: one frame's slide towards `targetPos`, which
// swaps ends (and the side walked) within 0.2 of it.
struct Sidestep {
  engine::Vector3& targetPos;
  engine::Vector3 farEnd, nearEnd;
  bool& isMoveRight;

  void step(engine::Transform& self, float maxStep, engine::Animator* a) {
    self.setPosition(moveTowards(self.position(), targetPos, maxStep));
    if (engine::Vector3::distance(self.position(), targetPos) >= 0.2f) return;
    const bool toFar = engine::Vector3::distance(targetPos, farEnd) < 1e-4f;
    targetPos = toFar ? nearEnd : farEnd;
    isMoveRight = !isMoveRight;
    setWalkBools(a, true, isMoveRight);
  }
};

}  // namespace kestrel::scripted
