#pragma once
// The animation state machine of a character, camera or weapon: a controller asset
// (data/anim/*.json) run by the AnimationSystem once per frame, after the updates and
// routines. Parameters and states are reached by name; names the controller does not know
// are logged once each and otherwise ignored.
//
// Animation events become ObjectMessages to this object: the event's operation is called on
// every component of the object that has it, with the event's argument. An event that no
// component receives is logged once per operation name.
//
// Disabling the animator (or deactivating its object) rewinds it to the controller's
// defaults, ready for the next enable, unless keepStateOnDisable is set. Its pose stays as it
// was until it runs again, so a body handed to physics does not snap back to idle.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/anim/animator_state.h"
#include "engine/core/component.h"

namespace engine {

class Animator : public Component {
  KESTREL_COMPONENT(Animator)

 public:
  // Settable from scene files under these names.
  std::string controller;     // path under the data folder, e.g. "anim/npc.json"
  float speed = 1;            // playback rate of every layer
  bool unscaledTime = false;  // runs on real time, so it plays on at time scale 0
  bool keepStateOnDisable = false;

  static void reflect(TypeBuilder& t);

  // ---- parameters ----
  void setFloat(std::string_view name, float value) { live().setFloat(name, value); }
  void setInteger(std::string_view name, int value) { live().setInteger(name, value); }
  void setBool(std::string_view name, bool value) { live().setBool(name, value); }
  void setTrigger(std::string_view name) { live().setTrigger(name); }
  void resetTrigger(std::string_view name) { live().resetTrigger(name); }
  float getFloat(std::string_view name) const { return state_.getFloat(name); }
  int getInteger(std::string_view name) const { return state_.getInteger(name); }
  bool getBool(std::string_view name) const { return state_.getBool(name); }
  bool hasParameter(std::string_view name) const { return state_.hasParameter(name); }

  // ---- states ----
  // layer -1: the first layer that has the state.
  void play(std::string_view state, int layer = -1, float normalizedTime = 0) {
    live().play(state, layer, normalizedTime);
  }
  std::string_view currentStateName(int layer = 0) const { return state_.currentStateName(layer); }
  float currentNormalizedTime(int layer = 0) const { return state_.currentNormalizedTime(layer); }
  bool isCurrentState(int layer, std::string_view state) const {
    return state_.isCurrentState(layer, state);
  }
  bool isInTransition(int layer = 0) const { return state_.isInTransition(layer); }
  std::string_view nextStateName(int layer = 0) const { return state_.nextStateName(layer); }
  int layerCount() const { return state_.layerCount(); }
  int layerIndex(std::string_view name) const { return state_.layerIndex(name); }
  float layerWeight(int layer) const { return state_.layerWeight(layer); }
  void setLayerWeight(int layer, float weight) { live().setLayerWeight(layer, weight); }

  // The pose of the last frame the animator ran, for the renderer.
  const Pose& pose() const { return pose_; }

  // Loads `path` (under the data folder) now; false, with a log line, when it fails. The
  // animator keeps running its previous controller then.
  bool setController(const std::string& path);
  // A controller built in code.
  void setController(std::shared_ptr<const AnimatorController> asset);
  bool hasController() const { return state_.controllerPtr()->layers.size() > 0; }

  // One frame; the AnimationSystem calls it.
  void step(float dt);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void playState(std::string_view state) { play(state); }  // the "play" operation
  // The running state, its controller loaded first: a parent's onEnable may set parameters
  // before this child's awake has run.
  AnimatorState& live();
  void loadConfigured();
  // Starts `asset` afresh; deferred to the end of step() when an event asks for it. Without
  // `resample` the last pose stays on show until the animator runs again.
  void adopt(std::shared_ptr<const AnimatorController> asset, bool resample = true);
  void dispatch(const AnimationEventFired& event);

  AnimatorState state_{nullptr};
  Pose pose_;
  std::string loaded_;  // the controller path state_ runs
  std::unordered_set<std::string> unheard_;
  bool stepping_ = false;
  bool loadTried_ = false;  // the scene's controller path, by awake or by an early live()
  bool adoptPending_ = false;
  bool resamplePending_ = true;
  std::shared_ptr<const AnimatorController> pendingAsset_;
};

}  // namespace engine
