#pragma once
// Poses an articulated primitive body from its Animator: each joint the pose
// moves turns the descendant object of that name ("head", "leftArm", ...)
// from the rotation it had at start. After the updates, so game code that
// turns a joint this frame is overridden only where the pose moves it.

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {

class Animator;

class PoseDriver : public Component {
  KESTREL_COMPONENT(PoseDriver)

 public:
  static void reflect(TypeBuilder& t);

 protected:
  void start() override;
  void lateUpdate() override;

 private:
  struct Joint {
    std::string name;
    Ref<GameObject> object;
    Quaternion rest;
  };
  Joint* joint(std::string_view name);

  std::vector<Joint> joints_;
};

}  // namespace engine
