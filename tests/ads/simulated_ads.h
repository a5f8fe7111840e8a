#pragma once
// The ads manager over the engine's simulated SDK, in a runtime of its own,
// and every outcome that SDK can give a request for one rewarded video: the
// rig of the manager's tests and of its game callers' tests.
#include <vector>

#include "ads/ads_manager.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_system.h"

namespace kestrel::test {

class SimulatedAds {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  // A fresh SDK with this script, then the manager.
  AdsManager& start(engine::SimulatedAdsScript script = {}, bool autoClose = true) {
    script.autoClose = autoClose;
    rt.system<engine::AdsSystem>().useScript(script);
    ads = &rt.activeScene().createObject("AdsManager").addComponent<AdsManager>();
    ads->AppKey = "test-key";
    return *ads;
  }
  void run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) rt.step(kFrame);
  }
  engine::SimulatedAdsSdk& sdk() { return rt.system<engine::AdsSystem>().simulated(); }

  engine::Runtime rt;
  AdsManager* ads = nullptr;
};

struct RewardOutcome {
  const char* name;
  std::vector<engine::AdFill> loads;
  std::vector<engine::RewardedShow> shows;
  bool offered;  // a video was there to ask for
  int paid;
};

inline const std::vector<RewardOutcome>& rewardOutcomes() {
  using engine::AdFill;
  using engine::RewardedShow;
  static const std::vector<RewardOutcome> all = {
      {"fill, reward before close", {}, {RewardedShow::RewardBeforeClose}, true, 1},
      {"reward after close", {}, {RewardedShow::RewardAfterClose}, true, 1},
      {"closed without reward", {}, {RewardedShow::NoReward}, true, 0},
      {"show failed", {}, {RewardedShow::Fail}, true, 0},
      {"no fill", {AdFill::NoFill}, {}, false, 0},
      {"load failed", {AdFill::LoadError}, {}, false, 0},
  };
  return all;
}

// A script whose first rewarded video comes to this outcome.
inline engine::SimulatedAdsScript scriptFor(const RewardOutcome& outcome) {
  engine::SimulatedAdsScript script;
  script.rewardedLoads = outcome.loads;
  script.rewardedShows = outcome.shows;
  return script;
}

}  // namespace kestrel::test
