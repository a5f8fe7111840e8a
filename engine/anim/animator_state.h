#pragma once
// The running state machine of one animated object: parameter values, and per layer the
// current state, its normalised time and any cross-fade in progress.
//
// Rules:
// - Normalised time counts passes through the state: 0.5 is half-way, 2.25 a quarter into the
//   third loop. It keeps growing past 1 in a state that does not loop; the pose holds its end.
// - Each update advances every layer, then checks transitions: any-state ones first, then the
//   current state's, in file order; the first that holds is taken and consumes the triggers
//   its conditions use. A cross-fade runs to its end before another transition is taken;
//   play() cuts it short.
// - While cross-fading, the current state is still the source; nextStateName() is the target.
// - Animation events fire once per pass through their time (in [previous, new) normalised
//   time), in time order per state, also from a cross-fade's target, and are delivered after
//   the update, so a handler may set parameters or play states.
// - Names the controller does not know are logged once per name and otherwise ignored.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/anim/pose.h"

namespace engine {

struct AnimationEventFired {
  int layer = 0;
  std::string_view state;
  std::string_view operation;
  const AnimationEventArgument* argument = nullptr;  // never null when delivered
  float normalizedTime = 0;  // where the event sits, e.g. 2.5 for the third pass's middle
};

using AnimationEventHandler = std::function<void(const AnimationEventFired&)>;
using AnimatorLogSink = std::function<void(std::string_view)>;

class AnimatorState {
 public:
  // Passes beyond this many loops in one update fire no events (a stalled frame of minutes
  // must not flood the game with footsteps).
  static constexpr int kMaxEventPassesPerUpdate = 64;

  explicit AnimatorState(std::shared_ptr<const AnimatorController> controller);

  // dt in seconds, scaled by speed(); nothing moves while disabled.
  void update(float dt);

  void setFloat(std::string_view name, float value);
  void setInteger(std::string_view name, int value);
  void setBool(std::string_view name, bool value);
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  float getFloat(std::string_view name) const;
  int getInteger(std::string_view name) const;
  bool getBool(std::string_view name) const;  // also reads a trigger's pending state
  bool hasParameter(std::string_view name) const;

  // Jumps to a state at once. layer -1 picks the first layer that has the state.
  void play(std::string_view state, int layer = -1, float normalizedTime = 0);

  int layerCount() const { return static_cast<int>(layers_.size()); }
  int layerIndex(std::string_view name) const { return controller_->findLayer(name); }
  float layerWeight(int layer) const;
  void setLayerWeight(int layer, float weight);

  // Empty name and 0 for a layer that does not exist.
  std::string_view currentStateName(int layer = 0) const;
  float currentNormalizedTime(int layer = 0) const;
  float currentStateLength(int layer = 0) const;
  bool isCurrentState(int layer, std::string_view state) const {
    return currentStateName(layer) == state;
  }
  bool isInTransition(int layer = 0) const;
  std::string_view nextStateName(int layer = 0) const;

  float speed() const { return speed_; }
  void setSpeed(float speed);  // negative or not finite counts as 0
  bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }

  // The blended pose of all layers. The joint names stay valid while the controller lives.
  void samplePose(Pose& out) const;
  Pose pose() const {
    Pose p;
    samplePose(p);
    return p;
  }

  void setEventHandler(AnimationEventHandler handler) { eventHandler_ = std::move(handler); }
  // Where warnings go; by default the standard error stream.
  void setLogSink(AnimatorLogSink sink) { log_ = std::move(sink); }

  const AnimatorController& controller() const { return *controller_; }
  const std::shared_ptr<const AnimatorController>& controllerPtr() const { return controller_; }

 private:
  struct Value {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct Playing {
    int state = 0;
    double time = 0;  // normalised; double so hours of looping keep their precision
  };
  struct Layer {
    Playing current;
    Playing next;
    bool transitioning = false;
    float fadeElapsed = 0;
    float fadeDuration = 0;
    float weight = 1;
  };
  struct PendingEvent {
    int layer;
    const AnimatorStateDef* state;
    const AnimationEventDef* event;
    float at;
  };

  int parameter(std::string_view name, AnimatorParameterType wanted) const;
  void warnOnce(std::string key, std::string_view message) const;
  float stateRate(const AnimatorStateDef& s) const;
  void advance(int layerIndex, Playing& p, float dt);
  bool conditionsHold(const AnimatorTransitionDef& t) const;
  bool exitTimeReached(const AnimatorTransitionDef& t, const AnimatorStateDef& s, double before,
                       double after) const;
  void take(Layer& layer, const AnimatorTransitionDef& t);
  void sampleState(const AnimatorStateDef& s, float time, Pose& out) const;

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<Value> values_;
  std::vector<Layer> layers_;
  std::vector<PendingEvent> pending_;
  float speed_ = 1;
  bool enabled_ = true;
  AnimationEventHandler eventHandler_;
  AnimatorLogSink log_;
  mutable std::unordered_set<std::string> warned_;
};

}  // namespace engine
