/*
 * Steps the registered animators once per frame and shares loaded controllers between them by
 * path. Animators are held as Ref, so one that is destroyed turns up empty in afterUpdate(), which
 * passes over it and drops it after the walk.
 */
#include "engine/anim/animation_system.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/anim/pose_driver.h"
#include "engine/core/data_path.h"
#include "engine/core/log.h"

namespace engine {

std::shared_ptr<const AnimatorController> AnimationSystem::controller(const std::string& path) {
  auto it = cache_.find(path);
  if (it != cache_.end()) return it->second;
  AnimatorControllerLoad load = loadAnimatorController(dataPath(path).string());
  if (!load) logError("{}", load.error);
  // A failed load is stored as nullptr, so the same path is neither read nor logged again.
  return cache_.emplace(path, load.controller).first->second;
}

void AnimationSystem::add(Animator& animator) {
  Ref<Animator> ref(&animator);
  // A second entry would step the animator twice in a frame.
  if (std::find(animators_.begin(), animators_.end(), ref) == animators_.end())
    animators_.push_back(ref);
}

void AnimationSystem::remove(Animator& animator) {
  std::erase_if(animators_, [&](const Ref<Animator>& r) { return r.get() == &animator; });
}

void AnimationSystem::afterUpdate() {
  const Time& time = runtime().time();
  // Events may enable or disable animators: walk a copy.
  std::vector<Ref<Animator>> running = animators_;
  for (const Ref<Animator>& ref : running) {
    Animator* a = ref.get();
    if (!a || !a->isActiveAndEnabled()) continue;
    a->step(a->unscaledTime ? time.unscaledDeltaTime() : time.deltaTime());
  }
  std::erase_if(animators_, [](const Ref<Animator>& r) { return !r; });
}

void registerAnimTypes() {
  TypeRegistry::global().ensure<Animator>();
  TypeRegistry::global().ensure<PoseDriver>();
}

}  // namespace engine
