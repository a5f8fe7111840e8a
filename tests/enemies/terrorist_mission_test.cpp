// The first mission of the shipped Gameplay scene against its terrorists,
// played headless from the boot scene with scripted input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/game_types.h"
#include "combat/hit_dispatch.h"
#include "enemies/terrorist/terrorist_controller.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "hud/ui_controller.h"
#include "mission/game_controller.h"
#include "mission/level_controller.h"
#include "player/body/fps_player.h"
#include "player/body/smooth_mouse_look.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

// Runs the shipped scenes in a headless runtime with fixed steps of 1/60 s. boot() fills in the
// default profile and loads the gameplay scene, play() swaps in a script of touches and axis
// moves, and frames() or runFor() drive the clock. One test plays the mission through the touch
// controls; the others call the game directly to check the result screen, the placing of the
// rosters and the routines an alert starts.
constexpr float kFrame = 1.0f / 60.0f;

class FirstMission : public ::testing::Test {
 protected:
  // The profile is cleared first so that values saved by an earlier test do not leak in, and the
  // types are registered before boot() loads scenes built from them.
  FirstMission() {
    Profile::reset();
    registerGameTypes();
    rt.system<engine::UISystem>();
  }

  // A failed ASSERT in here returns from boot() alone, and the calling test goes on. Index 1 of
  // the list opens gameplay directly, without running the boot scene.
  void boot() {
    auto& scenes = rt.system<engine::SceneManager>();
    // The mission as the menu opens it: a first launch's profile, then the scene.
    GameConfiguration::checkForDefaultValues();
    scenes.setBuildList({"scenes/boot.json", "scenes/gameplay.json"});
    ASSERT_EQ(scenes.loadSceneNow(1), "");
    frames(2);
    ASSERT_EQ(rt.activeScene().name(), "Gameplay");
  }
  // Replaces the whole input source, so a script's frame numbers count from this call and nothing
  // of the script before it goes on.
  void play(const std::string& script) {
    engine::InputScriptParse p = engine::parseInputScript(script, "mission.input");
    ASSERT_TRUE(p.script) << p.error;
    rt.system<engine::InputSystem>().setSource(
        std::make_unique<engine::ScriptedInputSource>(std::move(*p.script)));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.step(kFrame);
  }
  // Rounds to the nearest frame, since the quotient can fall just short of a whole number: 4.5 s
  // is 270 frames.
  void runFor(float s) { frames(static_cast<int>(s / kFrame + 0.5f)); }
  static std::string at(engine::Vector2 p) {
    return std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y));
  }
  engine::Vector2 centreOf(const char* path) {
    engine::GameObject* o = rt.find(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->getComponent<engine::RectTransform>()->screenRect().center() : engine::Vector2{};
  }
  GameController& gc() { return *GameController::current(rt); }
  FPSPlayer& player() { return *gc()._fpsPlayer; }
  // A new search at each call, so a kept result can hold pointers to terrorists destroyed since.
  std::vector<TerroristController*> roster() { return rt.findObjectsOfType<TerroristController>(); }
  // The terrorist the view's centre line meets first, if any.
  TerroristController* inSights() {
    engine::Transform& cam = rt.findWithTag("MainCamera")->transform();
    engine::Physics physics(rt);
    auto hit =
        physics.raycast(cam.position(), cam.forward(), 100,
                        engine::layerBit(0) | engine::layerBit(13), engine::QueryTriggers::Ignore);
    // Whatever the ray meets first decides: an object on layer 0 that belongs to no terrorist
    // gives null even if one stands behind it.
    return hit ? hit->gameObject->getComponentInParent<TerroristController>() : nullptr;
  }

  engine::Runtime rt;
};

TEST_F(FirstMission, WalkInShootTheFirstTheRestFightBackKillingTheRosterWins) {
  boot();
  runFor(4.5f);  // the briefing, then the start button
  const int enemies = gc().level->totalEnemiesCount;
  ASSERT_EQ(static_cast<int>(roster().size()), enemies) << "the yard's roster is its enemy total";
  // Held weakly: the dead body is swapped for its corpse and destroyed.
  engine::Ref<TerroristController> first;
  for (TerroristController* t : roster())
    if (t->gameObject().name() == "Terrorist 1") first = t;
  ASSERT_TRUE(first);

  // Tap start, walk in for a second.
  play("frame 0 touch 1 tap " + at(centreOf("HUD/LevelStartPanel/StartButton")) +
       "\nframe 30 axis \"Joystick Move Y\" 1\nframe 140 axis \"Joystick Move Y\" 0\n");
  // 3 s is 180 frames, past the script's last at 140, so the stick is released before the eye is
  // read.
  runFor(3);
  const engine::Vector3 eye = rt.findWithTag("MainCamera")->transform().position();
  EXPECT_GT(eye.z, gc().level->playerStartingPosition->transform().position().z + 2)
      << "the player walked in";

  // Look down onto the first one's chest with a drag, then hold the fire button.
  SmoothMouseLook& look = *rt.find("Player/CameraRig")->getComponent<SmoothMouseLook>();
  const engine::Vector3 chest = first->transform().position() + engine::Vector3{0, 1.3f, 0};
  // The drop from eye to chest over the distance ahead, in degrees: 0.35 m down at 10 m is about
  // 2. Sideways offset is not looked at, so the first terrorist must stand nearly straight ahead.
  const float pitch = std::atan2(eye.y - chest.y, chest.z - eye.z) * 57.2958f;
  // Degrees the view turns per pixel dragged, which must match the look code's own scale. With
  // Sensitivity 0.5 and a sensitivityAmt of 1 it is 0.04, so 2 degrees need 50 pixels.
  const float perPixel =
      0.08f * Profile::store().getFloat("Sensitivity", 0.5f) * look.sensitivityAmt;
  const int drag = static_cast<int>(pitch / perPixel + 0.5f);
  const engine::Vector2 fire = centreOf("HUD/HudPanel/FireButton");
  // The sidearm fires once a press: a tap every third of a second once the view settled.
  std::string script = "frame 0 to 20 touch 2 drag 700 400 700 " + std::to_string(400 - drag) +
                       "\nframe 24 touch 2 up\n";
  for (int f = 50; f < 410; f += 24)
    script += "frame " + std::to_string(f) + " touch 3 tap " + at(fire) + "\n";
  play(script);
  // 0.8 s is 48 frames: the drag has ended at 24 and the first tap comes at 50, so the sights are
  // checked before a shot can kill the target.
  runFor(0.8f);
  EXPECT_EQ(inSights(), first.get()) << "the drag put the first terrorist in the sights";
  runFor(6);
  // The test for an empty reference has to come first: it is empty once the body is destroyed, and
  // the next two terms go through it.
  EXPECT_TRUE(!first || first->dead || !first->gameObject().activeInHierarchy() ||
              gc().level->enemiesKilled == 1)
      << "the first terrorist fell to the player's rifle";
  EXPECT_EQ(gc().level->enemiesKilled, 1);

  // Everyone else was alerted by that hit, takes cover and shoots back.
  bool tookCover = false;
  for (int i = 0; i < 60 * 30 && !(tookCover && player().hitPoints < 100); ++i) {
    frames(1);
    // Cover and crouching may come and go, so |= keeps a single sighting; the loop gives up after
    // 1800 frames, 30 s.
    for (TerroristController* t : roster()) tookCover |= t->isGoToCover || t->canCrouch;
  }
  for (TerroristController* t : roster()) EXPECT_FALSE(t->canAlertOther) << t->name();
  EXPECT_TRUE(tookCover);
  EXPECT_LT(player().hitPoints, 100) << "their bullets found the player";
  EXPECT_FALSE(player().isDead());

  // The rest, by the same route the player's weapons take.
  for (TerroristController* t : roster()) {
    engine::GameObject& torso = t->transform().find("hips/spine/Torso")->gameObject();
    DamageHit hit;
    hit.damage = 200;
    hit.direction = (torso.transform().position() - eye).normalized();
    hit.attackerPosition = eye;
    hit.isPlayer = true;
    EXPECT_TRUE(dispatchHit(torso, hit, HitSource::Weapon).damaged);
  }
  frames(2);
  EXPECT_TRUE(roster().empty());
  EXPECT_EQ(gc().level->enemiesKilled, enemies);
  EXPECT_EQ(gc().outcome(), GameController::Outcome::MissionComplete);
}

// The last kill by a head shot: the results and the reward count that head shot too.
TEST_F(FirstMission, AHeadShotThatEndsTheMissionCountsInItsResult) {
  boot();
  runFor(4.5f);
  gc().startMissionOnClick();
  frames(2);
  const engine::Vector3 eye = rt.findWithTag("MainCamera")->transform().position();
  const auto shoot = [&](TerroristController& t, const char* part) {
    engine::GameObject& target = t.transform().find(part)->gameObject();
    DamageHit hit;
    hit.damage = 500;
    hit.direction = (target.transform().position() - eye).normalized();
    hit.attackerPosition = eye;
    hit.isPlayer = true;
    EXPECT_TRUE(dispatchHit(target, hit, HitSource::Weapon).damaged) << part;
  };
  std::vector<TerroristController*> all = roster();
  ASSERT_GE(all.size(), 2u);
  // Stopping at i + 1 < size() leaves the last one alive. Each pointer is used for one shot, so
  // those whose terrorists are gone after the next frames are not touched again.
  for (std::size_t i = 0; i + 1 < all.size(); ++i) shoot(*all[i], "hips/spine/Torso");
  frames(2);
  ASSERT_EQ(gc().outcome(), GameController::Outcome::None);
  shoot(*all.back(), "hips/spine/head/Head");
  frames(2);
  ASSERT_EQ(gc().outcome(), GameController::Outcome::MissionComplete);
  EXPECT_EQ(gc().headShots, 1);
  runFor(2.5f);  // the results table fills in
  UIController& results = *UIController::current(rt);
  EXPECT_EQ(results.headShotsVal->text, "1");
  EXPECT_EQ(results.headShotsBonus->text, "50");
}

TEST_F(FirstMission, TheFirstLevelsRostersStandWhereTheyArePlacedAndMakeTheEnemyTotal) {
  for (int level = 0; level < 3; ++level) {
    SCOPED_TRACE(level);
    Profile::reset();
    // Written after the reset, which would wipe it, and before boot(), which loads the chosen
    // level.
    GameConfiguration::setIntegerGameKeyValue("SelectedLevel", level);
    boot();
    std::vector<std::pair<TerroristController*, engine::Vector3>> placed;
    for (TerroristController* t : roster()) placed.push_back({t, t->transform().position()});
    EXPECT_EQ(static_cast<int>(placed.size()), gc().level->totalEnemiesCount);
    runFor(3);
    for (auto [t, at] : placed) {
      EXPECT_LT(engine::Vector3::distance(t->transform().position(), at), 0.5f) << t->name();
      EXPECT_NE(t->player.get(), nullptr) << t->name() << " found the player's aim point";
    }
  }
}

TEST_F(FirstMission, TheRosterTestLevelsEachRunTheirRoutineOnceAlerted) {
  auto& scenes = rt.system<engine::SceneManager>();
  scenes.setBuildList({"scenes/terrorist_levels.json"});
  ASSERT_EQ(scenes.loadSceneNow(0), "");
  runFor(1.2f);
  const struct {
    const char* level;
    const char* routine;
  } levels[] = {{"Chiefs", "_reload_and_shoot"},
                {"Commandors", "AggressiveBehaviour"},
                {"Soldiers", "_roaming_standing_shooting"},
                {"Rangers", "_standing_shooting"},
                {"RoofTarget", "_standing_shooting"},
                {"rocketLauncher", "RocketLauncherBehaviour"},
                {"Tactical", "TacticalEnemyBehaviour"},
                {"TacticalExpert", "TacticalExpertStatic"},
                {"CustomCover", "TacticalEnemyBehaviour"}};
  // Relies on the scene's naming: level `Rangers` holds `Rangers/Terrorist Rangers`.
  auto terroristOf = [&](const std::string& level) {
    engine::GameObject* o = rt.find(level + "/Terrorist " + level);
    return o ? o->getComponent<TerroristController>() : nullptr;
  };
  TerroristController* patrol = terroristOf("CustomCover");
  ASSERT_NE(patrol, nullptr);
  EXPECT_TRUE(patrol->isRoutineRunning("_roaming")) << "it walks its patrol before the alarm";
  engine::GameObject& torso =
      terroristOf("Rangers")->transform().find("hips/spine/Torso")->gameObject();
  DamageHit hit;
  hit.damage = 10;
  hit.direction = {0, 0, 1};
  hit.isPlayer = true;
  // One hit of 10 on the Rangers terrorist has to alert all the listed levels at once. No frame is
  // stepped before the checks, so the routines must start within this call.
  ASSERT_TRUE(dispatchHit(torso, hit, HitSource::Weapon).damaged);
  for (const auto& l : levels) {
    TerroristController* t = terroristOf(l.level);
    ASSERT_NE(t, nullptr) << l.level;
    EXPECT_TRUE(t->isRoutineRunning(l.routine)) << l.level;
  }
  EXPECT_FALSE(patrol->isRoutineRunning("_roaming"));
}

}  // namespace
}  // namespace kestrel
