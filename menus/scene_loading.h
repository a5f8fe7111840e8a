#pragma once
// What the menu's loading screen and the loading overlay share: the
// percentage text and the rule that a held load is let through at 0.9.
#include <memory>
#include <string>

#include "engine/scene/scene_manager.h"

namespace kestrel {

// The engine holds a load whose activation is held back at exactly 0.9;
// "or more" lets a load through whichever way its progress reaches there.
inline constexpr float kActivationProgress = 0.9f;

// p x 100 in single precision, rounded to 2 decimals, shortest form, then " %":
// 0.455 gives "45.5 %", a held load "90 %".
std::string formatLoadPercentage(float progress);

// One pending load, polled every frame.
struct HeldSceneLoad {
  std::shared_ptr<engine::AsyncSceneLoad> load;

  bool pending() const { return load && !load->isDone(); }
  bool failed() const { return load && load->failed(); }
  // Lets the scene in once the progress reaches the hold; returns the progress.
  float poll();
};

}  // namespace kestrel
