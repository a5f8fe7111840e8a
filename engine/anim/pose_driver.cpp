/*
 * Each late update copies the animator's pose onto the descendants whose names match its joints,
 * using a cache of objects and rest rotations that start() empties.
 */
#include "engine/anim/pose_driver.h"

#include "engine/anim/animator.h"

namespace engine {

namespace {
GameObject* findDescendant(Transform& root, std::string_view name) {
  for (Transform* c : root.children()) {
    if (c->gameObject().name() == name) return &c->gameObject();
    if (GameObject* deeper = findDescendant(*c, name)) return deeper;
  }
  return nullptr;
}
}  // namespace

void PoseDriver::reflect(TypeBuilder&) {}

void PoseDriver::start() { joints_.clear(); }

// Misses are cached too, so an absent joint costs one search. The pointer holds only until the
// next new joint grows joints_.
PoseDriver::Joint* PoseDriver::joint(std::string_view name) {
  for (Joint& j : joints_)
    if (j.name == name) return j.object ? &j : nullptr;
  // First time this joint moves: find it once and remember its rest rotation.
  GameObject* object = findDescendant(transform(), name);
  joints_.push_back(
      {std::string(name), object, object ? object->transform().localRotation() : Quaternion{}});
  return object ? &joints_.back() : nullptr;
}

void PoseDriver::lateUpdate() {
  const Animator* animator = getComponent<Animator>();
  if (!animator) return;
  // Rotations build on the stored rest, not last frame's result, so they do not accumulate.
  for (const JointPose& p : animator->pose().joints)
    if (Joint* j = joint(p.name)) j->object->transform().setLocalRotation(j->rest * p.rotation);
}

}  // namespace engine
