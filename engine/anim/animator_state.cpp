/*
 * Runs a shared controller asset for one object. Parameter setters only store values; update()
 * then takes the layers in index order, moves their clocks, queues the events passed and picks a
 * transition, and calls the event handler once all layers are done. samplePose() is a separate
 * read-only step that turns the same clocks into joint rotations. Parameters, layers and states
 * are found by index into the controller, and queued events point into it, so it must stay alive
 * and unchanged.
 */
#include "engine/anim/animator_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

// Keeps controller_ from being null: a missing asset becomes one shared empty controller without
// parameters or layers, so lookups end in the normal not-found paths.
std::shared_ptr<const AnimatorController> orEmpty(std::shared_ptr<const AnimatorController> c) {
  if (c) return c;
  static const auto empty = std::make_shared<const AnimatorController>();
  return empty;
}

// Smoothstep: 0.25 gives 0.15625 and 0.5 gives 0.5, with zero slope at both ends.
float smooth01(float u) { return u * u * (3.0f - 2.0f * u); }

JointPose blend(const JointPose& from, const JointPose& to, float t) {
  return {to.name, Quaternion::slerp(from.rotation, to.rotation, t),
          Vector3::lerp(from.value, to.value, t)};
}

JointPose rest(std::string_view name) { return {name, Quaternion::identity(), Vector3::zero()}; }

JointPose* findJoint(Pose& pose, std::string_view name) {
  for (auto& j : pose.joints)
    if (j.name == name) return &j;
  return nullptr;
}

// Joints that only one side moves blend from or to their rest.
void crossFade(Pose& from, const Pose& to, float t) {
  // A joint only the source moves fades out: at t 0.25 a value of 40 becomes 30.
  for (auto& joint : from.joints)
    if (!to.find(joint.name)) joint = blend(joint, rest(joint.name), t);
  for (const auto& joint : to.joints) {
    if (JointPose* mine = findJoint(from, joint.name))
      *mine = blend(*mine, joint, t);
    else
      from.joints.push_back(blend(rest(joint.name), joint, t));
  }
}

// A layer over the layers below it, at its weight.
void overlay(Pose& base, const Pose& layer, float weight) {
  // With 40 below, 80 in this layer and weight 0.25 the value becomes 50. Joints the layer does
  // not move keep the result from below.
  for (const auto& joint : layer.joints) {
    if (JointPose* below = findJoint(base, joint.name))
      *below = blend(*below, joint, weight);
    else
      base.joints.push_back(blend(rest(joint.name), joint, weight));
  }
}

}  // namespace

AnimatorState::AnimatorState(std::shared_ptr<const AnimatorController> controller)
    : controller_(orEmpty(std::move(controller))) {
  // values_ follows the order of the controller's parameters, so one index serves both;
  // parameter() and the condition checks depend on that.
  for (const auto& p : controller_->parameters) {
    Value v;
    v.f = p.defaultFloat;
    v.i = p.defaultInt;
    v.b = p.type == AnimatorParameterType::Bool && p.defaultBool;
    values_.push_back(v);
  }
  for (const auto& def : controller_->layers) {
    Layer layer;
    layer.current.state = def.defaultState;
    layer.weight = def.weight;
    layers_.push_back(layer);
  }
}

// The set is mutable so that const getters can report too. Key prefixes keep an unknown parameter
// and an unknown state of the same name apart.
void AnimatorState::warnOnce(std::string key, std::string_view message) const {
  if (!warned_.insert(std::move(key)).second) return;
  std::string line =
      fmt::format("animator {}: {}",
                  controller_->source.empty() ? "(no controller)" : controller_->source, message);
  if (log_)
    log_(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

int AnimatorState::parameter(std::string_view name, AnimatorParameterType wanted) const {
  int index = controller_->findParameter(name);
  if (index < 0) {
    warnOnce(fmt::format("p:{}", name), fmt::format("unknown parameter '{}'", name));
    return -1;
  }
  AnimatorParameterType type = controller_->parameters[index].type;
  // Triggers are stored in the same flag as bools, so the bool calls accept them; trigger calls on
  // a bool parameter are refused with a warning.
  bool boolish = wanted == AnimatorParameterType::Bool && type == AnimatorParameterType::Trigger;
  if (type != wanted && !boolish) {
    warnOnce(fmt::format("t:{}", name),
             fmt::format("parameter '{}' is {}, not {}", name, parameterTypeName(type),
                         parameterTypeName(wanted)));
    return -1;
  }
  return index;
}

void AnimatorState::setFloat(std::string_view name, float value) {
  int i = parameter(name, AnimatorParameterType::Float);
  if (i >= 0 && std::isfinite(value)) values_[i].f = value;
}

void AnimatorState::setInteger(std::string_view name, int value) {
  int i = parameter(name, AnimatorParameterType::Int);
  if (i >= 0) values_[i].i = value;
}

void AnimatorState::setBool(std::string_view name, bool value) {
  int i = parameter(name, AnimatorParameterType::Bool);
  if (i >= 0) values_[i].b = value;
}

void AnimatorState::setTrigger(std::string_view name) {
  int i = parameter(name, AnimatorParameterType::Trigger);
  if (i >= 0) values_[i].b = true;
}

void AnimatorState::resetTrigger(std::string_view name) {
  int i = parameter(name, AnimatorParameterType::Trigger);
  if (i >= 0) values_[i].b = false;
}

float AnimatorState::getFloat(std::string_view name) const {
  int i = parameter(name, AnimatorParameterType::Float);
  return i >= 0 ? values_[i].f : 0.0f;
}

int AnimatorState::getInteger(std::string_view name) const {
  int i = parameter(name, AnimatorParameterType::Int);
  return i >= 0 ? values_[i].i : 0;
}

bool AnimatorState::getBool(std::string_view name) const {
  int i = parameter(name, AnimatorParameterType::Bool);
  return i >= 0 && values_[i].b;
}

bool AnimatorState::hasParameter(std::string_view name) const {
  // Asks the controller directly, so probing for an optional parameter logs nothing.
  return controller_->findParameter(name) >= 0;
}

void AnimatorState::play(std::string_view state, int layer, float normalizedTime) {
  int target = -1;
  if (layer < 0) {
    for (int l = 0; l < layerCount() && target < 0; ++l) {
      target = controller_->findState(l, state);
      if (target >= 0) layer = l;
    }
  } else if (layer < layerCount()) {
    target = controller_->findState(layer, state);
  } else {
    warnOnce(fmt::format("l:{}", layer), fmt::format("no layer {}", layer));
    return;
  }
  if (target < 0) {
    warnOnce(fmt::format("s:{}", state), fmt::format("unknown state '{}'", state));
    return;
  }
  Layer& l = layers_[layer];
  // Events before the start point are skipped, as advance() fires only from the current time
  // onward. Parameters and set triggers stay as they are, so a transition may leave this state on
  // the next update.
  l.current = {target, std::isfinite(normalizedTime) ? std::max(0.0f, normalizedTime) : 0.0f};
  l.transitioning = false;
}

float AnimatorState::layerWeight(int layer) const {
  return layer >= 0 && layer < layerCount() ? layers_[layer].weight : 0.0f;
}

void AnimatorState::setLayerWeight(int layer, float weight) {
  if (layer >= 0 && layer < layerCount()) layers_[layer].weight = math::clamp01(weight);
}

std::string_view AnimatorState::currentStateName(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return controller_->layers[layer].states[layers_[layer].current.state].name;
}

float AnimatorState::currentNormalizedTime(int layer) const {
  if (layer < 0 || layer >= layerCount()) return 0;
  return static_cast<float>(layers_[layer].current.time);
}

float AnimatorState::currentStateLength(int layer) const {
  if (layer < 0 || layer >= layerCount()) return 0;
  return controller_->layers[layer].states[layers_[layer].current.state].length;
}

bool AnimatorState::isInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && layers_[layer].transitioning;
}

std::string_view AnimatorState::nextStateName(int layer) const {
  if (!isInTransition(layer)) return {};
  return controller_->layers[layer].states[layers_[layer].next.state].name;
}

void AnimatorState::setSpeed(float speed) {
  speed_ = std::isfinite(speed) ? std::max(0.0f, speed) : 0.0f;
}

// The result is in passes per second: speed 1.5, parameter 2 and length 2 give 1.5. A negative
// parameter counts as 0 and holds the state still.
float AnimatorState::stateRate(const AnimatorStateDef& s) const {
  float speed = s.speed;
  if (s.speedParameter >= 0) speed *= std::max(0.0f, values_[s.speedParameter].f);
  return speed / s.length;
}

void AnimatorState::advance(int layerIndex, Playing& p, float dt) {
  const AnimatorStateDef& s = controller_->layers[layerIndex].states[p.state];
  double before = p.time;
  double after = before + static_cast<double>(dt) * stateRate(s);
  p.time = after;
  if (s.events.empty() || after <= before) return;

  // The clock runs on past 1, so an event at time 1 still fires, once, in the update that moves
  // beyond it.
  if (!s.loop) {
    for (const auto& e : s.events)
      if (before <= e.time && e.time < after) pending_.push_back({layerIndex, &s, &e, e.time});
    return;
  }
  // Pass k covers [k, k + 1); these are the passes [before, after) touches.
  double firstPass = std::floor(before);
  // Ceil minus one leaves out a pass that is only touched: 3.0 ends at pass 2. From 1.9 to 3.3,
  // passes 1 to 3 are tried, and an event at 0.25 fires at 2.25 and 3.25 but not at 1.25.
  double lastPass = std::ceil(after) - 1.0;
  // Over the limit, the latest passes are kept and the earlier ones dropped.
  firstPass = std::max(firstPass, lastPass - (kMaxEventPassesPerUpdate - 1));
  for (double pass = firstPass; pass <= lastPass; pass += 1.0)
    for (const auto& e : s.events) {
      double at = pass + e.time;
      if (before <= at && at < after)
        pending_.push_back({layerIndex, &s, &e, static_cast<float>(at)});
    }
}

bool AnimatorState::conditionsHold(const AnimatorTransitionDef& t) const {
  using M = AnimatorConditionMode;
  // An empty list holds, so a transition can run on its exit time alone.
  for (const auto& c : t.conditions) {
    const Value& v = values_[c.parameter];
    bool isInt = controller_->parameters[c.parameter].type == AnimatorParameterType::Int;
    bool holds = false;
    switch (c.mode) {
      case M::Greater:
        holds = isInt ? v.i > c.threshold : v.f > c.threshold;
        break;
      case M::Less:
        holds = isInt ? v.i < c.threshold : v.f < c.threshold;
        break;
      case M::Equals:
        holds = v.i == c.intThreshold;
        break;
      case M::NotEqual:
        holds = v.i != c.intThreshold;
        break;
      case M::If:
        holds = v.b;
        break;
      case M::IfNot:
        holds = !v.b;
        break;
    }
    if (!holds) return false;
  }
  return true;
}

bool AnimatorState::exitTimeReached(const AnimatorTransitionDef& t, const AnimatorStateDef& s,
                                    double before, double after) const {
  if (!t.hasExitTime) return true;
  if (!s.loop) return after >= t.exitTime;
  // Looping: the exit point recurs every pass; it must be crossed in this update.
  if (after <= before || after < t.exitTime) return false;
  // With exit time 0.9, a step from 1.8 to 2.0 gives k 1 and point 1.9, which is crossed; the next
  // step, to 2.1, finds 1.9 again and returns false. The early return above keeps k from going
  // negative, which would put the exit a pass too soon.
  double k = std::floor(after - t.exitTime);  // last pass whose exit point was reached
  double point = t.exitTime + k;
  return before < point && point <= after;
}

void AnimatorState::take(Layer& layer, const AnimatorTransitionDef& t) {
  // Only the chosen transition's triggers are cleared; others stay set until used or reset. Layers
  // share values_, so a trigger taken by one layer is already gone when a later layer checks it in
  // the same update.
  for (const auto& c : t.conditions)
    if (controller_->parameters[c.parameter].type == AnimatorParameterType::Trigger)
      values_[c.parameter].b = false;
  Playing target{t.to, t.offset};
  if (t.duration <= 0) {
    layer.current = target;
    layer.transitioning = false;
    return;
  }
  layer.next = target;
  layer.transitioning = true;
  layer.fadeElapsed = 0;
  layer.fadeDuration = t.duration;
}

void AnimatorState::update(float dt) {
  if (!enabled_) return;
  // A negative or non-finite step counts as 0. Transitions are still checked then, so an animator
  // at speed 0 can react to parameters.
  dt = std::isfinite(dt) ? std::max(0.0f, dt) * speed_ : 0.0f;
  pending_.clear();

  for (int li = 0; li < layerCount(); ++li) {
    Layer& layer = layers_[li];
    const AnimatorLayerDef& def = controller_->layers[li];
    double before = layer.current.time;
    advance(li, layer.current, dt);
    if (layer.transitioning) {
      advance(li, layer.next, dt);
      layer.fadeElapsed += dt;
      // The small margin keeps rounding in the summed steps from holding a finished fade for one
      // more update. The target carries on from the time it reached while fading.
      if (layer.fadeElapsed >= layer.fadeDuration - 1e-6f) {
        layer.current = layer.next;
        layer.transitioning = false;
      }
      // Also skips the checks in the update that ends the fade; they resume with the next one.
      continue;
    }
    double after = layer.current.time;
    const AnimatorStateDef& state = def.states[layer.current.state];
    const AnimatorTransitionDef* chosen = nullptr;
    for (const auto& t : def.anyStateTransitions) {
      // Without this, a condition that stays true would restart the state again and again.
      if (t.to == layer.current.state && !t.canTransitionToSelf) continue;
      if (exitTimeReached(t, state, before, after) && conditionsHold(t)) {
        chosen = &t;
        break;
      }
    }
    for (size_t i = 0; !chosen && i < state.transitions.size(); ++i) {
      const auto& t = state.transitions[i];
      if (exitTimeReached(t, state, before, after) && conditionsHold(t)) chosen = &t;
    }
    if (chosen) take(layer, *chosen);
  }

  if (!eventHandler_ || pending_.empty()) return;
  // Handlers may call back into this animator; deliver from a copy.
  std::vector<PendingEvent> fired;
  // The swap leaves pending_ empty, so a handler that calls update() fills another queue than the
  // one being walked.
  fired.swap(pending_);
  for (const auto& p : fired) {
    AnimationEventFired e;
    e.layer = p.layer;
    e.state = p.state->name;
    e.operation = p.event->operation;
    e.argument = &p.event->argument;
    e.normalizedTime = p.at;
    eventHandler_(e);
  }
  if (pending_.empty()) pending_.swap(fired);  // keep the capacity
}

void AnimatorState::sampleState(const AnimatorStateDef& s, float time, Pose& out) const {
  // Time 2.25 samples a looping state at 0.25 and any other at its end, 1.
  float u = s.loop ? time - std::floor(time) : math::clamp01(time);
  float ease = smooth01(u);
  for (const auto& m : s.pose) {
    // Turning from 0 to 90 with swing 10, one cycle and phase 0.25, u 0.5 gives 45 plus 10 times
    // sin(1.5 pi), which is 35 degrees.
    float wave = std::sin(2.0f * math::kPi * (m.cycles * u + m.phase));
    Vector3 euler = m.rotation + (m.to - m.rotation) * ease + m.swing * wave;
    out.joints.push_back({m.joint, Quaternion::euler(euler), euler});
  }
}

void AnimatorState::samplePose(Pose& out) const {
  out.joints.clear();
  Pose from, to;
  // The output starts empty, so the lowest layer blends from rest too: at weight 0.5 it shows half
  // its rotation.
  for (int li = 0; li < layerCount(); ++li) {
    const Layer& layer = layers_[li];
    if (layer.weight <= 0) continue;
    const AnimatorLayerDef& def = controller_->layers[li];
    from.joints.clear();
    sampleState(def.states[layer.current.state], static_cast<float>(layer.current.time), from);
    if (layer.transitioning) {
      to.joints.clear();
      sampleState(def.states[layer.next.state], static_cast<float>(layer.next.time), to);
      crossFade(from, to,
                math::clamp01(math::safeDivide(layer.fadeElapsed, layer.fadeDuration, 1)));
    }
    overlay(out, from, layer.weight);
  }
}

}  // namespace engine
