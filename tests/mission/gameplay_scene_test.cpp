// The shipped boot and gameplay scenes, played headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/game_types.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "hud/ui_controller.h"
#include "menus/ui_loading.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "mission/mobile_input_controller.h"
#include "player/body/footsteps.h"
#include "player/body/fps_player.h"
#include "player/body/fps_rigid_body_walker.h"
#include "player/body/smooth_mouse_look.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

// Every step is a sixtieth of a second, so the frame counts below read as time: 30 is half a
// second, 240 is four.
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kDegrees = 180.0f / 3.14159265f;

// Heading in degrees from -180 to 180, 0 along +z and 90 along +x. Only the ground part of the
// forward direction is used, so looking up or down does not change it.
float yawOf(const engine::Transform& t) {
  const engine::Vector3 f = t.rotation() * engine::Vector3::forward();
  return std::atan2(f.x, f.z) * kDegrees;
}

// Plays the scenes through the same route as a player: boot scene, menu, loading, mission. What a
// test wants stored, such as the selected level, must be written before boot(), and boot() may be
// called again on the same Runtime for another mission.
class GameplayScene : public ::testing::Test {
 protected:
  // Types are registered before any scene is loaded, since the scene files name their components.
  // The Runtime member already exists when this body runs.
  GameplayScene() {
    Profile::reset();
    registerGameTypes();
    rt.system<engine::UISystem>();
  }

  engine::Runtime rt;

  void boot() {
    auto& scenes = rt.system<engine::SceneManager>();
    // Scenes are loaded by their index in this list, and the boot scene is index 0.
    scenes.setBuildList({"scenes/boot.json", "scenes/main_menu.json", "scenes/gameplay.json"});
    // The stored mission is one the player has unlocked, so the menu keeps it.
    const int stored = GameConfiguration::getIntegerGameKeyValue("SelectedLevel");
    // SelectedLevel counts from 0: a stored 1 is the second mission and needs 2 unlocked. A higher
    // count is left as it is.
    if (GameConfiguration::getIntegerGameKeyValue("TotalLevelClear") < stored + 1)
      GameConfiguration::setIntegerGameKeyValue("TotalLevelClear", stored + 1);
    ASSERT_EQ(scenes.loadSceneNow(0), "");
    frames(2);
    ASSERT_EQ(rt.activeScene().name(), "MainMenu") << "the boot scene goes on to the menu";
    // The mission loads as the menu's loading screen loads it.
    UILoading* loading = rt.findObjectOfType<UILoading>(true);
    ASSERT_TRUE(loading);
    loading->loadScene();
    // The mission arrives some frames after the request; the loop stops as soon as it is active.
    for (int i = 0; i < 5 && rt.activeScene().name() != "Gameplay"; ++i) frames(1);
    ASSERT_EQ(rt.activeScene().name(), "Gameplay") << "the menu's loading goes on to the mission";
  }
  // Replaces the input source, so any earlier script ends here and the new one counts its frames
  // from its own start.
  void play(std::string_view script) {
    engine::InputScriptParse p = engine::parseInputScript(script, "test.input");
    ASSERT_TRUE(p.script) << p.error;
    rt.system<engine::InputSystem>().setSource(
        std::make_unique<engine::ScriptedInputSource>(std::move(*p.script)));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.step(kFrame);
  }
  // Looked up on each call, because every scene load brings a new controller and player; a
  // reference kept across boot() or a restart would point into the old scene.
  GameController& gc() { return *GameController::current(rt); }
  FPSPlayer& player() { return *gc()._fpsPlayer; }
};

TEST_F(GameplayScene, StoredSecondLevelStartsWithThePlayerAtItsStartPointAndFacing) {
  GameConfiguration::setIntegerGameKeyValue("SelectedLevel", 1);
  boot();
  frames(30);
  ASSERT_TRUE(gc().level);
  EXPECT_EQ(gc().level->gameObject().name(), "Level 2 Building");
  // Counts all the levels, so a second one left on beside the selected one would show up.
  int active = 0;
  for (const auto& l : gc().levels) active += l->activeSelf() ? 1 : 0;
  EXPECT_EQ(active, 1);

  const engine::Vector3 start = gc().level->playerStartingPosition->transform().position();
  const engine::Vector3 body = player().transform().position();
  // Height is left out of the comparison, as the body settles on the ground.
  EXPECT_NEAR(body.x, start.x, 0.05f);
  EXPECT_NEAR(body.z, start.z, 0.05f);
  // Taken from the camera, so it is the player's view that must face the start direction, not just
  // the body.
  EXPECT_NEAR(yawOf(rt.find("Player/CameraRig/MainCamera")->transform()),
              gc().level->startRotationAngles.y, 0.5f);

  // The read-outs the mission refreshes every frame.
  const UIController& hud = *UIController::current(rt);
  EXPECT_EQ(hud.enemyCount->text, std::to_string(gc().level->totalEnemiesCount));
  EXPECT_EQ(hud.HPText->text, "100");
  EXPECT_EQ(hud.grenadeCountText->text, std::to_string(gc().level->GrenadesValue));
}

TEST_F(GameplayScene, EveryLevelCanBeStarted) {
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    // Clears the previous round's unlock count and grenades, so each level starts from a new
    // profile.
    Profile::reset();
    GameConfiguration::setIntegerGameKeyValue("SelectedLevel", i);
    boot();
    ASSERT_TRUE(gc().level);
    EXPECT_EQ(&gc().level->gameObject(), gc().levels[static_cast<size_t>(i)].get());
    // Starting a mission writes the level's own grenade count into the profile.
    EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("Grenades"), gc().level->GrenadesValue);
  }
}

TEST_F(GameplayScene, ATouchDragTurnsTheViewFromTheStartWithTheStoredSensitivity) {
  // Stored before the scene loads, so the mission has to pick it up from the profile.
  Profile::store().setFloat("Sensitivity", 0.3f);
  boot();
  SmoothMouseLook& look = *rt.find("Player/CameraRig")->getComponent<SmoothMouseLook>();
  const float before = look.rotationX;
  // 300 pixels to the right over half a second, in the middle of the screen.
  play(
      "frame 2 touch 1 down 500 400\n"
      "frame 2 to 32 touch 1 drag 500 400 800 400\n"
      "frame 40 touch 1 up\n");
  // Runs 20 frames past the lift, so smoothing has time to catch up. The expected turn is 300 x
  // 0.08 x 0.3 = 7.2, times the look's own scale.
  frames(60);
  // Each moved pixel: 0.08 x the stored sensitivity, then the look's own scale.
  EXPECT_NEAR(look.rotationX - before, 300 * 0.08f * 0.3f * look.sensitivityAmt, 0.2f);
  const float settled = look.rotationX;
  frames(30);
  EXPECT_EQ(look.rotationX, settled) << "a lifted finger turns nothing";
}

TEST_F(GameplayScene, PlayerDamageGoesThroughTheBodyAndDeathEndsTheMissionOnce) {
  boot();
  // Damage reaches the body's hitPoints within the call, 100 - 30 = 70, while playerHP and the HUD
  // text are read only after the next frame has refreshed them.
  gc().takePlayerDamage(30);
  EXPECT_FLOAT_EQ(player().hitPoints, 70);
  EXPECT_FALSE(gc().missionOver()) << "a living player is not game over";
  frames(1);
  EXPECT_EQ(gc().playerHP, 70);
  EXPECT_EQ(UIController::current(rt)->HPText->text, "70");
  // 80 is more than the 70 left, so this blow kills.
  gc().takePlayerDamage(80);
  EXPECT_TRUE(player().isDead());
  EXPECT_EQ(gc().outcome(), GameController::Outcome::GameOver);
  EXPECT_EQ(UIController::current(rt)->gameOverShown(), 1);
  // More damage to a dead player and a kill after the end must neither show the game over screen
  // again nor turn the loss into a win.
  player().applyDamage(50);
  gc().level->enemyKilled(nullptr);
  EXPECT_EQ(UIController::current(rt)->gameOverShown(), 1);
  EXPECT_EQ(UIController::current(rt)->missionCompleteShown(), 0);
  // About 1.6 seconds, by which time the game has been brought to a standstill.
  frames(95);
  EXPECT_FLOAT_EQ(rt.time().timeScale(), 0);
}

TEST_F(GameplayScene, TheAdvanceWalksThePlayerToTheNextStationWhichReleasesItsEnemy) {
  boot();  // the yard: its first station 12 m ahead releases one enemy
  LevelController& level = *gc().level;
  // A plain object is enough: arrival is seen by it being switched on, so it starts switched off.
  engine::GameObject& enemy = rt.activeScene().createObject("Enemy");
  enemy.setActive(false);
  // Replaces the level's own enemies, so the station has just this one to release.
  level.levelEnemies = {&enemy};
  // Starts the advance directly; otherwise the enemies before it would have to be killed first.
  level.startRoutine("WaitToCallNext", level.waitToCallNext());
  const engine::Vector3 station = level.playerPoints[0]->transform().position();
  float nearest = 1e9f;
  // At most 12 seconds of play, ending early once the enemy is released.
  for (int i = 0; i < 60 * 12 && !enemy.activeSelf(); ++i) {
    frames(1);
    const engine::Vector3 p = player().transform().position();
    // Distance over the ground, since the station and the body may differ in height. The minimum
    // is kept each frame, so the check does not depend on where the player is when the loop ends.
    nearest = std::min(nearest, engine::Vector2::distance({p.x, p.z}, {station.x, station.z}));
  }
  EXPECT_LT(nearest, 1.0f) << "the player reached the station";
  EXPECT_EQ(level.currentPointIndex, 0);
  EXPECT_TRUE(enemy.activeSelf()) << "arrival alerts the station's enemy";
}

// Held for two seconds, the HUD's walk and run buttons carry the player at the
// walker's walk and sprint speeds, though the pad rewrites the input each frame.
TEST_F(GameplayScene, HeldWalkAndRunButtonsMoveThePlayerAtWalkAndSprintSpeed) {
  boot();
  frames(4 * 60);              // the briefing and its start button
  gc().startMissionOnClick();  // then the HUD with its buttons
  frames(30);
  const FPSRigidBodyWalker& walker = *player().getComponent<FPSRigidBodyWalker>();
  auto centreOf = [&](const char* name) {
    for (engine::Button* b : rt.findObjectsOfType<engine::Button>())
      if (b->gameObject().name() == name)
        return b->getComponent<engine::RectTransform>()->screenRect().center();
    // ASSERT macros return void and cannot be used in a lambda that returns a value, so the
    // failure is recorded and an origin point returned.
    ADD_FAILURE() << "no " << name;
    return engine::Vector2{};
  };
  const engine::Vector2 walk = centreOf("WalkButton"), run = centreOf("RunButton");
  auto at = [](engine::Vector2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
  // Each held for two seconds, a second apart; the body goes back to its start
  // between them, so the yard's walls stay out of reach.
  play("frame 1 touch 1 down " + at(run) + "\nframe 121 touch 1 up\n" + "frame 181 touch 2 down " +
       at(walk) + "\nframe 301 touch 2 up\n");
  // Metres per second over half a second of a hold, once up to speed.
  auto speedOver = [&](int frameCount) {
    // Distance over the ground divided by the time taken: 2 m in 30 frames is 2 x 60 / 30 = 4 m/s.
    // It advances the game, so its frames count in the script's timeline.
    const engine::Vector3 from = player().transform().position();
    frames(frameCount);
    const engine::Vector3 to = player().transform().position();
    return engine::Vector2::distance({from.x, from.z}, {to.x, to.z}) * 60 / frameCount;
  };
  const engine::Vector3 start = player().transform().position();
  // Frames 0 to 61: the run button went down at frame 1, so the measurement from 61 to 91 lies a
  // second into the hold.
  frames(61);
  EXPECT_NEAR(speedOver(30), walker.sprintSpeed, 0.1f * walker.sprintSpeed) << "running";
  // Reaches frame 151, past the release at 121, before the body is put back.
  frames(60);
  player().transform().setPosition(start);
  // Reaches frame 241, a second after the walk button went down at 181; it is released at 301,
  // after the measurement ends.
  frames(90);
  EXPECT_NEAR(speedOver(30), walker.walkSpeed, 0.1f * walker.walkSpeed) << "walking";
  // Reaches frame 331, half a second after the release, so the body has had time to come to rest.
  frames(60);
  EXPECT_LT(speedOver(30), 0.1f) << "let go, the player stops";
}

// The camera's walk and sprint bobs raise a step event once per stride.
TEST_F(GameplayScene, FootstepsSoundEveryStrideWhileWalkingAndFasterSprinting) {
  boot();
  frames(4 * 60);
  gc().startMissionOnClick();
  frames(30);
  const Footsteps& steps = *player().getComponent<Footsteps>();
  MobileInputController& touch = *rt.findObjectOfType<MobileInputController>();
  const engine::Vector3 start = player().transform().position();
  // Seconds between steps, from the first step to the last of 1.5 s of a hold.
  auto strideTime = [&](bool sprint) {
    // Both strides start from the same place, so neither run ends against a wall.
    player().transform().setPosition(start);
    if (sprint)
      touch.runBtnPressed();
    else
      touch.walkBtnPressed();
    frames(30);  // into the stride
    int first = -1, last = -1, count = 0;
    for (int i = 0; i < 90; ++i) {
      // The counter is read around a single frame, which ties each step to the frame it sounded
      // in.
      const int before = steps.stepsPlayed();
      frames(1);
      if (steps.stepsPlayed() == before) continue;
      if (first < 0) first = i;
      last = i;
      ++count;
    }
    // Both are released whichever was pressed, and the frames after it let the player stop before
    // the next call.
    touch.walkBtnUnPressed();
    touch.runBtnUnPressed();
    frames(60);
    EXPECT_GE(count, 2) << (sprint ? "sprinting" : "walking");
    // Steps enclose one interval fewer than their number: steps at frames 10, 40 and 70 are 60
    // frames apart over two intervals, 0.5 s each. Under two steps there is no interval to
    // measure.
    return count < 2 ? 0.0f : (last - first) / 60.0f / static_cast<float>(count - 1);
  };
  EXPECT_EQ(steps.stepsPlayed(), 0) << "no steps standing still";
  const float walking = strideTime(false), sprinting = strideTime(true);
  EXPECT_NEAR(walking, 0.5f, 0.05f) << "a step every half second walking";
  EXPECT_NEAR(sprinting, 0.35f, 0.05f) << "faster when sprinting";
}

TEST_F(GameplayScene, RestartMapDarkensTheScreenThenStartsTheMissionAfresh) {
  boot();
  frames(30);
  player().restartMap();
  frames(30);
  EXPECT_TRUE(player().restarting);
  // The fade uses the same veil as pain does, so its colour is checked too: no red means it
  // darkens. The pointer is not used after the restart, which replaces the scene.
  const auto* veil = player().painFade->getComponent<engine::Image>();
  EXPECT_GT(veil->color.a, 0.3f) << "half way through the fade";
  EXPECT_EQ(veil->color.r, 0);
  // 70 frames after the request. The old mission would be over 1.6 seconds old by now, so a time
  // under 0.5 can only come from a new load.
  frames(40);
  ASSERT_NE(GameController::current(rt), nullptr);
  EXPECT_LT(rt.time().timeSinceLevelLoad(), 0.5f) << "a new mission";
  EXPECT_EQ(rt.activeScene().name(), "Gameplay");
  // player() finds the new scene's player here, not the one that asked for the restart.
  EXPECT_FALSE(player().restarting);
}

// The grenade buttons come with the missions that teach them: none before mission 5, and on
// mission 5 the flash-bang only once it was lost there, after its instructions.
TEST_F(GameplayScene, GrenadeButtonsComeWithTheMissionsThatTeachThem) {
  struct Case {
    int mission;
    bool lostMission5Before, grenade, flash, instructions;
  };
  // Mission 5 stands twice, first as a new player meets it and then after a loss there, to show
  // that the loss alone brings the flash-bag and its instructions.
  const Case cases[] = {{1, false, false, false, false},
                        {5, false, false, false, false},
                        {5, true, false, true, true},
                        {6, false, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mission " + std::to_string(c.mission) + (c.lostMission5Before ? ", lost" : ""));
    Profile::reset();
    GameConfiguration::setIntegerGameKeyValue("SelectedLevel", c.mission - 1);
    // Plays and loses the mission once. The profile is not reset again before the second boot(),
    // so the recorded loss is what that boot finds.
    if (c.lostMission5Before) {
      boot();
      gc().startMissionOnClick();
      // Far above the full 100 hit points, so one blow ends the mission.
      gc().takePlayerDamage(1000);
      ASSERT_EQ(gc().outcome(), GameController::Outcome::GameOver);
      EXPECT_EQ(GameConfiguration::getIntegerGameKeyValue("isLevel5FailedOnce"), 1);
    }
    boot();
    UIController& hud = *UIController::current(rt);
    gc().startMissionOnClick();
    frames(2);
    EXPECT_EQ(hud.grenadeBtn->activeSelf(), c.grenade);
    EXPECT_EQ(hud.flashbangBtn->activeSelf(), c.flash);
    // A count never floats where its button is not.
    EXPECT_EQ(hud.grenadeCountText->gameObject().activeSelf(), c.grenade);
    EXPECT_EQ(hud.flashbangCountText->gameObject().activeSelf(), c.flash);
    ASSERT_TRUE(hud.flashBangInstructionPopup) << "the scene has the instructions";
    // Checks the whole parent chain, since a popup switched on under a hidden parent would not be
    // seen.
    EXPECT_EQ(hud.flashBangInstructionPopup->activeInHierarchy(), c.instructions);
    if (c.instructions) {
      // Stands for the player closing the instructions; only the flash-bang and its count appear,
      // and the grenade stays hidden on this mission.
      hud.gotFlashBangInstructions();
      EXPECT_TRUE(hud.flashbangBtn->activeInHierarchy()) << "the flash-bang, once taught";
      EXPECT_TRUE(hud.flashbangCountText->gameObject().activeInHierarchy());
      EXPECT_FALSE(hud.grenadeBtn->activeSelf());
      EXPECT_FALSE(hud.grenadeCountText->gameObject().activeInHierarchy());
    }
  }
}

}  // namespace
}  // namespace kestrel
