/*
 * Builds the simulated SDK through useScript, already in the constructor, so sdk_ is set before
 * beginFrame pumps it or sdk() dereferences it.
 */
#include "engine/platform/ads_system.h"

#include <utility>

namespace engine {

AdsSystem::AdsSystem(Runtime& runtime) : System(runtime) {
  SimulatedAdsScript script;
  script.autoClose = runtime.config().headless;
  useScript(std::move(script));
}

void AdsSystem::beginFrame() { sdk_->pump(runtime().time().unscaledDeltaTime()); }

void AdsSystem::useScript(SimulatedAdsScript script) {
  sdk_ = std::make_unique<SimulatedAdsSdk>(std::move(script));
}

}  // namespace engine
