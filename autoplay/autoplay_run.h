#pragma once
// Plays one mission with the autoplay bot, headless, and reports how it went. The referee
// here reads the mission's outcome and figures from the game; the bot itself only sees what
// a player sees.

#include <map>
#include <string>
#include <string_view>

#include "engine/core/runtime.h"

namespace kestrel {

inline constexpr int kAutoplayMissions = 10;

// Game seconds each mission may take before it counts as lost, by mission number.
struct MissionTimeLimits {
  std::map<int, float> seconds;
};

// "mission seconds" lines; '#' starts a comment. Returns the error "origin:line: what",
// empty on success.
std::string parseMissionTimeLimits(std::string_view text, std::string_view origin,
                                   MissionTimeLimits& out);
// data/autoplay/mission_time_limits.txt.
std::string loadMissionTimeLimits(MissionTimeLimits& out);

struct AutoplayResult {
  bool won = false;
  bool timedOut = false;
  float gameSeconds = 0;
  int kills = 0;
  int headShots = 0;
  int health = 0;
  int shotsFired = 0;
  std::string error;  // the mission could not be played at all
};

// Loads the Gameplay scene on `mission` (1-based) as the level selection would, and lets the
// bot play it until it is won or lost, or `timeLimit` game seconds have passed (lost).
AutoplayResult playMission(engine::Runtime& runtime, int mission, float timeLimit);

// "mission 3: won in 48.2 s, kills 5, head shots 1, health 62, shots fired 31"
std::string describeResult(int mission, const AutoplayResult& result);

// The whole command: loads the limits, plays, prints the line. 0 won, 1 lost, 2 when the
// mission could not be played (its reason on stderr).
int runAutoplay(engine::Runtime& runtime, int mission);

}  // namespace kestrel
