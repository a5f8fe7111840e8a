/*
 * Writes a small scene as JSON text, builds it into a runtime and steps that runtime at a fixed
 * rate, so mission rules can be tested without the shipped levels. A test stores its profile
 * values, passes missionScene() to load() and steps a frame before it uses the played level. The
 * helpers then find the controller and HUD by object name, so those names in the text and in the
 * lookups have to stay the same.
 */
#pragma once
// A headless gameplay scene in miniature: a mission controller with three
// levels, a HUD with its read-outs, a player rig and the music.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_types.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_file.h"
#include "hud/ui_controller.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "profile/profile.h"

namespace kestrel::testing {

// The simulated step behind all waits: run(0.2f) is 12 of these, however long they take to
// execute.
inline constexpr float kFrame = 1.0f / 60.0f;

// `levelZeroActive` stores the first level active in the file, as a careless
// scene might.
inline std::string missionScene(int totalEnemies = 3, bool levelZeroActive = false) {
  // All three levels share this total. Their start, facing, texts and grenade allowance (i + 1)
  // differ, so a test can tell which level was taken.
  const std::string total = std::to_string(totalEnemies);
  auto level = [&](int i, const char* start, const char* facing, bool active) {
    const std::string n = std::to_string(i);
    return std::string(R"({"id": "level)") + n + R"(", "name": "Level )" + n + R"(", "active": )" +
           (active ? "true" : "false") +
           R"(, "components": [{"type": "LevelController", "fields": {
              "missionDetails": "Mission )" +
           n + R"(", "hintText": "Hint )" + n + R"(",
              "totalEnemiesCount": )" +
           total + R"(, "GrenadesValue": )" + std::to_string(i + 1) +
           R"(, "startRotationAngles": )" + facing + R"(,
              "playerStartingPosition": {"ref": "start)" +
           n + R"("}}}],
            "children": [{"id": "start)" +
           n + R"(", "name": "Start", "position": )" + start + R"(}]})";
  };
  // References go by id and may point forward: the controller lists levels that are appended after
  // it. Panels start inactive and the music does not play on awake, so a test that finds them on
  // knows the game code did it. Body has no components; tests that need some add them.
  return std::string(R"({"name": "Gameplay", "objects": [
    {"id": "hud", "name": "Hud", "components": [{"type": "UIController", "fields": {
       "hudParent": {"ref": "hudPanel"}, "levelStartParent": {"ref": "startPanel"},
       "startMissionBtn": {"ref": "startBtn"}, "gameOverParent": {"ref": "gameOver"},
       "missionCompleteParent": {"ref": "complete"}, "pauseMenuParent": {"ref": "pause"},
       "enemyCount": {"ref": "enemies"}, "HPText": {"ref": "hp"}, "ammoText": {"ref": "ammo"},
       "missionDetailText": {"ref": "details"}, "totalRewardText": {"ref": "total"}}}],
     "children": [
       {"id": "hudPanel", "name": "HudPanel", "active": false, "children": [
         {"id": "enemies", "name": "Enemies", "components": [{"type": "Text"}]},
         {"id": "hp", "name": "HP", "components": [{"type": "Text"}]},
         {"id": "ammo", "name": "Ammo", "components": [{"type": "Text"}]}]},
       {"id": "startPanel", "name": "StartPanel", "active": false, "children": [
         {"id": "details", "name": "Details", "components": [{"type": "Text"}]},
         {"id": "startBtn", "name": "StartButton"}]},
       {"id": "gameOver", "name": "GameOver", "active": false},
       {"id": "pause", "name": "Pause", "active": false},
       {"id": "complete", "name": "Complete", "active": false, "children": [
         {"id": "total", "name": "Total", "components": [{"type": "Text"}]}]}]},
    {"id": "rig", "name": "Player", "children": [{"id": "body", "name": "Body"}]},
    {"id": "music", "name": "Music", "components": [{"type": "AudioSource",
       "fields": {"clip": "music_bed", "playOnAwake": false, "loop": true}}]},
    {"id": "gc", "name": "GameController", "components": [{"type": "GameController", "fields": {
       "ui": {"ref": "hud"}, "mainPlayer": {"ref": "rig"}, "fpsPlayer": {"ref": "body"},
       "music": {"ref": "music"},
       "levels": [{"ref": "level0"}, {"ref": "level1"}, {"ref": "level2"}]}}]},
    )") + level(0, "[0, 0, 0]", "[0, 0, 0]", levelZeroActive) +
         ",\n" + level(1, "[10, 1, -4]", "[0, 90, 0]", false) + ",\n" +
         level(2, "[-6, 3, 8]", "[0, 180, 0]", false) + "]}";
}

class MissionTest : public ::testing::Test {
 protected:
  // The profile outlives a single test, so it is cleared here. The types must be registered before
  // load() can build components from their names in the text.
  MissionTest() {
    Profile::reset();
    registerGameTypes();
  }

  engine::Runtime rt;

  // A failed assertion leaves load() but not the calling test. The new scene becomes active only
  // after it was built without error.
  void load(const std::string& json) {
    auto scene = rt.makeScene("Gameplay", 1);
    const engine::BuildResult r = engine::buildSceneFromText(*scene, json, "gameplay.json");
    ASSERT_TRUE(r.ok) << r.error;
    rt.replaceActiveScene(std::move(scene));
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.step(kFrame);
  }
  // Whole frames covering `seconds` of real time.
  void run(float seconds) { frames(static_cast<int>(seconds / kFrame + 0.5f)); }

  // Looked up afresh on each call, so the helpers stay right when a test loads a second scene.
  // They need a loaded scene, and level() needs a controller that has picked its level.
  GameController& gc() { return *rt.find("GameController")->getComponent<GameController>(); }
  UIController& hud() { return *rt.find("Hud")->getComponent<UIController>(); }
  LevelController& level() { return *gc().level; }
  std::string text(const char* path) { return rt.find(path)->getComponent<engine::Text>()->text; }
};

}  // namespace kestrel::testing
