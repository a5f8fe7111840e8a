/*
 * Drives missions through the controller and the played level, then checks what reaches the HUD,
 * the profile and the clock. Kills and damage are reported by direct calls, and stepping frames
 * lets the timed routines run. Most waits stop shortly before and shortly after a deadline, so
 * changing a delay in the game code means changing the run() times here. The fixture resets the
 * profile, but Globals is static state that a test has to put back itself. MissionButtons extends
 * the setup with an input record for the on-screen buttons.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/ui/graphic.h"
#include "mission/mobile_input_controller.h"
#include "mission_fixture.h"
#include "player/body/input_control.h"
#include "player/weapons/player_weapons.h"
#include "profile/game_configuration.h"
#include "profile/globals.h"

namespace kestrel {
namespace {

using GC = GameConfiguration;
using testing::missionScene;

class MissionFlow : public testing::MissionTest {};

// The expected level is the stored value clamped to 0..2: 3 gives 2 and -4 gives 0. Each case
// loads a fresh scene into the same runtime.
TEST_F(MissionFlow, StoredSelectedLevelStartsThatLevelKeptWithinTheLevels) {
  struct Case {
    // Tells an absent key apart from a stored 0.
    bool stored;
    int value;
    int expected;
  };
  // Nothing stored, each level, beyond the last (after the last win), negative.
  const Case cases[] = {{false, 0, 0}, {true, 1, 1}, {true, 2, 2}, {true, 3, 2}, {true, -4, 0}};
  // These repeat, by level index, the positions and facings written in missionScene and must
  // change with them.
  const engine::Vector3 starts[] = {{0, 0, 0}, {10, 1, -4}, {-6, 3, 8}};
  const float yaws[] = {0, 90, 180};
  for (const Case& c : cases) {
    SCOPED_TRACE("stored " + std::to_string(c.value));
    // Clears the level and the grenade allowance left by the case before, which could otherwise
    // satisfy the checks below.
    Profile::reset();
    if (c.stored) GC::setIntegerGameKeyValue("SelectedLevel", c.value);
    load(missionScene());
    frames(1);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(gc().levels[static_cast<size_t>(i)]->activeSelf(), i == c.expected) << i;
    ASSERT_TRUE(gc().level);
    EXPECT_EQ(&gc().level->gameObject(), gc().levels[static_cast<size_t>(c.expected)].get());
    EXPECT_EQ(LevelController::current(rt), gc().level.get());
    EXPECT_EQ(gc().level->gc.get(), &gc());
    const engine::Transform& rig = gc().mainPlayer->transform();
    EXPECT_NEAR(engine::Vector3::distance(rig.position(), starts[c.expected]), 0, 1e-4f);
    const engine::Vector3 forward = rig.rotation() * engine::Vector3::forward();
    // A turn about the vertical axis sends forward to (sin yaw, cos yaw) in x and z: level 1 with
    // 90 degrees faces (1, 0).
    const float yaw = yaws[c.expected] * 3.14159265f / 180;
    EXPECT_NEAR(forward.x, std::sin(yaw), 1e-4f);
    EXPECT_NEAR(forward.z, std::cos(yaw), 1e-4f);
    // The level's creation gives the mission its grenade allowance.
    EXPECT_EQ(GC::getIntegerGameKeyValue("Grenades"), c.expected + 1);
  }
}

// The sums to expect: 3 kills pay 300, 2 head shots 100, and 75 health left gives 37, together 437
// on top of the 1000 already held.
TEST_F(MissionFlow, KillsUpToTheTotalCompleteTheMissionOnceWithItsReward) {
  GC::setIntegerGameKeyValue("Dollars", 1000);
  load(missionScene(3));
  frames(1);
  gc().takePlayerDamage(25);  // no player body here: the controller's own count
  gc().addHeadShot();
  gc().addHeadShot();
  level().enemyKilled(nullptr);
  level().enemyKilled(nullptr);
  EXPECT_FALSE(gc().missionOver());
  // The counter is read after a frame: 3 in total less 2 killed leaves 1.
  frames(1);
  EXPECT_EQ(hud().enemyCount->text, "1");
  level().enemyKilled(nullptr);
  // The outcome is settled inside the third enemyKilled call, with no frame in between.
  EXPECT_EQ(gc().outcome(), GameController::Outcome::MissionComplete);
  ASSERT_EQ(hud().missionCompleteShown(), 1);
  const MissionResult& r = hud().lastResult();
  EXPECT_EQ(r.enemiesKilled, 3);
  EXPECT_EQ(r.enemiesReward, 300);
  EXPECT_EQ(r.headShots, 2);
  EXPECT_EQ(r.headshotsReward, 100);
  EXPECT_EQ(r.healthRemaining, 75);
  EXPECT_EQ(r.healthBonusReward, 37) << "75 * 0.5 truncated";

  // Whatever comes after the win changes nothing.
  level().enemyKilled(nullptr);
  // The first outcome stands: a second win would pay again, and a late defeat would put its screen
  // over the result.
  gc().setMissionCompleted();
  gc().setGameOver();
  gc().takePlayerDamage(100);
  EXPECT_EQ(level().enemiesKilled, 3);
  EXPECT_EQ(hud().missionCompleteShown(), 1);
  EXPECT_EQ(hud().gameOverShown(), 0);
  EXPECT_EQ(gc().playerHP, 75);

  // Long enough for the result to be counted up and paid. The clock still runs at normal speed
  // afterwards, unlike after a defeat.
  run(12);
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 1000 + 437) << "paid once";
  EXPECT_EQ(GC::getIntegerGameKeyValue("SelectedLevel"), 1);
  EXPECT_EQ(hud().totalRewardText->text, "437");
  EXPECT_FLOAT_EQ(rt.time().timeScale(), 1);
}

// With a total of 1 a single kill wins. Damage of 99 leaves 1 health, and half of that truncates
// to no bonus; damage of 100 ends the mission before the kill.
TEST_F(MissionFlow, HealthBonusIsHalfTheHealthTruncated) {
  const std::pair<float, int> cases[] = {{0, 50}, {99, 0}, {100, 0}, {25, 37}};
  for (auto [damage, bonus] : cases) {
    SCOPED_TRACE(damage);
    // Keeps anything stored by the previous case's win out of this one.
    Profile::reset();
    load(missionScene(1));
    frames(1);
    gc().takePlayerDamage(damage);
    level().enemyKilled(nullptr);
    if (damage < 100) {
      ASSERT_EQ(hud().missionCompleteShown(), 1);
      EXPECT_EQ(hud().lastResult().healthBonusReward, bonus);
    } else {
      EXPECT_EQ(hud().missionCompleteShown(), 0) << "dead before the last kill";
    }
  }
}

// The wait adds up unpaused time: 1.0 s and 0.4 s make 1.4 s, still running, and 0.2 s more passes
// 1.5 s and freezes the clock. Had the 3 s pause counted, the freeze would show at the first check
// after resuming.
TEST_F(MissionFlow, GameOverFreezesAfterOneAndAHalfSecondsAndAPauseHoldsTheWait) {
  load(missionScene());
  frames(1);
  gc().setGameOver();
  EXPECT_TRUE(hud().gameOverParent->activeSelf());
  EXPECT_FALSE(hud().hudParent->activeSelf());
  run(1.0f);
  EXPECT_FLOAT_EQ(rt.time().timeScale(), 1);
  gc().pauseGameOnClick();
  run(3);
  gc().resumeGameOnClick();
  run(0.4f);
  EXPECT_FLOAT_EQ(rt.time().timeScale(), 1) << "the paused seconds did not count";
  run(0.2f);
  EXPECT_FLOAT_EQ(rt.time().timeScale(), 0);

  // The lost mission cannot be won under its screen.
  for (int i = 0; i < 3; ++i) level().enemyKilled(nullptr);
  // Three kills would have met the total, but after the defeat they are not even counted.
  EXPECT_EQ(level().enemiesKilled, 0);
  EXPECT_EQ(hud().missionCompleteShown(), 0);
  EXPECT_EQ(hud().gameOverShown(), 1);
}

TEST_F(MissionFlow, TakePlayerDamageStaysWithinTheShownRangeAndEndsAtZero) {
  load(missionScene());
  frames(1);
  // Negative damage must not heal.
  gc().takePlayerDamage(-50);
  EXPECT_EQ(gc().playerHP, 100);
  // NaN fails every ordered comparison, so a plain range check can let it through, and turning it
  // into a whole number has no defined result.
  gc().takePlayerDamage(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(gc().playerHP, 100);
  gc().takePlayerDamage(99.5f);
  EXPECT_EQ(gc().playerHP, 0) << "100 - 99.5 truncates to 0";
  EXPECT_EQ(gc().outcome(), GameController::Outcome::GameOver);
  EXPECT_EQ(hud().HPText->text, "0");
}

// Level 0 is active in the file and comes first, while the profile selects level 1, so both the
// current level and the kill count are tested against the wrong candidate.
TEST_F(MissionFlow, OnlyThePlayedLevelCountsKills) {
  GC::setIntegerGameKeyValue("SelectedLevel", 1);
  load(missionScene(3, /*levelZeroActive=*/true));
  frames(1);
  EXPECT_EQ(LevelController::current(rt), gc().level.get())
      << "the level created first is not the one played";
  LevelController& other = *gc().levels[0]->getComponent<LevelController>();
  // A kill reported to a level that is not being played is dropped.
  other.enemyKilled(nullptr);
  EXPECT_EQ(other.enemiesKilled, 0);
  LevelController::current(rt)->enemyKilled(nullptr);
  EXPECT_EQ(level().enemiesKilled, 1);
}

// The remaining count would go negative here, by kills beyond a total of 0 and then by a total of
// -2, yet the text stays at 0.
TEST_F(MissionFlow, EnemyCounterNeverShowsBelowZero) {
  load(missionScene(0));
  frames(1);
  EXPECT_EQ(hud().enemyCount->text, "0");
  level().enemyKilled(nullptr);  // a total of 0: the first kill completes
  EXPECT_EQ(hud().missionCompleteShown(), 1);
  level().totalEnemiesCount = -2;  // bad level data
  frames(1);
  EXPECT_EQ(hud().enemyCount->text, "0");
}

// The total of 10 keeps the mission open through the three kills, so the station count can be
// watched on its own.
TEST_F(MissionFlow, KillsCountPerStationAndEmptyListsDoNothing) {
  load(missionScene(10));
  frames(1);
  LevelController& l = level();
  // No death clips, no stations, no counts, no enemies: none of it fails.
  l.alertEnemies();
  l.startRoutine("WaitToCallNext", l.waitToCallNext());
  run(3);
  // With no stations to advance to, the index keeps its starting value of -1.
  EXPECT_EQ(l.currentPointIndex, -1);
  // The second kill reaches the station's 2 and sets the wave count back to 0, so it reads 1, 0, 1
  // while the level's own count goes on to 3.
  l.currentPointPlayers = 2;
  const int expected[] = {1, 0, 1};
  for (int want : expected) {
    l.enemyKilled(nullptr);
    EXPECT_EQ(l.currentWaveEnemiesKilled, want);
  }
  EXPECT_EQ(l.enemiesKilled, 3);
}

// Four enemies wait but the station asks for three, so the fourth has to stay both asleep and
// listed. Counted from the first alert, the checks fall at 1.1 s, 2.6 s and 5.6 s.
TEST_F(MissionFlow, StationsReleaseTheirEnemiesOneAndAHalfSecondsApart) {
  load(missionScene(10));
  frames(1);
  LevelController& l = level();
  std::vector<engine::GameObject*> enemies;
  for (int i = 0; i < 4; ++i) {
    engine::GameObject& e = rt.activeScene().createObject("Enemy " + std::to_string(i));
    // They start inactive, so being active later shows that the release woke them.
    e.setActive(false);
    enemies.push_back(&e);
    l.levelEnemies.push_back(&e);
  }
  engine::GameObject& station = rt.activeScene().createObject("Station");
  l.playerPoints = {&station};
  // The number of enemies station 0 still has to release; it has reached 0 by the end.
  l.playerIndexWise = {3};
  l.startRoutine("WaitToCallNext", l.waitToCallNext());
  run(2.1f);
  EXPECT_EQ(l.currentPointIndex, 0);
  EXPECT_EQ(l.currentPointPlayers, 3);
  l.alertEnemies();
  run(0.5f);
  l.alertEnemies();  // a second arrival while the first release runs changes nothing
  run(0.6f);
  EXPECT_TRUE(enemies[0]->activeSelf());
  EXPECT_FALSE(enemies[1]->activeSelf());
  run(1.5f);
  EXPECT_TRUE(enemies[1]->activeSelf());
  run(3);
  EXPECT_TRUE(enemies[2]->activeSelf());
  EXPECT_FALSE(enemies[3]->activeSelf());
  EXPECT_EQ(l.playerIndexWise[0], 0);
  ASSERT_EQ(l.levelEnemies.size(), 1u);
  EXPECT_EQ(l.levelEnemies.front().get(), enemies[3]) << "no enemy dropped unwoken";
  // At the last station the advance stays put.
  l.startRoutine("WaitToCallNext", l.waitToCallNext());
  run(2.5f);
  EXPECT_EQ(l.currentPointIndex, 0);
}

// The controller starts the fade by itself on loading. Fade-in and fade-out write the same volume,
// so starting one has to end the other or they would pull against each other.
TEST_F(MissionFlow, MusicFadesInToItsLevelAndOneFadeStopsTheOther) {
  load(missionScene());
  frames(1);
  engine::AudioSource& music = *gc().music;
  EXPECT_TRUE(music.isPlaying());
  run(0.4f);
  // Kept to show that the volume is unchanged after a paused second.
  const float part = music.volume;
  EXPECT_NEAR(part, 0.2f, 0.02f);
  gc().pauseGameOnClick();
  run(1);
  EXPECT_FLOAT_EQ(music.volume, part) << "a pause holds the fade";
  gc().resumeGameOnClick();
  run(1.2f);
  // Compared exactly, as the fade must finish on the constant itself and not just near it.
  EXPECT_EQ(music.volume, GameController::kMusicVolume) << "lands exactly";
  EXPECT_FALSE(gc().isRoutineRunning("fadeInMusic"));

  // A fade-out started during a fade-in ends it; a fade-in during a fade-out too.
  gc().startRoutine("fadeInMusic", gc().fadeInMusic());
  run(0.2f);
  gc().startRoutine("fadeOutMusic", gc().fadeOutMusic());
  EXPECT_FALSE(gc().isRoutineRunning("fadeInMusic"));
  float last = music.volume;
  // Half a second in which the volume may fall or hold; a fade-in still running would push it up.
  for (int i = 0; i < 30; ++i) {
    frames(1);
    EXPECT_LE(music.volume, last);
    last = music.volume;
  }
  gc().startRoutine("fadeInMusic", gc().fadeInMusic());
  EXPECT_FALSE(gc().isRoutineRunning("fadeOutMusic"));

  // Game over silences the music and no fade brings it back.
  gc().setGameOver();
  EXPECT_FALSE(gc().isRoutineRunning("fadeInMusic"));
  // One second stays inside the 1.5 s before a defeat freezes the clock.
  run(1);
  EXPECT_EQ(music.volume, 0);
}

// The panel is still hidden after 1.4 s and open after 1.6 s, with its button shrunk to nothing.
// At 4.5 s the button has grown to full size, and pressing it swaps the panel for the HUD.
TEST_F(MissionFlow, LevelStartPanelThenStartButtonThenHud) {
  load(missionScene());
  frames(1);
  EXPECT_EQ(hud().missionDetailText->text, "Mission 0");
  run(1.4f);
  EXPECT_FALSE(hud().levelStartParent->activeSelf());
  run(0.2f);
  EXPECT_TRUE(hud().levelStartParent->activeSelf());
  EXPECT_EQ(hud().startMissionBtn->transform().localScale().x, 0);
  run(2.9f);
  EXPECT_NEAR(hud().startMissionBtn->transform().localScale().x, 1, 1e-4f);
  gc().startMissionOnClick();
  frames(1);
  EXPECT_FALSE(hud().levelStartParent->activeSelf());
  EXPECT_TRUE(hud().hudParent->activeSelf());
}

// Wires the controller to a touch input that writes to an InputControl record, so a test presses a
// button on gc() and reads the effect from the record. The scene owns all three objects pointed
// to.
class MissionButtons : public MissionFlow {
 protected:
  void SetUp() override {
    // The parts are attached after loading but before the first frame, so the controller has them
    // when it starts to run.
    load(missionScene());
    engine::GameObject& body = *gc().fpsPlayer;
    record = &body.addComponent<InputControl>();
    touch = &rt.activeScene().createObject("Touch").addComponent<MobileInputController>();
    touch->input = record;
    gc().input = touch;
    flash = &rt.activeScene().createObject("Whiteout");
    flash->setActive(false);
    gc().falseEffectObj = flash;
    frames(1);
  }
  InputControl* record = nullptr;
  MobileInputController* touch = nullptr;
  engine::GameObject* flash = nullptr;
};

// Index 2 is the flash bang. With none left, selecting it arms nothing; with one, the next fire
// press releases the grenade hold, which throws it, and takes the count from 1 to 0.
TEST_F(MissionButtons, FlashBangArmsOnlyWithOneLeftAndWhitesOutTwoSecondsAfterTheThrow) {
  gc().flashCount = 0;
  gc().selectBomb(2);
  EXPECT_FALSE(gc().isGrenadeSelected);
  EXPECT_FALSE(record->grenadeHold);
  gc().flashCount = 1;
  gc().selectBomb(2);
  EXPECT_TRUE(gc().isGrenadeSelected);
  EXPECT_TRUE(Globals::isFlashSelected);
  EXPECT_TRUE(record->grenadeHold);
  gc().onFireBtnDown();
  EXPECT_FALSE(record->fireHold) << "the press throws instead of firing";
  EXPECT_FALSE(record->grenadeHold);
  EXPECT_EQ(gc().flashCount, 0);
  EXPECT_EQ(GC::getIntegerGameKeyValue("Flashbang"), 0);
  // 1.9 s and then 2.1 s after the throw lie on either side of the 2 s delay.
  run(1.9f);
  EXPECT_FALSE(flash->activeSelf());
  run(0.2f);
  EXPECT_TRUE(flash->activeSelf());
  gc().onFireBtnDown();
  EXPECT_TRUE(record->fireHold) << "with nothing armed the press fires";
  gc().onFireBtnUp();
  EXPECT_FALSE(record->fireHold);
  // Static, so it would carry over into later tests.
  Globals::isFlashSelected = false;
}

TEST_F(MissionButtons, GrenadeButtonsComeBackAfterAThrowFromLevelSixOn) {
  engine::GameObject& grenadeBtn = rt.activeScene().createObject("GrenadeBtn");
  hud().grenadeBtn = &grenadeBtn;
  for (int levelNumber : {5, 6}) {
    // Switched off again for each level, so finding it on means this throw brought it back.
    grenadeBtn.setActive(false);
    Globals::currentLevelNumber = levelNumber;
    gc().selectBomb(3);  // any other index arms without a count
    gc().onFireBtnDown();
    EXPECT_EQ(grenadeBtn.activeSelf(), levelNumber > 5) << "level " << levelNumber;
  }
  Globals::currentLevelNumber = 1;
}

TEST_F(MissionButtons, AGrenadeIndexOutOfRangeLeavesTheGrenadeInUse) {
  // Stored unchecked, the index would later pick past the end of the grenade list.
  engine::GameObject& hands = rt.activeScene().createObject("Weapons");
  auto& weapons = hands.addComponent<PlayerWeapons>();
  engine::GameObject& grenade = rt.activeScene().createObject("Grenade");
  grenade.setActive(false);
  // With one grenade listed, 0 is the only valid value for currentGrenade.
  weapons.grenadeOrder = {&grenade};
  gc().playerWeapons = &weapons;
  for (int index : {3, 0, -1}) {
    SCOPED_TRACE(index);
    weapons.currentGrenade = 0;
    gc().selectBomb(index);
    EXPECT_EQ(weapons.currentGrenade, 0);
  }
}

// Pressing holds the grenade without spending it; letting go takes the count from 3 to 2.
TEST_F(MissionButtons, DirectGrenadeTakesOneOnReleaseAndSmallFlags) {
  // Stored after SetUp, whose first frame already wrote the level's own allowance of 1.
  GC::setIntegerGameKeyValue("Grenades", 3);
  gc().throwGrenade(true);
  EXPECT_EQ(GC::getIntegerGameKeyValue("Grenades"), 3);
  EXPECT_TRUE(record->grenadeHold);
  gc().throwGrenade(false);
  EXPECT_EQ(GC::getIntegerGameKeyValue("Grenades"), 2);
  EXPECT_FALSE(record->grenadeHold);

  gc().reloadWeapon();
  EXPECT_TRUE(record->reloadPress);
  run(0.25f);
  EXPECT_FALSE(record->reloadPress) << "released 0.2 s later";
  gc().zooming();
  EXPECT_TRUE(record->zoomHold);
  gc().jump(true);
  EXPECT_TRUE(record->jumpPress);
  gc().crouch(true);
  EXPECT_TRUE(record->crouchHold);
}

TEST_F(MissionButtons, MapIconsAreAskedForOncePerMission) {
  struct Counter : engine::Component {
    KESTREL_COMPONENT(Counter)
   public:
    int calls = 0;
    void createIconOnActiveMap() { ++calls; }
    static void reflect(engine::TypeBuilder& t) {
      // Registered by name, so the controller can ask for the icon without knowing this local
      // type.
      t.operation("createIconOnActiveMap", &Counter::createIconOnActiveMap);
    }
  };
  engine::GameObject& enemy = rt.activeScene().createObject("Enemy");
  Counter& counter = enemy.addComponent<Counter>();
  // The null entry checks that an empty slot in the list is skipped.
  level().levelEnemies = {&enemy, nullptr};
  gc().createIconOnMap();
  gc().createIconOnMap();
  EXPECT_EQ(counter.calls, 1);
}

// Reads the on and off states back as text and compares them with the table: for level 6, "11001"
// means segments 0, 1 and 4 stay on while 2 and 3 go off.
TEST_F(MissionFlow, EnvironmentSegmentsSwitchedOffByLevelNumber) {
  struct Case {
    int level;
    const char* segments;     // '1' on, '0' off, for segments 0..4
    const char* subsegments;  // for subsegments 0..1
  };
  const Case cases[] = {{1, "10000", "01"},  {3, "10000", "11"},  {5, "10000", "10"},
                        {6, "11001", "11"},  {7, "01001", "11"},  {10, "00101", "11"},
                        {16, "00111", "11"}, {18, "01101", "11"}, {21, "11111", "11"}};
  load(missionScene());
  frames(1);
  std::vector<engine::GameObject*> segments, subsegments;
  for (int i = 0; i < 5; ++i) segments.push_back(&rt.activeScene().createObject("Segment"));
  for (int i = 0; i < 2; ++i) subsegments.push_back(&rt.activeScene().createObject("Sub"));
  gc().segments.assign(segments.begin(), segments.end());
  gc().subsegments.assign(subsegments.begin(), subsegments.end());
  for (const Case& c : cases) {
    // All pieces are switched on first, or those turned off for the previous level would show up
    // in this one.
    for (auto* o : segments) o->setActive(true);
    for (auto* o : subsegments) o->setActive(true);
    Globals::currentLevelNumber = c.level;
    gc().setUpEnvironment();
    std::string seen, subSeen;
    for (auto* o : segments) seen += o->activeSelf() ? '1' : '0';
    for (auto* o : subsegments) subSeen += o->activeSelf() ? '1' : '0';
    EXPECT_EQ(seen, c.segments) << "level " << c.level;
    EXPECT_EQ(subSeen, c.subsegments) << "level " << c.level;
  }
  Globals::currentLevelNumber = 1;
}

}  // namespace
}  // namespace kestrel
