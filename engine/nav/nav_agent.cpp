/*
 * Lets a scene object walk by the path state held in state_. In a frame, step() copies tuning and
 * pose in with pull(), advances the state with stepNavAgent(), and writes the pose back with
 * push(). State positions lie on the mesh surface while the object sits baseOffset above it, so
 * the offset comes off on the way in and goes back on the way out. Enabling registers the agent
 * with the NavSystem; disabling drops its path and unregisters it.
 */
#include "engine/nav/nav_agent.h"

#include "engine/nav/nav_system.h"

namespace engine {

void NavAgent::reflect(TypeBuilder& t) {
  t.field("speed", &NavAgent::speed)
      .field("acceleration", &NavAgent::acceleration)
      .field("angularSpeed", &NavAgent::angularSpeed)
      .field("stoppingDistance", &NavAgent::stoppingDistance)
      .field("autoBraking", &NavAgent::autoBraking)
      .field("isStopped", &NavAgent::isStopped)
      .field("baseOffset", &NavAgent::baseOffset)
      .field("updatePosition", &NavAgent::updatePosition)
      .field("updateRotation", &NavAgent::updateRotation)
      .operation("resetPath", &NavAgent::resetPath);
}

bool NavAgent::setDestination(Vector3 target) {
  destination_ = target;
  // Recorded before the check below, so destination() returns this target even when the request is
  // refused.
  destinationSet_ = true;
  if (!usable("set a destination")) {
    state_.resetPath();
    return false;
  }
  // Planning starts from the state's position, which is stale if the object moved since the last
  // step.
  pull();
  return state_.setDestination(runtime().system<NavSystem>().mesh(), target);
}

Vector3 NavAgent::destination() const {
  return destinationSet_ ? destination_ : transform().position();
}

bool NavAgent::warp(Vector3 position) {
  if (!usable("warp")) return false;
  pull();
  if (!state_.warp(runtime().system<NavSystem>().mesh(), position - Vector3{0, baseOffset, 0})) {
    return false;
  }
  // A warp moves the object even when the agent does not move it otherwise.
  transform().setPosition(state_.position + Vector3{0, baseOffset, 0});
  return true;
}

void NavAgent::step(const NavMesh& mesh, float dt) {
  pull();
  stepNavAgent(state_, mesh, dt);
  push();
}

void NavAgent::onEnable() {
  reportedInactive_ = false;
  state_.name = name();
  runtime().system<NavSystem>().addAgent(*this);
}

void NavAgent::onDisable() {
  state_.resetPath();
  // No system is made for this: at shutdown the systems may already be going.
  if (NavSystem* nav = runtime().findSystem<NavSystem>()) nav->removeAgent(*this);
}

void NavAgent::pull() {
  state_.speed = speed;
  state_.acceleration = acceleration;
  state_.angularSpeed = angularSpeed;
  state_.stoppingDistance = stoppingDistance;
  state_.autoBraking = autoBraking;
  state_.isStopped = isStopped;
  state_.position = transform().position() - Vector3{0, baseOffset, 0};
  state_.rotation = transform().rotation();
}

void NavAgent::push() {
  // Off the mesh the state has no surface position to offer, so the object keeps its pose.
  if (!state_.isOnNavMesh()) return;
  if (updatePosition) transform().setPosition(state_.position + Vector3{0, baseOffset, 0});
  if (updateRotation) transform().setRotation(state_.rotation);
}

bool NavAgent::usable(const char* what) {
  if (isActiveAndEnabled()) return true;
  // One warning per enabling: onEnable() clears the flag, so calls repeated every frame don't
  // flood the log.
  if (!reportedInactive_) {
    logWarning("nav agent '{}' cannot {}: it is disabled or its object is inactive", name(), what);
    reportedInactive_ = true;
  }
  return false;
}

}  // namespace engine
