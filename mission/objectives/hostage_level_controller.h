#pragma once
// The hostage sequence of a hostage level: the player reaching the hostages
// sets off a molotov, fires break out one after another around the tied-up
// hostages and the countdown starts; breaking the water pipes puts the fires
// out and wins the level.
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Animator;
}

namespace kestrel {

class GameController;

class HostageLevelController : public engine::Component {
  KESTREL_COMPONENT(HostageLevelController)

 public:
  std::vector<engine::Ref<engine::GameObject>> fireObjs;  // in ignition order
  engine::Ref<engine::GameObject> molotovObj;
  std::vector<engine::Ref<engine::GameObject>> breakablePipObjs;
  std::vector<engine::Ref<engine::GameObject>> waterStreams;  // one per pipe; index 3 the main one
  std::vector<engine::Ref<engine::GameObject>> smokeObjs;     // one per pipe
  std::vector<engine::Ref<engine::Animator>> hostages;        // parallel to fireObjs
  bool molotovFired = false;

  static constexpr int kMainStream = 3;
  static constexpr float kIgnitionDelay = 1.5f;   // s from the throw to the first fire
  static constexpr float kFireSpacing = 0.2f;     // s between fires
  static constexpr float kPanicSpeed = 1.5f;      // hostages' animation speed once alight
  static constexpr float kPipeSpacing = 0.1f;     // s between pipes
  static constexpr float kMainStreamTime = 2.5f;  // s of the main stream before fires go out
  static constexpr float kFireOutSpacing = 0.6f;  // s between fires going out
  static constexpr float kCompleteDelay = 1.5f;   // s from the last fire to the win

  // The hostage trigger: throws the molotov, once.
  void fireMolotove();
  // From the mission's pipe hit: the water sequence, once, after the throw.
  // False when it does not start.
  bool breakThePipe();
  bool waterRunning() const { return waterRunning_; }

  // What is wrong with the lists, one line per fault naming the field; empty when sound.
  std::vector<std::string> listProblems() const;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;
  void start() override;

 private:
  engine::TimedRoutine fireHostages();
  engine::TimedRoutine waterSequence();
  GameController* mission() const;

  bool waterRunning_ = false;
};

}  // namespace kestrel
