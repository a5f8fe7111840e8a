/*
 * Reads the game-time limits from their data file, and plays one mission step by step to its end,
 * then collects the figures. playMission picks the level, loads the Gameplay scene, installs an
 * input source and steps the runtime until the mission ends, the watcher stops it, the limit
 * passes or the run is closed. The level has to be set before the scene loads. Failures travel as
 * text: the limit functions return it, with empty meaning success, while playMission puts it in
 * the result's error.
 */
#include "autoplay/autoplay_run.h"

#include <fmt/core.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "autoplay/autoplay_bot.h"
#include "autoplay/state_hash.h"
#include "engine/core/data_path.h"
#include "engine/core/file_read.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/scene/scene_manager.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "player/weapons/weapon_behavior.h"
#include "profile/game_configuration.h"
#include "profile/globals.h"

namespace kestrel {

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Returns a view into the caller's text, so nothing is copied. Lines are split at '\n' alone, and
// dropping '\r' here lets files with Windows line ends parse too.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

int shotsFired(engine::Runtime& runtime) {
  int total = 0;
  for (WeaponBehavior* weapon : runtime.findObjectsOfType<WeaponBehavior>(true))
    total += weapon->shotsFired();
  return total;
}

// A recorded play, with the bot looking on: what the bot would do is thrown away.
class WatchedReplay final : public engine::InputSource {
 public:
  WatchedReplay(std::unique_ptr<engine::InputSource> play, engine::Runtime& runtime)
      : play_(std::move(play)), watcher_(runtime) {}

  // The watcher polls first, into a frame that is dropped, so its queries of the world still
  // happen; only the recorded play writes to `out`.
  void poll(const engine::InputClock& clock, engine::InputFrame& out) override {
    engine::InputFrame ignored;
    watcher_.poll(clock, ignored);
    play_->poll(clock, out);
  }

 private:
  std::unique_ptr<engine::InputSource> play_;
  AutoplayBot watcher_;
};

// Empty for an outcome that is no win.
std::string howWon(GameController::Outcome outcome) {
  switch (outcome) {
    case GameController::Outcome::MissionComplete:
      return "every enemy down";
    case GameController::Outcome::HostageComplete:
      return "hostages saved";
    case GameController::Outcome::BombCleared:
      return "bomb site destroyed";
    default:
      // playMission reads the empty text as not won.
      return {};
  }
}

}  // namespace

std::string parseMissionTimeLimits(std::string_view text, std::string_view origin,
                                   MissionTimeLimits& out) {
  // Earlier entries go first. After an error `out` still holds the lines read before the bad one.
  out.seconds.clear();
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // On a last line without '\n', `end` is npos and substr takes all that is left.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Counted before comments and blank lines are skipped, so errors name the line's true place in
    // the file.
    ++lineNumber;
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    line = trim(line);
    if (line.empty()) continue;
    const auto where = [&](std::string_view what) {
      return fmt::format("{}:{}: {}", origin, lineNumber, what);
    };
    int mission = 0;
    float seconds = 0;
    const char* first = line.data();
    const char* last = line.data() + line.size();
    // from_chars skips no leading blanks, hence the trims. "3 90.5" gives mission 3 and leaves "
    // 90.5", which is trimmed and read as 90.5 seconds.
    auto [afterMission, e1] = std::from_chars(first, last, mission);
    if (e1 != std::errc() || mission < 1 || mission > kAutoplayMissions)
      return where(fmt::format("a mission number 1-{} comes first", kAutoplayMissions));
    const std::string_view rest = trim(std::string_view(afterMission, last - afterMission));
    auto [afterSeconds, e2] = std::from_chars(rest.data(), rest.data() + rest.size(), seconds);
    // The end check turns away trailing text such as "90 s"; isfinite turns away "inf" and "nan",
    // which from_chars accepts.
    if (e2 != std::errc() || afterSeconds != rest.data() + rest.size() || !std::isfinite(seconds) ||
        seconds <= 0)
      return where("the game-time limit is a number of seconds above 0");
    // emplace keeps the first entry and reports false, so a repeated mission is an error and not
    // an override.
    if (!out.seconds.emplace(mission, seconds).second)
      return where(fmt::format("mission {} is listed twice", mission));
  }
  return {};
}

std::string loadMissionTimeLimits(MissionTimeLimits& out) {
  const auto file = engine::dataPath("autoplay/mission_time_limits.txt");
  std::string text, error;
  if (!engine::readRegularFile(file, text, error)) return file.string() + ": " + error;
  return parseMissionTimeLimits(text, file.string(), out);
}

AutoplayResult playMission(engine::Runtime& runtime, int mission, float timeLimit,
                           std::unique_ptr<engine::InputSource> replay, const FrameWatch& watch) {
  AutoplayResult result;
  auto& scenes = runtime.system<engine::SceneManager>();
  const int gameplay = scenes.indexOf("Gameplay");
  if (gameplay < 0) {
    result.error = "the build list has no Gameplay scene";
    return result;
  }
  // As the level selection leaves it.
  GameConfiguration::setIntegerGameKeyValue(GameConfiguration::gameSelectedLevel, mission - 1);
  // Counts from 1, while the stored selection above counts from 0: mission 3 is 3 here and 2
  // there.
  Globals::currentLevelNumber = mission;
  if (std::string error = scenes.loadSceneNow(gameplay); !error.empty()) {
    result.error = error;
    return result;
  }
  auto& input = runtime.system<engine::InputSystem>();
  if (replay)
    input.setSource(std::make_unique<WatchedReplay>(std::move(replay), runtime));
  else
    input.setSource(std::make_unique<AutoplayBot>(runtime));

  // Taken after the load, so the limit measures play from the first step on.
  const double started = runtime.time().frameTime();
  // Bounded in frames too, so a clock that stops (a pause) cannot hold the run for ever.
  const auto maxFrames = static_cast<long long>((timeLimit + 30.0f) / kFrame) * 2;
  GameController* gc = nullptr;
  // A limit of 60 s allows about 10800 steps, twice what 90 s takes at 60 steps a second.
  for (long long frame = 0; frame < maxFrames; ++frame) {
    // A window closed in the middle ends the run: it is neither won nor lost.
    if (runtime.quitRequested()) {
      result.error = "the run was closed before the mission ended";
      return result;
    }
    runtime.step(kFrame);
    result.frames = frame + 1;
    // Looked up again after each step, so the figures below come from the controller of the last
    // frame.
    gc = GameController::current(runtime);
    result.gameSeconds = static_cast<float>(runtime.time().frameTime() - started);
    // Checked before the watcher and the limit: a mission that ends on the very frame the limit
    // passes is not timed out.
    if (gc && gc->missionOver()) break;
    if (watch && watch()) {
      result.watchEnded = true;
      break;
    }
    if (result.gameSeconds > timeLimit) {
      result.timedOut = true;
      break;
    }
  }
  if (!gc) {
    result.error = "the Gameplay scene has no mission controller";
    return result;
  }
  result.how = howWon(gc->outcome());
  // Once the limit has passed, a winning outcome no longer counts.
  result.won = !result.how.empty() && !result.timedOut;
  result.kills = gc->level ? gc->level->enemiesKilled : 0;
  result.headShots = gc->headShots;
  result.health = gc->playerHP;
  result.shotsFired = shotsFired(runtime);
  // No step runs between the loop's end and here, so the hash and the figures describe the same
  // frame.
  result.stateHash = stateHashOf(runtime);
  return result;
}

std::string describeResult(int mission, const AutoplayResult& r) {
  // The win is tested first, so a play its watcher stopped with a winning outcome already set
  // reads as won.
  const std::string verdict = r.won          ? "won (" + r.how + ")"
                              : r.watchEnded ? "stopped before its end"
                              : r.timedOut   ? "lost (out of time)"
                                             : "lost";
  return fmt::format(
      "mission {}: {} in {:.1f} s, kills {}, head shots {}, health {}, shots fired {}", mission,
      verdict, r.gameSeconds, r.kills, r.headShots, r.health, r.shotsFired);
}

std::string missionTimeLimit(int mission, float& seconds) {
  MissionTimeLimits limits;
  // The file is read anew at each call, and `seconds` stays untouched on an error.
  if (std::string error = loadMissionTimeLimits(limits); !error.empty()) return error;
  const auto limit = limits.seconds.find(mission);
  if (limit == limits.seconds.end())
    return fmt::format("mission {} has no game-time limit in the autoplay data", mission);
  seconds = limit->second;
  return {};
}

}  // namespace kestrel
