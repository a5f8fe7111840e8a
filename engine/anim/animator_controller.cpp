/*
 * Turns the JSON text of an animator controller into an AnimatorController, checking it on the
 * way. Parameters are parsed before layers, because conditions and speed parameters are stored as
 * indices into them. Within a layer the states come first and transition targets are resolved
 * afterwards, so a transition may name a state further down. A helper that meets bad input throws
 * through fail() with the place in the document; parseAnimatorController() catches that and
 * returns the error with no controller, dropping whatever was built.
 */
#include "engine/anim/animator_controller.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/file_read.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// Thrown inside the parser only; becomes the load error.
struct ControllerError {
  std::string message;
};

// Joins place and reason: "parameters[2]" and "missing 'type'" become "parameters[2]: missing
// 'type'". An empty place stands for the root of the document. Since it never returns, callers go
// on as if their check had held.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw ControllerError{where.empty() ? what : where + ": " + what};
}

// The object parsers call this before reading anything, so their lookups work on an object. A
// misspelt key is reported instead of silently falling back to a default.
void checkKeys(const Json& object, const std::string& where,
               std::initializer_list<std::string_view> allowed) {
  if (!object.is_object()) fail(where, "expected an object");
  for (const auto& [key, value] : object.items()) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
      fail(where, fmt::format("unknown key '{}'", key));
  }
}

float number(const Json& object, const char* key, float fallback, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (!it->is_number()) fail(where, fmt::format("'{}' must be a number", key));
  float v = it->get<float>();
  // JSON numbers are read as double; 1e39 is valid there but beyond float's limit of about 3.4e38,
  // so it arrives as infinity and is refused.
  if (!std::isfinite(v)) fail(where, fmt::format("'{}' must be finite", key));
  return v;
}

bool boolean(const Json& object, const char* key, bool fallback, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (!it->is_boolean()) fail(where, fmt::format("'{}' must be true or false", key));
  return it->get<bool>();
}

// Has no fallback: a caller with an optional key tests for it first, as parseLayer() does with
// defaultState.
std::string text(const Json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) fail(where, fmt::format("missing '{}'", key));
  if (!it->is_string() || it->get_ref<const std::string&>().empty())
    fail(where, fmt::format("'{}' must be a non-empty string", key));
  return it->get<std::string>();
}

Vector3 vector3(const Json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  // An absent key gives a default Vector3; a present one must have exactly three numbers.
  if (it == object.end()) return {};
  if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
      !(*it)[2].is_number())
    fail(where, fmt::format("'{}' must be three numbers", key));
  return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}

AnimatorParameterDef parseParameter(const Json& j, const std::string& where) {
  checkKeys(j, where, {"name", "type", "default"});
  AnimatorParameterDef p;
  p.name = text(j, "name", where);
  std::string type = text(j, "type", where);
  // May be end(): the int branch then takes 0, and the trigger branch requires it.
  auto def = j.find("default");
  if (type == "float") {
    p.type = AnimatorParameterType::Float;
    p.defaultFloat = number(j, "default", 0, where);
  } else if (type == "int") {
    p.type = AnimatorParameterType::Int;
    // is_number_integer() goes by how the number is written, so 1.0 is refused here while 1
    // passes.
    if (def != j.end() && !def->is_number_integer()) fail(where, "'default' must be an integer");
    p.defaultInt = def != j.end() ? def->get<int>() : 0;
  } else if (type == "bool") {
    p.type = AnimatorParameterType::Bool;
    p.defaultBool = boolean(j, "default", false, where);
  } else if (type == "trigger") {
    p.type = AnimatorParameterType::Trigger;
    if (def != j.end()) fail(where, "a trigger has no default");
  } else {
    fail(where, fmt::format("unknown type '{}' (float, int, bool or trigger)", type));
  }
  return p;
}

AnimatorConditionMode parseMode(const std::string& mode, const std::string& where) {
  if (mode == "greater") return AnimatorConditionMode::Greater;
  if (mode == "less") return AnimatorConditionMode::Less;
  if (mode == "equals") return AnimatorConditionMode::Equals;
  if (mode == "notEqual") return AnimatorConditionMode::NotEqual;
  if (mode == "if") return AnimatorConditionMode::If;
  if (mode == "ifNot") return AnimatorConditionMode::IfNot;
  fail(where,
       fmt::format("unknown condition '{}' (greater, less, equals, notEqual, if, ifNot)", mode));
}

// ["name", "mode"] or ["name", "mode", threshold]
AnimatorCondition parseCondition(const Json& j, const AnimatorController& c,
                                 const std::string& where) {
  if (!j.is_array() || j.size() < 2 || j.size() > 3 || !j[0].is_string() || !j[1].is_string())
    fail(where, "a condition is [parameter, mode] or [parameter, mode, threshold]");
  AnimatorCondition cond;
  std::string name = j[0].get<std::string>();
  // Stored as an index, so the parameters have to be in c already and keep their order.
  cond.parameter = c.findParameter(name);
  if (cond.parameter < 0) fail(where, fmt::format("unknown parameter '{}'", name));
  cond.mode = parseMode(j[1].get<std::string>(), where);
  AnimatorParameterType type = c.parameters[cond.parameter].type;

  using M = AnimatorConditionMode;
  using T = AnimatorParameterType;
  // Which modes suit which types: ordering takes float or int, equality int alone, If a bool or
  // trigger, IfNot a bool.
  bool fits = false;
  switch (cond.mode) {
    case M::Greater:
    case M::Less:
      fits = type == T::Float || type == T::Int;
      break;
    case M::Equals:
    case M::NotEqual:
      fits = type == T::Int;
      break;
    case M::If:
      fits = type == T::Bool || type == T::Trigger;
      break;
    case M::IfNot:
      fits = type == T::Bool;
      break;
  }
  if (!fits)
    fail(where, fmt::format("condition '{}' does not apply to {} parameter '{}'",
                            j[1].get<std::string>(), parameterTypeName(type), name));

  bool needsThreshold = cond.mode != M::If && cond.mode != M::IfNot;
  // Catches both mistakes at once: ["speed", "greater"] needs a threshold but has two items,
  // ["armed", "if", 1] needs none but has three.
  if (needsThreshold != (j.size() == 3))
    fail(where, needsThreshold ? fmt::format("condition on '{}' needs a threshold", name)
                               : fmt::format("condition on '{}' takes no threshold", name));
  if (needsThreshold) {
    if (!j[2].is_number()) fail(where, "the threshold must be a number");
    if (type == T::Int && !j[2].is_number_integer())
      fail(where, fmt::format("the threshold of int parameter '{}' must be an integer", name));
    // An int threshold is kept in both forms. Above 2^24 float skips integers, 16777217 becoming
    // 16777216, whereas intThreshold keeps the exact value.
    cond.threshold = j[2].get<float>();
    cond.intThreshold = type == T::Int ? j[2].get<int>() : 0;
  }
  return cond;
}

AnimatorTransitionDef parseTransition(const Json& j, const AnimatorController& c, bool anyState,
                                      const std::string& where, std::string& target) {
  if (anyState)
    checkKeys(j, where,
              {"to", "conditions", "exitTime", "duration", "offset", "canTransitionToSelf"});
  else
    checkKeys(j, where, {"to", "conditions", "exitTime", "duration", "offset"});
  AnimatorTransitionDef t;
  // The name goes back to the caller, since the state it refers to may not be parsed yet;
  // parseLayer() fills in the index.
  target = text(j, "to", where);
  if (auto it = j.find("conditions"); it != j.end()) {
    if (!it->is_array()) fail(where, "'conditions' must be a list");
    for (size_t i = 0; i < it->size(); ++i)
      t.conditions.push_back(
          parseCondition((*it)[i], c, fmt::format("{}.conditions[{}]", where, i)));
  }
  // Presence is kept apart from the value, because an absent key leaves exitTime at 1, which is
  // also a legal setting.
  t.hasExitTime = j.contains("exitTime");
  t.exitTime = number(j, "exitTime", 1, where);
  if (t.exitTime < 0) fail(where, "'exitTime' must not be negative");
  t.duration = number(j, "duration", 0, where);
  if (t.duration < 0) fail(where, "'duration' must not be negative");
  t.offset = number(j, "offset", 0, where);
  if (t.offset < 0 || t.offset > 1) fail(where, "'offset' must lie in 0..1");
  // For an ordinary transition this reads false, as checkKeys() has refused the key above.
  t.canTransitionToSelf = boolean(j, "canTransitionToSelf", false, where);
  // Without either it would fire on every update and the layer could never settle.
  if (t.conditions.empty() && !t.hasExitTime)
    fail(where, "a transition needs conditions or an exit time");
  return t;
}

AnimationEventDef parseEvent(const Json& j, const std::string& where) {
  checkKeys(j, where, {"time", "operation", "argument"});
  AnimationEventDef e;
  e.time = number(j, "time", 0, where);
  if (e.time < 0 || e.time > 1) fail(where, "'time' must lie in 0..1");
  e.operation = text(j, "operation", where);
  if (auto it = j.find("argument"); it != j.end()) {
    // The order of the tests matters: is_number() is true for integers too, so the integer test
    // has to come before it or 3 would be stored as 3.0f.
    if (it->is_boolean())
      e.argument = it->get<bool>();
    else if (it->is_number_integer())
      e.argument = it->get<int>();
    else if (it->is_number())
      e.argument = it->get<float>();
    else if (it->is_string())
      e.argument = it->get<std::string>();
    else
      fail(where, "'argument' must be a bool, a number or a string");
  }
  return e;
}

JointMotionDef parseJoint(const std::string& joint, const Json& j, const std::string& where) {
  checkKeys(j, where, {"rotation", "to", "swing", "cycles", "phase"});
  JointMotionDef m;
  m.joint = joint;
  m.rotation = vector3(j, "rotation", where);
  m.hasTo = j.contains("to");
  // Without "to" the end rotation equals the start, and hasTo records which case it was.
  m.to = m.hasTo ? vector3(j, "to", where) : m.rotation;
  m.swing = vector3(j, "swing", where);
  m.cycles = number(j, "cycles", 1, where);
  m.phase = number(j, "phase", 0, where);
  return m;
}

// Appends one (name, place) pair to targets for each transition, in the order they are added to
// s.transitions; parseLayer() depends on that order.
AnimatorStateDef parseState(const Json& j, const AnimatorController& c, const std::string& where,
                            std::vector<std::pair<std::string, std::string>>& targets) {
  checkKeys(j, where,
            {"name", "length", "speed", "speedParameter", "loop", "events", "pose", "transitions"});
  AnimatorStateDef s;
  s.name = text(j, "name", where);
  s.length = number(j, "length", 1, where);
  if (s.length <= 0) fail(where, "'length' must be above 0 s");
  s.speed = number(j, "speed", 1, where);
  if (s.speed < 0) fail(where, "'speed' must not be negative");
  if (j.contains("speedParameter")) {
    std::string p = text(j, "speedParameter", where);
    s.speedParameter = c.findParameter(p);
    if (s.speedParameter < 0) fail(where, fmt::format("unknown speed parameter '{}'", p));
    if (c.parameters[s.speedParameter].type != AnimatorParameterType::Float)
      fail(where, fmt::format("speed parameter '{}' must be a float", p));
  }
  s.loop = boolean(j, "loop", false, where);
  if (auto it = j.find("events"); it != j.end()) {
    if (!it->is_array()) fail(where, "'events' must be a list");
    for (size_t i = 0; i < it->size(); ++i)
      s.events.push_back(parseEvent((*it)[i], fmt::format("{}.events[{}]", where, i)));
    // Puts events in time order whatever the file's order. The sort is stable, so equal times keep
    // their order: A at 0.5, B at 0.2, C at 0.5 become B, A, C.
    std::stable_sort(s.events.begin(), s.events.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
  }
  if (auto it = j.find("pose"); it != j.end()) {
    if (!it->is_object()) fail(where, "'pose' must map joint names to motions");
    // nlohmann's default object is sorted by key, so joints come out in name order rather than
    // file order.
    for (const auto& [joint, motion] : it->items())
      s.pose.push_back(parseJoint(joint, motion, fmt::format("{}.pose.{}", where, joint)));
  }
  if (auto it = j.find("transitions"); it != j.end()) {
    if (!it->is_array()) fail(where, "'transitions' must be a list");
    for (size_t i = 0; i < it->size(); ++i) {
      std::string tw = fmt::format("{}.transitions[{}]", where, i);
      std::string target;
      s.transitions.push_back(parseTransition((*it)[i], c, false, tw, target));
      targets.emplace_back(std::move(target), std::move(tw));
    }
  }
  return s;
}

AnimatorLayerDef parseLayer(const Json& j, const AnimatorController& c, const std::string& where) {
  checkKeys(j, where, {"name", "weight", "defaultState", "states", "anyState"});
  AnimatorLayerDef layer;
  layer.name = text(j, "name", where);
  // Out-of-range weights are clamped instead of refused: 1.5 becomes 1.
  layer.weight = math::clamp01(number(j, "weight", 1, where));
  auto states = j.find("states");
  if (states == j.end() || !states->is_array() || states->empty())
    fail(where, "a layer needs a non-empty 'states' list");

  std::vector<std::pair<std::string, std::string>> targets;  // (state name, where), in order
  for (size_t i = 0; i < states->size(); ++i) {
    std::string sw = fmt::format("{}.states[{}]", where, i);
    // Adds the name to the place when it can be read, as in "layers[0] 'Base'.states[2] 'Run'".
    // The entry is unchecked at this point, hence the tests; parseState() reports what is wrong
    // with it.
    if ((*states)[i].is_object() && (*states)[i].contains("name") &&
        (*states)[i]["name"].is_string())
      sw += fmt::format(" '{}'", (*states)[i]["name"].get<std::string>());
    layer.states.push_back(parseState((*states)[i], c, sw, targets));
    // Compares the new state with those before it. Writing k + 1 < size() leaves out the last
    // element, which is the new one itself.
    for (size_t k = 0; k + 1 < layer.states.size(); ++k)
      if (layer.states[k].name == layer.states.back().name)
        fail(sw, fmt::format("state '{}' is defined twice", layer.states.back().name));
  }
  // AnimatorController::findState() cannot serve here, as this layer is not in the controller
  // until parseLayer() returns.
  auto findState = [&](const std::string& name) {
    for (size_t i = 0; i < layer.states.size(); ++i)
      if (layer.states[i].name == name) return static_cast<int>(i);
    return -1;
  };

  // Walks targets in step with the nested loops. If the first state has two transitions and the
  // second one, entries 0 and 1 belong to the first and entry 2 to the second.
  size_t next = 0;
  for (auto& s : layer.states)
    for (auto& t : s.transitions) {
      const auto& [name, tw] = targets[next++];
      t.to = findState(name);
      if (t.to < 0) fail(tw, fmt::format("unknown state '{}'", name));
    }

  if (auto it = j.find("anyState"); it != j.end()) {
    if (!it->is_array()) fail(where, "'anyState' must be a list");
    for (size_t i = 0; i < it->size(); ++i) {
      std::string tw = fmt::format("{}.anyState[{}]", where, i);
      std::string target;
      // The layer's states are all known by now, so the target is resolved on the spot and needs
      // no entry in targets.
      layer.anyStateTransitions.push_back(parseTransition((*it)[i], c, true, tw, target));
      layer.anyStateTransitions.back().to = findState(target);
      if (layer.anyStateTransitions.back().to < 0)
        fail(tw, fmt::format("unknown state '{}'", target));
    }
  }

  layer.defaultState = 0;
  if (j.contains("defaultState")) {
    std::string name = text(j, "defaultState", where);
    layer.defaultState = findState(name);
    if (layer.defaultState < 0) fail(where, fmt::format("unknown default state '{}'", name));
  }
  return layer;
}

}  // namespace

// Gives the index of the first match, or -1. parseAnimatorController() uses the first-match rule
// to detect duplicates.
int AnimatorController::findParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

// The parser accepts two layers with the same name; the first one is found.
int AnimatorController::findLayer(std::string_view name) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::findState(int layer, std::string_view name) const {
  // A layer out of range reads like an unknown state, so callers have a single failure value to
  // test.
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
  const auto& states = layers[layer].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

// Reports bad content through result.error instead of throwing; result.controller is filled in
// last, so it stays null on failure.
AnimatorControllerLoad parseAnimatorController(std::string_view json, std::string_view sourceName) {
  AnimatorControllerLoad result;
  Json root;
  try {
    root = Json::parse(json.begin(), json.end());
  } catch (const Json::parse_error& e) {
    result.error = fmt::format("{}: {}", sourceName, e.what());
    return result;
  }
  auto controller = std::make_shared<AnimatorController>();
  controller->source = std::string(sourceName);
  try {
    checkKeys(root, "", {"parameters", "layers"});
    if (auto it = root.find("parameters"); it != root.end()) {
      if (!it->is_array()) fail("parameters", "must be a list");
      for (size_t i = 0; i < it->size(); ++i) {
        std::string where = fmt::format("parameters[{}]", i);
        controller->parameters.push_back(parseParameter((*it)[i], where));
        const std::string& name = controller->parameters.back().name;
        // A repeat is found at its first index: with "speed" at 0 and 2, the lookup at i = 2 gives
        // 0 and fails.
        if (controller->findParameter(name) != static_cast<int>(i))
          fail(where, fmt::format("parameter '{}' is defined twice", name));
      }
    }
    auto layers = root.find("layers");
    if (layers == root.end() || !layers->is_array() || layers->empty())
      fail("", "a controller needs a non-empty 'layers' list");
    for (size_t i = 0; i < layers->size(); ++i) {
      std::string where = fmt::format("layers[{}]", i);
      if ((*layers)[i].is_object() && (*layers)[i].contains("name") &&
          (*layers)[i]["name"].is_string())
        where += fmt::format(" '{}'", (*layers)[i]["name"].get<std::string>());
      // The controller is passed while still being filled; parseLayer() reads its parameters,
      // which are complete by now.
      controller->layers.push_back(parseLayer((*layers)[i], *controller, where));
    }
  } catch (const ControllerError& e) {
    result.error = fmt::format("{}: {}", sourceName, e.message);
    return result;
  } catch (const Json::exception& e) {
    result.error = fmt::format("{}: {}", sourceName, e.what());
    return result;
  }
  result.controller = std::move(controller);
  return result;
}

AnimatorControllerLoad loadAnimatorController(const std::string& path) {
  std::string text, error;
  if (!readRegularFile(path, text, error)) return {nullptr, fmt::format("{}: {}", path, error)};
  return parseAnimatorController(text, path);
}

// Gives the same words that "type" accepts in parseParameter(), so error messages match the file.
const char* parameterTypeName(AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Float:
      return "float";
    case AnimatorParameterType::Int:
      return "int";
    case AnimatorParameterType::Bool:
      return "bool";
    case AnimatorParameterType::Trigger:
      return "trigger";
  }
  return "?";
}

}  // namespace engine
