/*
 * Connects one component to an AnimatorState: it feeds in speed and time, copies out the pose and
 * passes events on to the object. The state is built in adopt(), reached from loading, from
 * setController() and from onDisable(). A handler may ask for a new controller while step() is
 * inside state_.update(); replacing the state there would destroy it in use, so adopt() parks the
 * request and step() carries it out.
 */
#include "engine/anim/animator.h"

#include <type_traits>

#include "engine/anim/animation_system.h"

namespace engine {

namespace {

Arg toArg(const AnimationEventArgument& a) {
  return std::visit(
      [](const auto& v) -> Arg {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
          return {};
        else
          return v;
      },
      a);
}

}  // namespace

void Animator::reflect(TypeBuilder& t) {
  // Animators act after the frame's updates; their own order only matters for events.
  t.field("controller", &Animator::controller)
      .field("speed", &Animator::speed)
      .field("unscaledTime", &Animator::unscaledTime)
      .field("keepStateOnDisable", &Animator::keepStateOnDisable)
      .operation("setTrigger", &Animator::setTrigger)
      .operation("resetTrigger", &Animator::resetTrigger)
      .operation("play", &Animator::playState);
}

void Animator::adopt(std::shared_ptr<const AnimatorController> asset, bool resample) {
  if (stepping_) {  // an event handler is running inside state_
    // A later request in the same step replaces this one.
    pendingAsset_ = std::move(asset);
    adoptPending_ = true;
    resamplePending_ = resample;
    return;
  }
  state_ = AnimatorState(std::move(asset));
  std::string who = name();
  // A new AnimatorState comes without these, so both are set on each adoption; the sink holds its
  // own copy of the name.
  state_.setLogSink([who](std::string_view line) { logWarning("{} (object '{}')", line, who); });
  state_.setEventHandler([this](const AnimationEventFired& e) { dispatch(e); });
  if (resample) state_.samplePose(pose_);
}

bool Animator::setController(const std::string& path) {
  auto asset = runtime().system<AnimationSystem>().controller(path);
  if (!asset) return false;
  controller = path;
  loaded_ = path;
  adopt(std::move(asset));
  return true;
}

void Animator::setController(std::shared_ptr<const AnimatorController> asset) {
  // Marks the current path as handled; otherwise onEnable() would see a difference and load over
  // the code-built asset.
  loaded_ = controller;
  adopt(std::move(asset));
}

void Animator::awake() {
  if (!loadTried_) loadConfigured();
}

AnimatorState& Animator::live() {
  if (!loadTried_) loadConfigured();
  return state_;
}

void Animator::loadConfigured() {
  // Set before the attempt, so a failed load is not tried again by awake() or live().
  loadTried_ = true;
  if (controller.empty() || !setController(controller)) adopt(nullptr);
}

void Animator::onEnable() {
  // A path changed while disabled takes effect now.
  if (controller != loaded_ && !controller.empty()) setController(controller);
  runtime().system<AnimationSystem>().add(*this);
}

void Animator::onDisable() {
  if (auto* system = runtime().findSystem<AnimationSystem>()) system->remove(*this);
  if (!keepStateOnDisable) adopt(state_.controllerPtr(), false);
}

void Animator::step(float dt) {
  state_.setSpeed(speed);
  stepping_ = true;
  state_.update(dt);
  // Must be false before adopt() below, which would otherwise only park the request again.
  stepping_ = false;
  if (adoptPending_) {
    adoptPending_ = false;
    adopt(std::move(pendingAsset_), resamplePending_);
  } else {
    state_.samplePose(pose_);
  }
}

void Animator::dispatch(const AnimationEventFired& e) {
  std::string operation(e.operation);
  if (gameObject().sendMessage(operation, toArg(*e.argument)) > 0) return;
  if (unheard_.insert(operation).second)
    logWarning("animation event '{}' of state '{}' on '{}' has no receiver", operation, e.state,
               name());
}

}  // namespace engine
