#pragma once
// Animator controller assets: named parameters, layers of states and the transitions between
// them, read from JSON files under data/anim/. A controller is immutable once loaded and is
// shared by every AnimatorState that runs it.

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
// "float", "int", "bool", "trigger".
const char* parameterTypeName(AnimatorParameterType type);

struct AnimatorParameterDef {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;  // bool parameters only; triggers always start cleared
};

enum class AnimatorConditionMode { Greater, Less, Equals, NotEqual, If, IfNot };

// Checked against one parameter. Greater/Less: float and int; Equals/NotEqual: int;
// If/IfNot: bool; If: trigger.
struct AnimatorCondition {
  int parameter = -1;  // index into AnimatorController::parameters
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0;
  int intThreshold = 0;
};

struct AnimatorTransitionDef {
  int to = -1;                                // state index in the same layer
  std::vector<AnimatorCondition> conditions;  // all must hold
  // With an exit time the transition waits until the source state's normalised time reaches
  // it (in a looping state: crosses it, on any pass).
  bool hasExitTime = false;
  float exitTime = 1;
  float duration = 0;  // cross-fade, seconds of animator time
  float offset = 0;    // normalised time the destination starts at
  // Any-state transitions only: may restart the state the layer is already in.
  bool canTransitionToSelf = false;
};

using AnimationEventArgument = std::variant<std::monostate, bool, int, float, std::string>;

struct AnimationEventDef {
  float time = 0;  // normalised, within one pass of the state
  std::string operation;
  AnimationEventArgument argument;
};

// One joint of a procedural pose. Over one pass u (0..1) of the state its Euler rotation
// (degrees) is rotation + (to - rotation) * smoothstep(u) + swing * sin(2 pi (cycles u + phase)).
struct JointMotionDef {
  std::string joint;
  Vector3 rotation;
  Vector3 to;
  bool hasTo = false;
  Vector3 swing;
  float cycles = 1;
  float phase = 0;
};

struct AnimatorStateDef {
  std::string name;
  float length = 1;  // seconds at speed 1
  float speed = 1;
  int speedParameter = -1;  // optional float parameter that multiplies the speed
  bool loop = false;
  std::vector<AnimationEventDef> events;  // sorted by time
  std::vector<JointMotionDef> pose;
  std::vector<AnimatorTransitionDef> transitions;  // checked in order
};

struct AnimatorLayerDef {
  std::string name;
  float weight = 1;
  int defaultState = 0;
  std::vector<AnimatorStateDef> states;
  std::vector<AnimatorTransitionDef> anyStateTransitions;  // checked before the state's own
};

struct AnimatorController {
  std::string source;  // file name, for messages
  std::vector<AnimatorParameterDef> parameters;
  std::vector<AnimatorLayerDef> layers;

  int findParameter(std::string_view name) const;
  int findLayer(std::string_view name) const;
  int findState(int layer, std::string_view name) const;
};

// Either a controller or an error that names the file and the offending entry.
struct AnimatorControllerLoad {
  std::shared_ptr<const AnimatorController> controller;
  std::string error;
  explicit operator bool() const { return controller != nullptr; }
};

AnimatorControllerLoad loadAnimatorController(const std::string& path);
AnimatorControllerLoad parseAnimatorController(std::string_view json, std::string_view sourceName);

}  // namespace engine
