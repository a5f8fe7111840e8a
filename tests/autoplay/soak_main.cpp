// The soak: the bot plays the ten missions back to back in one process, round after round,
// until the game time asked for has passed (0 plays one whole round). Each win's results panel
// runs until its buttons show, as a player sees it before going on; a lost mission is played
// on from, as a player would restart, so the figures cover the whole soak. It prints resident
// memory after the first mission, after the first round and after the last mission, every
// error line the engine logged, and the sum of the payouts against what the profile's cash
// grew by. It fails on an error line, memory grown by more than a tenth from the end of the
// first round to the end of the last, or a cash figure that disagrees. A lost mission is listed,
// not failed: the soak is about the game holding up over a long session, and each mission's own
// test proves it can be won (the soak's later rounds play other draws of the dice).
#include <fmt/core.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "autoplay/autoplay_run.h"
#include "engine/core/data_path.h"
#include "engine/core/log.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "hud/ui_controller.h"
#include "mission/game_controller.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace {

using namespace kestrel;

constexpr float kFrame = 1.0f / 60;

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// What the won mission paid, with its results panel run to its buttons; -1 when a mission
// that pays (every enemy down) paid nothing. Hostage and bomb wins pay no cash.
int payoutOf(engine::Runtime& rt) {
  const GameController* gc = GameController::current(rt);
  UIController* ui = UIController::current(rt);
  if (!gc || gc->outcome() != GameController::Outcome::MissionComplete) return 0;
  if (!ui || !ui->rewardPaid()) return -1;
  for (int frame = 0; frame < 60 * 30; ++frame) {
    if (ui->buttonParent && ui->buttonParent->activeSelf()) break;
    rt.step(kFrame);
  }
  return ui->totalRewardEarned;
}

// Error lines since the last look; the captured log is emptied so it cannot grow for 30 min.
void takeErrors(engine::LogCapture& log, std::vector<std::string>& errors) {
  for (const std::string& line : log.lines())
    if (line.rfind("error: ", 0) == 0) errors.push_back(line);
  log.clear();
}

bool parseSeconds(int argc, char** argv, float& wanted) {
  if (argc < 2) return true;
  char* end = nullptr;
  wanted = std::strtof(argv[1], &end);
  return end != argv[1] && *end == '\0' && wanted >= 0 && wanted < 1e7f;
}

}  // namespace

int main(int argc, char** argv) {
  float wanted = 1800;  // game seconds
  if (!parseSeconds(argc, argv, wanted)) {
    std::fprintf(stderr, "soak: the argument is the game time to play, in seconds (0 and up)\n");
    return 2;
  }
  const auto wallStart = std::chrono::steady_clock::now();
  engine::LogCapture log;
  std::vector<std::string> errors;
  Profile::reset();
  registerGameTypes();
  GameConfiguration::checkForDefaultValues();
  engine::Runtime rt;
  rt.system<engine::UISystem>();
  auto& scenes = rt.system<engine::SceneManager>();
  if (!scenes.loadBuildList(engine::dataPath("build.json"))) {
    takeErrors(log, errors);
    for (const std::string& e : errors) std::printf("%s\n", e.c_str());
    return 2;
  }
  const int cashBefore = GameConfiguration::getIntegerGameKeyValue(GameConfiguration::gameCashKey);
  long firstResident = -1, roundResident = -1, lastResident = -1;
  long long payouts = 0;
  int missions = 0, rounds = 0;
  std::vector<std::string> losses;
  const double gameStart = rt.time().frameTime();
  auto played = [&] { return rt.time().frameTime() - gameStart; };
  do {
    ++rounds;
    for (int mission = 1; mission <= kAutoplayMissions; ++mission) {
      float limit = 0;
      if (std::string error = missionTimeLimit(mission, limit); !error.empty()) {
        std::fprintf(stderr, "soak: %s\n", error.c_str());
        return 2;
      }
      const AutoplayResult r = playMission(rt, mission, limit);
      const int payout = r.won ? payoutOf(rt) : 0;
      std::printf("round %d %s, paid %d\n", rounds, describeResult(mission, r).c_str(), payout);
      std::fflush(stdout);
      takeErrors(log, errors);
      if (!r.error.empty()) {
        std::printf("soak: mission %d could not be played: %s\n", mission, r.error.c_str());
        return 2;
      }
      if (!r.won) losses.push_back(fmt::format("round {} {}", rounds, describeResult(mission, r)));
      if (payout < 0)
        losses.push_back(
            fmt::format("round {} mission {} was won and paid nothing", rounds, mission));
      payouts += payout < 0 ? 0 : payout;
      ++missions;
      lastResident = residentKilobytes();
      if (firstResident < 0) firstResident = lastResident;
    }
    if (roundResident < 0) roundResident = lastResident;
    // Round by round, so a slow growth shows whether it levels off.
    std::printf("soak: round %d ended at %ld kB resident\n", rounds, lastResident);
  } while (played() < wanted);

  const int cash = GameConfiguration::getIntegerGameKeyValue(GameConfiguration::gameCashKey);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::printf("soak: %d rounds, %d missions in %.0f s of game time, %.0f s of wall time\n", rounds,
              missions, played(), wall);
  std::printf(
      "soak: resident memory %ld kB after the first mission, %ld kB after the first round, "
      "%ld kB after the last mission\n",
      firstResident, roundResident, lastResident);
  std::printf("soak: payouts %lld, profile cash grew by %d\n", payouts, cash - cashBefore);
  std::printf("soak: %zu error lines in the log\n", errors.size());
  for (const std::string& e : errors) std::printf("  %s\n", e.c_str());
  std::printf("soak: %zu missions lost\n", losses.size());
  for (const std::string& l : losses) std::printf("  %s\n", l.c_str());
  const bool flat = lastResident <= roundResident + roundResident / 10;
  if (!flat) std::printf("soak: resident memory grew by more than a tenth after the first round\n");
  return flat && errors.empty() && payouts == cash - cashBefore ? 0 : 1;
}
