#pragma once
// The ads SDK's place in the frame: at the start of every frame the simulated
// SDK advances by the frame's real time and delivers its events. Real time,
// because ads play on while the game is paused at time scale 0.
//
// Headless runtimes close finished ads by themselves (nobody is there to
// press close); useScript replaces that and every other choice.

#include <memory>

#include "engine/core/runtime.h"
#include "engine/platform/simulated_ads_sdk.h"

namespace engine {

class AdsSystem final : public System {
 public:
  explicit AdsSystem(Runtime& runtime);

  int order() const override { return 100; }  // after input, before the frame's updates
  void beginFrame() override;

  AdsSdk& sdk() { return *sdk_; }
  SimulatedAdsSdk& simulated() { return *sdk_; }
  // A fresh simulated SDK running `script`. Listeners of the old one are
  // dropped with it: replace before anything subscribes.
  void useScript(SimulatedAdsScript script);

 private:
  std::unique_ptr<SimulatedAdsSdk> sdk_;
};

}  // namespace engine
