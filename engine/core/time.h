#pragma once
// The clocks of one runtime. Scaled clocks stand still at time scale 0;
// unscaled ones always run. During a physics step `deltaTime` is the step.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

class Time {
 public:
  static constexpr float kDefaultFixedDeltaTime = 0.02f;   // s
  static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;  // s; longer frames are cut

  float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float smoothDeltaTime() const { return smoothDeltaTime_; }
  float time() const { return static_cast<float>(inFixedStep_ ? fixedTime_ : time_); }
  float fixedTime() const { return static_cast<float>(fixedTime_); }
  float unscaledTime() const { return static_cast<float>(unscaledTime_); }
  float timeSinceLevelLoad() const { return static_cast<float>(time_ - levelLoadTime_); }
  // Full-precision clocks for schedulers: the frame's scaled and unscaled time.
  double frameTime() const { return time_; }
  double frameUnscaledTime() const { return unscaledTime_; }
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  float nominalFixedDeltaTime() const { return nominalFixedDeltaTime_; }
  float timeScale() const { return timeScale_; }
  int64_t frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }
  // Set while the window is in the background: game time stands still
  // without touching the game's own time scale.
  bool suspended() const { return suspended_; }

  // Negative or non-finite scales are ignored.
  void setTimeScale(float scale) {
    if (std::isfinite(scale) && scale >= 0.0f) timeScale_ = scale;
  }
  // Steps under 0.1 ms or non-finite are ignored: they would stall the loop.
  void setFixedDeltaTime(float step) {
    if (std::isfinite(step) && step >= 0.0001f) fixedDeltaTime_ = step;
  }
  void restoreFixedDeltaTime() { fixedDeltaTime_ = nominalFixedDeltaTime_; }

 private:
  friend class Runtime;
  float deltaTime_ = 0, unscaledDeltaTime_ = 0, smoothDeltaTime_ = 0;
  double time_ = 0, fixedTime_ = 0, unscaledTime_ = 0, levelLoadTime_ = 0;
  float fixedDeltaTime_ = kDefaultFixedDeltaTime, nominalFixedDeltaTime_ = kDefaultFixedDeltaTime;
  float timeScale_ = 1;
  float fixedAccumulator_ = 0;
  int64_t frameCount_ = 0;
  bool inFixedStep_ = false;
  bool suspended_ = false;
};

}  // namespace engine
