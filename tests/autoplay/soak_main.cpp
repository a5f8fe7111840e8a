// The soak: the bot plays the ten missions back to back in one process, round after round,
// until the game time asked for has passed. It prints resident memory after the first
// mission and after the last, and the sum of the payouts the results panel showed against
// what the profile's cash grew by; it fails on a lost mission, a growth past a margin, or a
// cash figure that disagrees.
#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/game_types.h"
#include "autoplay/autoplay_run.h"
#include "engine/core/data_path.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "hud/ui_controller.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace {

using namespace kestrel;

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// After the win the results panel counts the reward up and pays it: the payout it shows.
int payoutShown(engine::Runtime& rt) {
  for (int frame = 0; frame < 60 * 30; ++frame) {
    UIController* ui = UIController::current(rt);
    if (ui && ui->rewardPaid()) return ui->totalRewardEarned;
    rt.step(1.0f / 60);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const float wanted = argc > 1 ? std::strtof(argv[1], nullptr) : 1800.0f;  // game seconds
  Profile::reset();
  registerGameTypes();
  GameConfiguration::checkForDefaultValues();
  engine::Runtime rt;
  rt.system<engine::UISystem>();
  auto& scenes = rt.system<engine::SceneManager>();
  if (!scenes.loadBuildList(engine::dataPath("build.json"))) return 2;
  const int cashBefore = GameConfiguration::getIntegerGameKeyValue(GameConfiguration::gameCashKey);
  long firstResident = -1, lastResident = -1;
  long long payouts = 0;
  float played = 0;
  int missions = 0;
  for (int round = 1; played < wanted; ++round) {
    for (int mission = 1; mission <= kAutoplayMissions; ++mission) {
      float limit = 0;
      if (std::string error = missionTimeLimit(mission, limit); !error.empty()) {
        std::fprintf(stderr, "soak: %s\n", error.c_str());
        return 2;
      }
      const AutoplayResult r = playMission(rt, mission, limit);
      played += r.gameSeconds;
      std::printf("round %d %s\n", round, describeResult(mission, r).c_str());
      if (!r.won) return 1;
      const int payout = payoutShown(rt);
      if (payout < 0) {
        std::printf("soak: mission %d paid nothing\n", mission);
        return 1;
      }
      payouts += payout;
      ++missions;
      lastResident = residentKilobytes();
      if (firstResident < 0) firstResident = lastResident;
    }
  }
  const int cash = GameConfiguration::getIntegerGameKeyValue(GameConfiguration::gameCashKey);
  std::printf("soak: %d missions in %.0f s of game time\n", missions, played);
  std::printf("soak: resident memory %ld kB after the first mission, %ld kB after the last\n",
              firstResident, lastResident);
  std::printf("soak: payouts %lld, profile cash grew by %d\n", payouts, cash - cashBefore);
  const bool flat = lastResident <= firstResident + firstResident / 10;
  return flat && payouts == cash - cashBefore ? 0 : 1;
}
