#pragma once
// Plays one mission with the autoplay bot, headless, and reports how it went. The referee
// here reads the mission's outcome and figures from the game; the bot itself only sees what
// a player sees.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/runtime.h"
#include "engine/input/input_state.h"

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
  long long frames = 0;    // frames stepped, the mission's whole play
  uint64_t stateHash = 0;  // of the game as the mission ended
  std::string how;         // how it was won: "every enemy down", "hostages saved", ...
  std::string error;       // the mission could not be played at all

  // The play was stopped by its watcher, neither won nor lost.
  bool watchEnded = false;
};

// Looks at the game after each frame of a play; true stops the play there.
using FrameWatch = std::function<bool()>;

// Loads the Gameplay scene on `mission` (1-based) as the level selection would, and lets the
// bot play it until it is won or lost, or `timeLimit` game seconds have passed (lost). With
// `replay` (a recording of the bot's play) that input plays instead, while a bot still
// watches the game as it did: its look round queries the physics world, which brings moved
// bodies up to date there, and so is part of how the play went.
AutoplayResult playMission(engine::Runtime& runtime, int mission, float timeLimit,
                           std::unique_ptr<engine::InputSource> replay = nullptr,
                           const FrameWatch& watch = {});

// "mission 3: won (every enemy down) in 48.2 s, kills 5, head shots 1, health 62, shots fired 31"
std::string describeResult(int mission, const AutoplayResult& result);

// The game-time limit of `mission` from the autoplay data. Returns the error, empty on success.
std::string missionTimeLimit(int mission, float& seconds);

}  // namespace kestrel
