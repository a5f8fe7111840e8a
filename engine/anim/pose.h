#pragma once
// A procedural pose: named joint rotations of an articulated primitive body, local to each
// joint's rest orientation. The renderer reads it; the animator writes it.

#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct JointPose {
  std::string_view name;  // owned by the controller asset the pose came from
  Quaternion rotation;
  // The same motion as a plain vector (Euler degrees, blended linearly): how animated values
  // that are not rotations, such as a camera bob offset, are read.
  Vector3 value;
};

struct Pose {
  std::vector<JointPose> joints;

  // nullptr when the pose does not move that joint.
  const Quaternion* find(std::string_view joint) const {
    for (const auto& j : joints)
      if (j.name == joint) return &j.rotation;
    return nullptr;
  }
  Quaternion rotation(std::string_view joint) const {
    const Quaternion* q = find(joint);
    return q ? *q : Quaternion::identity();
  }
  // Zero when the pose does not move that joint.
  Vector3 vector(std::string_view joint) const {
    for (const auto& j : joints)
      if (j.name == joint) return j.value;
    return {};
  }
};

}  // namespace engine
