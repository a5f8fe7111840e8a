// The hostage and bomb objectives in a small scene: a mission controller, a
// HUD with its countdown, plant button and result panels, a player body and
// one level of each kind. Triggers are driven with the real colliders.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "hud/timer_controller.h"
#include "mission/objectives/bomb_collision_controller.h"
#include "mission/objectives/bomb_objective.h"
#include "mission/objectives/hostage_level_controller.h"
#include "mission/objectives/player_trigger_controller.h"
#include "mission_fixture.h"
#include "profile/game_configuration.h"
#include "profile/globals.h"

namespace kestrel {
namespace {

using GC = GameConfiguration;
using Outcome = GameController::Outcome;

// Drives the bomb's state machine alone, without a scene. Each step returns whether it was taken,
// and a refused step must leave the state as it was, so the calls build on one another and can't
// be reordered.
TEST(BombObjective, StepsHappenOnlyInOrderAndPlantingNeedsTheBombAtTheSite) {
  BombObjective bomb;
  EXPECT_FALSE(bomb.plant()) << "nothing to plant";
  bomb.enterSite();
  EXPECT_FALSE(bomb.canPlant()) << "at the site without the bomb";
  EXPECT_FALSE(bomb.explode());
  // The site was entered before the pickup. Being there is remembered apart from holding the bomb,
  // so the pickup alone makes planting possible, with no second entry.
  EXPECT_TRUE(bomb.pickUp());
  EXPECT_FALSE(bomb.pickUp()) << "one bomb";
  EXPECT_TRUE(bomb.canPlant());
  bomb.leaveSite();
  EXPECT_FALSE(bomb.plant()) << "carried away from the site";
  bomb.enterSite();
  EXPECT_TRUE(bomb.plant());
  EXPECT_FALSE(bomb.plant()) << "planted once";
  EXPECT_FALSE(bomb.canPlant());
  EXPECT_TRUE(bomb.explode());
  EXPECT_FALSE(bomb.explode());
  EXPECT_EQ(bomb.state(), BombState::Exploded);
}

// `hostageLists` replaces the hostage level's list fields (for the load checks);
// `missionFields` adds fields to the mission controller.
std::string objectiveScene(int hostageCountdown, const std::string& hostageLists = R"(
      "breakablePipObjs": [{"ref": "pipe1"}, {"ref": "pipe2"}, {"ref": "pipe3"}],
      "waterStreams": [{"ref": "stream1"}, {"ref": "stream2"}, {"ref": "stream3"},
                       {"ref": "stream4"}],
      "smokeObjs": [{"ref": "smoke1"}, {"ref": "smoke2"}, {"ref": "smoke3"}],)",
                           const std::string& missionFields = "") {
  // Builds n bare objects as JSON, numbered from 1 to match the refs: ("fire", 5) gives fire1 to
  // fire5. Only those with the prefix "pipe" start active. Each entry ends in a comma, so another
  // object must follow the last one in the children list.
  auto objects = [](const char* prefix, int n) {
    std::string out;
    for (int i = 1; i <= n; ++i)
      out += std::string(R"({"id": ")") + prefix + std::to_string(i) + R"(", "name": ")" + prefix +
             std::to_string(i) + R"(", "active": )" +
             (std::string(prefix) == "pipe" ? "true" : "false") + "},";
    return out;
  };
  // The arguments are spliced in as raw JSON. `missionFields` and `hostageLists` stand in front of
  // further fields, so text passed in them must end with a comma. Along z, the hostage trigger
  // covers 8.5 to 11.5, the bomb site 8 to 12 and the bomb -11 to -9; the tests use 10 and -10 to
  // be inside and 0 to be outside. The crate waits at -30, clear of them.
  return std::string(R"({"name": "Gameplay", "objects": [
    {"id": "hud", "name": "Hud", "components": [{"type": "UIController", "fields": {
       "hudParent": {"ref": "hudPanel"}, "hpParent": {"ref": "hp"}, "bombBtn": {"ref": "bombBtn"},
       "timerObj": {"ref": "timer"}, "hintMenuParent": {"ref": "hint"},
       "hintBtnObj": {"ref": "hintBtn"}, "hintDeatilObj": {"ref": "hintDetail"},
       "gameOverParent": {"ref": "gameOver"}, "hostageLevelCompleteParent": {"ref": "saved"},
       "plantBombCompletedParent": {"ref": "cleared"}}}],
     "children": [
       {"id": "hudPanel", "name": "HudPanel", "children": [
         {"id": "hp", "name": "HP"},
         {"id": "bombBtn", "name": "BombButton", "active": false,
          "components": [{"type": "Button"}]}]},
       {"id": "timer", "name": "Timer", "active": false, "components": [
         {"type": "TimerController", "fields": {"timerText": {"ref": "timerText"},
          "totalTime": )") +
         std::to_string(hostageCountdown) +
         R"(, "gc": {"ref": "gc"}, "addtionalText": "left"}}],
        "children": [{"id": "timerText", "name": "Text", "components": [{"type": "Text"}]}]},
       {"id": "hint", "name": "Hint", "active": false, "children": [
         {"id": "hintBtn", "name": "Reveal"}, {"id": "hintDetail", "name": "Detail"}]},
       {"id": "gameOver", "name": "GameOver", "active": false},
       {"id": "saved", "name": "Saved", "active": false},
       {"id": "cleared", "name": "Cleared", "active": false}]},
    {"id": "rig", "name": "Player", "children": [
      {"id": "body", "name": "Body", "tag": "Player", "layer": 11, "components": [
        {"type": "Rigidbody", "fields": {"isKinematic": true}},
        {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 2}}]}]},
    {"id": "crate", "name": "Crate", "position": [0, 0, -30], "components": [
      {"type": "Rigidbody", "fields": {"isKinematic": true}},
      {"type": "BoxCollider"}]},
    {"id": "gc", "name": "GameController", "components": [{"type": "GameController", "fields": {
       "ui": {"ref": "hud"}, "mainPlayer": {"ref": "rig"}, "fpsPlayer": {"ref": "body"},)" +
         missionFields + R"(
       "levels": [{"ref": "hostage"}, {"ref": "bomb"}]}}]},
    {"id": "hostage", "name": "Level 1 Hostages", "active": false, "components": [
      {"type": "LevelController", "fields": {"totalEnemiesCount": 5}},
      {"type": "HostageLevelController", "fields": {
      "fireObjs": [{"ref": "fire1"}, {"ref": "fire2"}, {"ref": "fire3"}, {"ref": "fire4"},
                   {"ref": "fire5"}],)" +
         hostageLists + R"(
      "molotovObj": {"ref": "molotov"},
      "hostages": [{"ref": "hostage1"}, {"ref": "hostage2"}]}}],
     "children": [)" +
         objects("fire", 5) + objects("pipe", 3) + objects("stream", 4) + objects("smoke", 3) +
         R"(
      {"id": "hostage1", "name": "Hostage 1", "components": [
        {"type": "Animator", "fields": {"controller": "anim/hostage.json"}}]},
      {"id": "hostage2", "name": "Hostage 2", "components": [
        {"type": "Animator", "fields": {"controller": "anim/hostage.json"}}]},
      {"id": "molotov", "name": "Molotov", "position": [0, 5, 20], "components": [
        {"type": "SphereCollider", "fields": {"radius": 0.1}},
        {"type": "Rigidbody", "fields": {"mass": 20, "isKinematic": true, "useGravity": false}}]},
      {"name": "Hostage Trigger", "position": [0, 1, 10], "components": [
        {"type": "BoxCollider", "fields": {"size": [3, 3, 3], "isTrigger": true}},
        {"type": "PlayerTriggerController", "fields": {"isHostageLevel": true,
                                                        "isPlantBombLevel": true}}]}]},
    {"id": "bomb", "name": "Level 2 Bomb", "active": false, "components": [
      {"type": "LevelController", "fields": {"totalEnemiesCount": 3,
        "plantedBomb": {"ref": "planted"}, "bombParticles": {"ref": "blast"}}}],
     "children": [
      {"name": "Bomb", "position": [0, 1, -10], "components": [
        {"type": "BoxCollider", "fields": {"size": [2, 2, 2], "isTrigger": true}},
        {"type": "BombCollisionController"}]},
      {"name": "Site", "position": [0, 1, 10], "components": [
        {"type": "BoxCollider", "fields": {"size": [4, 3, 4], "isTrigger": true}},
        {"type": "PlayerTriggerController", "fields": {"isPlantBombLevel": true}}]},
      {"id": "planted", "name": "Planted", "position": [0, 1, 10], "active": false},
      {"id": "blast", "name": "Blast", "active": false}]}]})";
}

// The tests load the scene, move bodies into triggers or call the mission controller directly,
// then step frames and read what is shown. Two numbers must be kept apart: the index given to
// start() picks the level object, while Globals::currentLevelNumber is what a win stores as
// LevelsCleared.
class Objectives : public testing::MissionTest {
 protected:
  // `level` indexes the scene's list: 0 is the hostage level, 1 the bomb level. The key has to be
  // stored before the load for the mission controller to find it. `hostageCountdown` only fills
  // the timer's totalTime; planting a bomb sets its own 15 s.
  void start(int level, int hostageCountdown = 20) {
    GC::setIntegerGameKeyValue("SelectedLevel", level);
    load(objectiveScene(hostageCountdown));
    frames(1);
  }
  // Moves the player's body (or another body) and lets physics report.
  void moveTo(const char* path, engine::Vector3 at) {
    // Looks up active objects only, so the path must be shown. The two frames are part of the
    // elapsed time, and the tests with exact timings subtract them.
    rt.find(path)->transform().setPosition(at);
    frames(2);
  }
  // Shown: found by the scene, which sees only what is active.
  bool shown(const char* path) { return rt.find(path) != nullptr; }
  // Found shown or hidden, under a root that is shown.
  engine::GameObject& object(std::string_view path) {
    // Only the part before the first slash goes through the scene's lookup; the rest is searched
    // from that root's transform, which reaches hidden children too. "Hud/Timer/Text" finds "Hud",
    // then "Timer/Text" below it. A path without a slash is just the root.
    const size_t slash = path.find('/');
    engine::GameObject* root = rt.find(path.substr(0, slash));
    EXPECT_TRUE(root) << path;
    engine::Transform* at = slash == std::string_view::npos
                                ? &root->transform()
                                : root->transform().find(path.substr(slash + 1));
    EXPECT_TRUE(at) << path;
    return at->gameObject();
  }
  // Needs both: after the pickup the button is visible yet not interactable until the player
  // stands on the site.
  bool bombButtonPressable() {
    return shown("Hud/HudPanel/BombButton") &&
           object("Hud/HudPanel/BombButton").getComponent<engine::Button>()->interactable;
  }
  HostageLevelController& hostages() {
    return *object("Level 1 Hostages").getComponent<HostageLevelController>();
  }
  TimerController& timer() { return *object("Hud/Timer").getComponent<TimerController>(); }
  std::string timerText() { return object("Hud/Timer/Text").getComponent<engine::Text>()->text; }
  float scale() { return rt.time().timeScale(); }
  // The level number is a global that outlives a test, so a 9 or 10 set here would leak into the
  // next one.
  ~Objectives() override { Globals::currentLevelNumber = 1; }

  // Frames counted from its making, run up to a moment.
  struct Clock {
    explicit Clock(Objectives& test) : test(test) {}
    // Takes a moment since the clock was made, not a duration, so rounding does not add up over
    // many calls and a moment already passed runs nothing. It counts only the frames it runs
    // itself: stepping the test by run() or frames() in between would put it behind.
    void to(float seconds) {
      while (static_cast<float>(frame) * testing::kFrame < seconds) {
        test.frames(1);
        ++frame;
      }
    }
    Objectives& test;
    int frame = 0;
  };
};

// ---------------------------------------------------------------- hostage level

TEST_F(Objectives, HostageLevelMolotovFiresPipesThenTheWin) {
  // start() picks list index 0 and leaves this number alone; the 9 comes back as LevelsCleared
  // after the win.
  Globals::currentLevelNumber = 9;
  start(0);
  EXPECT_FALSE(shown("Level 1 Hostages/Molotov")) << "hidden until thrown";
  EXPECT_EQ(
      object("Level 1 Hostages/Hostage 1").getComponent<engine::Animator>()->currentStateName(),
      "TiedUp");
  EXPECT_FALSE(gc().hitPipe()) << "pipes before the throw do nothing";
  EXPECT_TRUE(shown("Level 1 Hostages/pipe1"));

  // The crate has a collider and a rigidbody, so it really enters the trigger; what it lacks is
  // being the player.
  moveTo("Crate", {0, 1, 10});
  EXPECT_FALSE(hostages().molotovFired) << "only the player sets it off";
  moveTo("Player/Body", {0, 1, 10});
  ASSERT_TRUE(hostages().molotovFired) << "the hostage trigger wins over the bomb-site flag";
  EXPECT_FALSE(shown("Hud/HudPanel")) << "the player's input is taken";
  EXPECT_FALSE(bombButtonPressable());
  // The bottle waits as a kinematic body, which an impulse would not move, so the throw has to
  // release it. An impulse of 120 on a mass of 20 gives 6 units a second towards -z.
  auto* bottle = object("Level 1 Hostages/Molotov").getComponent<engine::Rigidbody>();
  EXPECT_TRUE(shown("Level 1 Hostages/Molotov"));
  EXPECT_FALSE(bottle->isKinematic());
  EXPECT_NEAR(bottle->velocity().z, -120.0f / 20, 0.3f) << "the throw's impulse over its mass";

  // Stepping out and in again throws nothing more and does not restart the fires.
  moveTo("Player/Body", {0, 1, 0});
  run(0.5f);
  moveTo("Player/Body", {0, 1, 10});
  // A second impulse would have doubled this to about -12.
  EXPECT_NEAR(bottle->velocity().z, -120.0f / 20, 0.3f) << "one throw";
  // Brings the time since the first entry to 1.45 s: three moveTo calls took 6 frames, 0.1 s, and
  // the run above 0.5 s, so 0.85 s remain. The next 0.1 s then crosses the 1.5 s mark.
  run(1.5f - 1.0f / 60 * 6 - 0.5f - 0.05f);
  EXPECT_FALSE(shown("Level 1 Hostages/fire1"));
  run(0.1f);
  EXPECT_TRUE(shown("Level 1 Hostages/fire1")) << "1.5 s after the first entry";
  auto* hostage1 = object("Level 1 Hostages/Hostage 1").getComponent<engine::Animator>();
  EXPECT_FLOAT_EQ(hostage1->speed, 1.5f);
  // Now at 2.35 s. The fifth fire is due four steps after the first, at 1.5 + 4 * 0.2 = 2.3 s.
  run(0.8f);
  EXPECT_TRUE(shown("Level 1 Hostages/fire5")) << "fires 0.2 s apart";
  EXPECT_FALSE(shown("Hud/Hint"));
  // Now at 2.55 s, just past the hint and the countdown, which come 0.2 s after the last fire, at
  // 2.5 s.
  run(0.2f);
  EXPECT_TRUE(shown("Hud/Hint"));
  EXPECT_TRUE(shown("Hud/Hint/Reveal"));
  EXPECT_FALSE(shown("Hud/Hint/Detail"));
  EXPECT_TRUE(shown("Hud/Timer"));
  EXPECT_EQ(timerText(), "20 sec");

  ASSERT_TRUE(gc().hitPipe());
  EXPECT_FALSE(gc().hitPipe()) << "the water runs once";
  EXPECT_FALSE(shown("Hud/Timer")) << "the countdown stops";
  // From the hit: pipes 0.1 s apart, the main stream at 0.3 s, the fires out
  // from the last one 0.6 s apart from 2.8 s, the win 1.5 s after the last.
  Clock clock(*this);
  const std::string level = "Level 1 Hostages/";
  auto on = [&](const std::string& name) { return shown((level + name).c_str()); };
  // The checks sit 0.05 s to either side of each step, three frames, so a frame of drift does not
  // matter but a wrong interval does.
  clock.to(0.05f);
  EXPECT_FALSE(on("pipe1"));
  EXPECT_TRUE(on("stream1") && on("smoke1"));
  EXPECT_TRUE(on("pipe2"));
  clock.to(0.15f);
  EXPECT_FALSE(on("pipe2"));
  EXPECT_TRUE(on("stream2") && on("smoke2") && on("pipe3"));
  clock.to(0.25f);
  EXPECT_TRUE(on("stream3") && on("smoke3"));
  EXPECT_FALSE(on("stream4"));
  clock.to(0.35f);
  EXPECT_TRUE(on("stream4")) << "then the main stream";
  for (int fire = 5; fire >= 1; --fire) {
    SCOPED_TRACE(fire);
    // Fire 5 goes out at 2.8 s, fire 4 at 3.4 s and so on down to fire 1 at 2.8 + 0.6 * 4 = 5.2 s.
    const float out = 2.8f + 0.6f * static_cast<float>(5 - fire);
    clock.to(out - 0.05f);
    EXPECT_TRUE(on("fire" + std::to_string(fire)));
    clock.to(out + 0.05f);
    EXPECT_FALSE(on("fire" + std::to_string(fire)));
  }
  // The bottle is one more step in the row, 0.6 s after fire 1, at 5.8 s. The win's 1.5 s count
  // from here, which gives 7.3 s and not 6.7 s.
  clock.to(5.75f);
  EXPECT_TRUE(on("Molotov"));
  clock.to(5.85f);
  EXPECT_FALSE(on("Molotov"));
  clock.to(7.25f);
  EXPECT_EQ(gc().outcome(), Outcome::None);
  clock.to(7.35f);
  EXPECT_EQ(gc().outcome(), Outcome::HostageComplete);
  EXPECT_EQ(scale(), 0);
  EXPECT_TRUE(shown("Hud/Saved"));
  EXPECT_EQ(GC::getIntegerGameKeyValue("LevelsCleared"), 9);
  // Calls the losing path directly on a decided mission: the first outcome must hold, whatever
  // reports in later.
  gc().hostagesBurnt();
  EXPECT_EQ(gc().outcome(), Outcome::HostageComplete) << "a won level stays won";
  EXPECT_FALSE(shown("Hud/GameOver"));
}

TEST_F(Objectives, HostagesBurnWhenTheCountdownRunsOutAndPipesAfterThatDoNothing) {
  start(0, 3);
  hostages().fireMolotove();
  // The countdown appears 2.5 s after the throw: 1.5 s to the first fire, 0.8 s to the fifth and
  // 0.2 s more.
  run(2.5f + 0.05f);
  ASSERT_TRUE(shown("Hud/Timer"));
  // About 2.95 s of the 3 are used up now. The 0.05 s left are rounded up, hence the 1 in the
  // text.
  run(2.9f);
  EXPECT_EQ(gc().outcome(), Outcome::None);
  EXPECT_EQ(timerText(), "1 sec left") << "the last second reads 1, not 0";
  run(0.15f);
  EXPECT_EQ(gc().outcome(), Outcome::GameOver) << "3 seconds mean 3";
  EXPECT_EQ(hud().gameOverShown(), 1);
  EXPECT_FALSE(gc().hitPipe());
  // Long enough for a repeated run-out or a late win sequence to show itself, had the refused hit
  // started one.
  run(10);
  EXPECT_EQ(hud().gameOverShown(), 1) << "one run-out, one game over";
  EXPECT_FALSE(hostages().waterRunning());
  EXPECT_FALSE(shown("Hud/Saved"));
}

TEST_F(Objectives, AHitBeforeTheCountdownShowsStopsTheFiresAndNoCountdownFollows) {
  start(0);
  hostages().fireMolotove();
  // Between the first fire at 1.5 s and the second at 1.7 s, so the hit lands while the throw's
  // sequence is still under way.
  run(1.55f);
  ASSERT_TRUE(shown("Level 1 Hostages/fire1"));
  ASSERT_TRUE(gc().hitPipe());
  // Reaches 2.55 s after the throw, past the third fire's turn at 1.9 s and the countdown's at 2.5
  // s. Both must have been called off, not merely be still to come.
  run(1);
  EXPECT_FALSE(shown("Level 1 Hostages/fire3")) << "no fire catches under the water";
  EXPECT_FALSE(shown("Hud/Timer"));
  EXPECT_FALSE(shown("Hud/Hint"));
  run(10);
  EXPECT_EQ(gc().outcome(), Outcome::HostageComplete);
}

TEST_F(Objectives, ShortHostageListsAreReportedOnLoadNamingLevelAndFieldAndPlaySafely) {
  // Must exist before the load, since the lists are checked during the load or the first frame.
  engine::LogCapture log;
  GC::setIntegerGameKeyValue("SelectedLevel", 0);
  // Two streams where four are needed and one smoke where three are: the later pipes have no
  // effects of their own, and the sequence must get past the gaps.
  load(objectiveScene(20, R"(
      "breakablePipObjs": [{"ref": "pipe1"}, {"ref": "pipe2"}, {"ref": "pipe3"}],
      "waterStreams": [{"ref": "stream1"}, {"ref": "stream2"}],
      "smokeObjs": [{"ref": "smoke1"}],)"));
  frames(1);
  EXPECT_TRUE(
      log.contains("level 'Level 1 Hostages': HostageLevelController field 'waterStreams' "
                   "holds 2 objects, needs at least 4"))
      << (log.lines().empty() ? "" : log.lines().front());
  EXPECT_TRUE(log.contains("field 'smokeObjs' holds 1 objects, needs at least 3"));
  hostages().fireMolotove();
  run(3);
  ASSERT_TRUE(gc().hitPipe());
  // Covers the whole win sequence, which ends 7.3 s after the hit.
  run(10);
  EXPECT_EQ(gc().outcome(), Outcome::HostageComplete) << "what there is still plays";
  EXPECT_FALSE(shown("Level 1 Hostages/pipe3"));
}

TEST_F(Objectives, EnvironmentSegmentsTooFewForTheLevelNumberAreReportedOnLoad) {
  engine::LogCapture log;
  Globals::currentLevelNumber = 10;  // switches off segments 0, 1 and 3
  const std::string lists = R"(
      "breakablePipObjs": [{"ref": "pipe1"}],
      "waterStreams": [{"ref": "stream1"}, {"ref": "stream2"}, {"ref": "stream3"},
                       {"ref": "stream4"}],
      "smokeObjs": [{"ref": "smoke1"}],)";
  // The two entries take indexes 0 and 1. Level 10 also wants index 3, so the list would need four
  // entries.
  load(objectiveScene(20, lists, R"("segments": [{"ref": "hud"}, {"ref": "crate"}],)"));
  frames(1);
  EXPECT_TRUE(
      log.contains("level 10 switches off segments up to index 3, but field 'segments' "
                   "holds 2"));
  // The crate is entry 1, within the list, so it must be hidden although entry 3 does not exist.
  gc().setUpEnvironment();
  EXPECT_FALSE(shown("Crate")) << "what the list holds is still switched off";
  // Drops the first load's report, which would otherwise satisfy the search for "segments" below.
  log.clear();
  // Still level 10, but now without the field: an empty list counts as a scene without such pieces
  // and not as one that is too short.
  load(objectiveScene(20, lists));
  frames(1);
  EXPECT_FALSE(log.contains("segments")) << "a scene without environment pieces lists none";
}

// ---------------------------------------------------------------- countdown

TEST_F(Objectives, CountdownRunsOutWhenNoTimeIsLeftAndAtOnceWhenThereIsNone) {
  struct Case {
    int total;
    int framesToRunOut;  // at 60 frames a second
  };
  // 15 s are 900 frames and 1 s is 60. Zero and negative totals must end on the first frame
  // instead of counting on below zero.
  const Case cases[] = {{15, 900}, {1, 60}, {0, 1}, {-3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    // Loads the scene afresh for each case, so the outcome is undecided and the timer hidden
    // again.
    start(0, c.total);
    // Showing the timer is what starts it; no throw is needed. Without detonateBomb set, its end
    // means game over.
    object("Hud/Timer").setActive(true);
    // Stops one frame short, so the next frame alone must tip it. For totals of 0 and -3 this runs
    // no frames, which shows that switching the timer on does not end the mission by itself.
    frames(c.framesToRunOut - 1);
    EXPECT_FALSE(timer().ranOut());
    EXPECT_EQ(gc().outcome(), Outcome::None);
    frames(1);
    EXPECT_TRUE(timer().ranOut());
    EXPECT_EQ(gc().outcome(), Outcome::GameOver);
  }
}

TEST_F(Objectives, CountdownTextAndAPauseHoldIt) {
  start(0, 15);
  object("Hud/Timer").setActive(true);
  // The text is written as soon as the timer is shown, before a frame has run. The added word
  // "left" joins in only once the number has changed.
  EXPECT_EQ(timerText(), "15 sec");
  run(0.5f);
  EXPECT_EQ(timerText(), "15 sec") << "whole seconds, rounded up";
  // 1.1 s have gone, 13.9 s remain, and rounding up gives 14.
  run(0.6f);
  EXPECT_EQ(timerText(), "14 sec left");
  // The countdown follows scaled time, so frames that pass at scale 0 must take nothing off it.
  rt.time().setTimeScale(0);
  run(30);
  EXPECT_EQ(timerText(), "14 sec left");
  EXPECT_FALSE(timer().ranOut());
}

// ---------------------------------------------------------------- bomb level

TEST_F(Objectives, BombPickUpSiteAndPlantButtonFollowThePlayerOnly) {
  start(1);
  moveTo("Player/Body", {0, 1, 10});
  EXPECT_FALSE(shown("Hud/HudPanel/BombButton")) << "the site without the bomb";
  // Calls the handler directly, past the button. The refusal has to come from the mission's own
  // rules and not just from a hidden button.
  gc().plantBombOnClick();
  EXPECT_FALSE(shown("Level 2 Bomb/Planted"));
  moveTo("Player/Body", {0, 1, 0});

  moveTo("Crate", {0, 1, -10});
  EXPECT_TRUE(shown("Level 2 Bomb/Bomb")) << "a crate does not pick up the bomb";
  moveTo("Player/Body", {0, 1, -10});
  EXPECT_FALSE(shown("Level 2 Bomb/Bomb"));
  // Holding the bomb shows the button; only standing on the site makes it pressable.
  EXPECT_TRUE(shown("Hud/HudPanel/BombButton"));
  EXPECT_FALSE(bombButtonPressable());

  moveTo("Player/Body", {0, 1, 10});
  EXPECT_TRUE(bombButtonPressable());
  // The crate goes in and out while the player stays on the site. If its exit were taken for the
  // player's, the button would go dead here.
  moveTo("Crate", {0, 1, 10});
  moveTo("Crate", {0, 1, -30});
  EXPECT_TRUE(bombButtonPressable()) << "a crate leaving the site is not the player";
  moveTo("Player/Body", {0, 1, 0});
  EXPECT_FALSE(bombButtonPressable()) << "left before planting";
  EXPECT_TRUE(shown("Hud/HudPanel/BombButton"));
  gc().plantBombOnClick();
  EXPECT_FALSE(shown("Level 2 Bomb/Planted")) << "not away from the site";
  // Leaving only suspends the chance to plant: the bomb is still held, so coming back is enough.
  moveTo("Player/Body", {0, 1, 10});
  EXPECT_TRUE(bombButtonPressable());
}

TEST_F(Objectives, PlantOnceAndReenteringTheSiteNeitherShowsTheButtonNorRestartsTheCountdown) {
  start(1);
  moveTo("Player/Body", {0, 1, -10});
  moveTo("Player/Body", {0, 1, 10});
  gc().plantBombOnClick();
  EXPECT_TRUE(shown("Level 2 Bomb/Planted"));
  EXPECT_FALSE(shown("Hud/HudPanel/HP"));
  EXPECT_FALSE(shown("Hud/HudPanel/BombButton"));
  ASSERT_TRUE(shown("Hud/Timer"));
  // start() left the scene's totalTime at 20, so the 15 shows that planting sets the timer's
  // length itself.
  EXPECT_EQ(timerText(), "15 sec");
  // Tells the shared timer to set off the bomb at its end instead of burning the hostages.
  EXPECT_TRUE(timer().detonateBomb);

  run(5);
  moveTo("Player/Body", {0, 1, 0});
  EXPECT_FALSE(shown("Hud/HudPanel/BombButton")) << "leaving after planting";
  moveTo("Player/Body", {0, 1, 10});
  EXPECT_FALSE(shown("Hud/HudPanel/BombButton"));
  gc().plantBombOnClick();
  // 5 s and the 4 frames of two moves leave 9.93 s, rounded up to 10. A restart would read 15
  // again. Planting also replaced the scene's "left" with its own words.
  EXPECT_EQ(timerText(), "10 sec  to move away from the bomb") << "the countdown runs on";
}

TEST_F(Objectives, BlastAtSevenMetresWinsAtSixPointNineLoses) {
  struct Case {
    float distance;
    Outcome outcome;
  };
  for (const Case c : {Case{7.0f, Outcome::BombCleared}, Case{6.9f, Outcome::GameOver}}) {
    SCOPED_TRACE(c.distance);
    // LevelsCleared is kept between loads. The first round stores 10, and without the reset the
    // losing round would not find 0.
    Profile::reset();
    Globals::currentLevelNumber = 10;
    start(1);
    moveTo("Player/Body", {0, 1, -10});
    moveTo("Player/Body", {0, 1, 10});
    gc().plantBombOnClick();
    // Placed while the countdown runs: where the player stands when it ends counts.
    moveTo("Player/Body", {0, 1, 10 - c.distance});
    // The move above used 2 of the 900 frames. These 897 make 899, so the blast must come on the
    // very next one.
    frames(900 - 2 - 1);
    EXPECT_EQ(gc().outcome(), Outcome::None) << "not before 15 s";
    frames(1);
    // The outcome is settled on the frame of the blast, while the result panel follows about 2 s
    // later; the runs of 1.95 s and 0.1 s bracket that moment.
    EXPECT_EQ(gc().outcome(), c.outcome);
    EXPECT_FALSE(shown("Hud/Timer"));
    EXPECT_TRUE(shown("Level 2 Bomb/Blast"));
    run(1.95f);
    EXPECT_FALSE(shown("Hud/Cleared"));
    run(0.1f);
    const bool won = c.outcome == Outcome::BombCleared;
    EXPECT_EQ(shown("Hud/Cleared"), won);
    EXPECT_EQ(shown("Hud/GameOver"), !won);
    EXPECT_EQ(GC::getIntegerGameKeyValue("LevelsCleared"), won ? 10 : 0);
    EXPECT_EQ(hud().missionCompleteShown(), 0) << "no cash presentation";
    if (won) {
      EXPECT_EQ(scale(), 0);
    }
  }
}

TEST_F(Objectives, ABlastAfterTheMissionWasDecidedDoesNothing) {
  start(1);
  moveTo("Player/Body", {0, 1, -10});
  moveTo("Player/Body", {0, 1, 10});
  gc().plantBombOnClick();
  // 20 units from the bomb. A blast that still counted would be a win here, so the missing
  // "Cleared" panel shows that it was ignored and not that the player was too close.
  moveTo("Player/Body", {0, 1, -10});
  // The bomb level has totalEnemiesCount 3, so three kills complete the mission while the bomb is
  // still ticking.
  for (int i = 0; i < 3; ++i) level().enemyKilled(nullptr);
  ASSERT_EQ(gc().outcome(), Outcome::MissionComplete);
  // Longer than the 15 s countdown, so the blast's moment would have passed.
  run(16);
  EXPECT_EQ(gc().outcome(), Outcome::MissionComplete);
  EXPECT_FALSE(shown("Level 2 Bomb/Blast"));
  EXPECT_FALSE(shown("Hud/Cleared"));
  // The bomb stays at Planted: the late blast is refused before it touches the objective's state,
  // not just kept off the screen.
  EXPECT_EQ(level().bomb().state(), BombState::Planted);
}

}  // namespace
}  // namespace kestrel
