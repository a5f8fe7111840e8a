#pragma once
// The runtime's animation: runs every enabled Animator once per frame after the updates,
// routines and delayed calls (scaled time unless the animator asks for real time), and keeps
// each controller asset loaded once however many animators share it.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/core/runtime.h"

namespace engine {

class Animator;

class AnimationSystem : public System {
 public:
  explicit AnimationSystem(Runtime& runtime) : System(runtime) {}
  // Before navigation (100): a frame's animation events act before agents move.
  int order() const override { return 50; }
  void afterUpdate() override;

  // The controller at `path` under the data folder, loaded on first use. A failure is
  // logged once (naming the file and the entry) and gives nullptr.
  std::shared_ptr<const AnimatorController> controller(const std::string& path);

  // Animators register themselves while enabled.
  void add(Animator& animator);
  void remove(Animator& animator);
  size_t animatorCount() const { return animators_.size(); }

 private:
  std::unordered_map<std::string, std::shared_ptr<const AnimatorController>> cache_;
  std::vector<Ref<Animator>> animators_;
};

// Registers the animation component types, so scene files can name them.
void registerAnimTypes();

}  // namespace engine
