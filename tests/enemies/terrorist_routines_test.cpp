// What a terrorist does over time once alerted, per roster routine, and the
// operations the routines are made of.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "enemies/terrorist/enemy_bullet.h"
#include "tests/enemies/terrorist_scene.h"

namespace kestrel::test {
namespace {

using engine::Vector2;
using engine::Vector3;
// Puts a terrorist in a simulated yard, alerts it and judges what it did from a frame-by-frame
// record. alertAndRecord steps the game and fills a Trace, spells turns that into time intervals,
// and nearest into a closest approach, so the timeline tests compare times and places rather than
// single calls. Roster settings go in through the tweak passed to terrorist, which runs before
// set-up. An alert counts after settle has carried the terrorist through its set-up. The later
// tests call operations directly or check shot spacing, repeated alerts and how an alarm spreads.
constexpr float kFrame = 1.0f / 60;

struct Sample {
  float t;  // s since the alert
  TerroristController::Behave behave;
  // coverLean is true for a lean to either side, so a switch from right to left without a gap
  // reads as one spell.
  bool shoot, crouch, coverLean;
  float pose;
  Vector3 position;
  float facing;  // cos of the angle between the character's forward and the player, flat
};
using Trace = std::vector<Sample>;

// [start, end) times of the runs of samples for which `on` holds.
template <class P>
std::vector<std::pair<float, float>> spells(const Trace& trace, P on) {
  // A run closes at the first sample where the predicate fails, so samples on at 1.0 and 1.1 and
  // off at 1.2 give {1.0, 1.2}. A run still on at the last sample is dropped; callers that care
  // must look at trace.back() as well.
  std::vector<std::pair<float, float>> out;
  std::optional<float> start;
  for (const Sample& s : trace) {
    if (on(s) && !start) start = s.t;
    if (!on(s) && start) out.push_back({*start, s.t}), start.reset();
  }
  return out;
}

// Measures on the ground plane, so height differences do not count. An empty trace returns 1e9,
// which fails any "came within 0.8" check instead of passing it.
float nearest(const Trace& trace, Vector3 p) {
  float best = 1e9f;
  for (const Sample& s : trace)
    best = std::min(best, Vector2::distance({s.position.x, s.position.z}, {p.x, p.z}));
  return best;
}

class TerroristTimeline : public TerroristScene {
 protected:
  // Alerts `t` after its set-up and samples every frame for `seconds`.
  Trace alertAndRecord(TerroristController& t, float seconds) {
    // An alert given before set-up has finished is lost, so this wait has to come first.
    settle();
    t.getAlert();
    Trace trace;
    // Read once, so facing is measured against where the aim point stood when the alert was given.
    const Vector3 target = aim->transform().position();
    for (float s = 0; s < seconds; s += kFrame) {
      frames(1);
      Vector3 to = target - t.transform().position();
      // Both vectors are flattened before normalizing; otherwise the aim point's height would
      // lower the cosine of a terrorist that faces the player squarely.
      to.y = 0;
      Vector3 fwd = t.transform().forward();
      fwd.y = 0;
      // The sample is taken after the frame has run, so it is stamped with the frame's end: the
      // first one reads 1/60 s, not 0.
      trace.push_back({s + kFrame, t.CurrentBehave, shooting(t), crouched(t),
                       t.Anim->getBool("isCoverRight") || t.Anim->getBool("isCoverLeft"),
                       t.Anim->getFloat("StandingPose"), t.transform().position(),
                       Vector3::dot(fwd.normalized(), to.normalized())});
    }
    return trace;
  }
};

TEST_F(TerroristTimeline, ChiefsShootOnlyAtTheirAlertPointForFourToSixSeconds) {
  const Vector3 spot{6, 0, 4};
  auto& t = terrorist({0, 0, 10}, [&](TerroristController& c) {
    c.TypeOfEnemies = TerroristController::Enemies::Chief;
    c.AlertPoints = points({spot});
  });
  const Trace trace = alertAndRecord(t, 14);
  const auto fire = spells(trace, [](const Sample& s) { return s.shoot; });
  // Stops the test here when no spell closed, because fire[0] is read below.
  ASSERT_FALSE(fire.empty());
  for (const Sample& s : trace)
    if (s.shoot) {
      EXPECT_LT(Vector2::distance({s.position.x, s.position.z}, {6, 4}), 0.8f) << s.t;
    }
  // Step 2 starts at 0.5 s and lasts a whole 4 to 6 s.
  EXPECT_GE(fire[0].second, 4.5f - kFrame);
  // The end of the spell is what is bounded: 0.5 + 4 = 4.5 s at the earliest and 0.5 + 6 = 6.5 s
  // at the latest, with a frame of slack on either side.
  EXPECT_LE(fire[0].second, 6.5f + kFrame);
}

TEST_F(TerroristTimeline, AChiefWhoseRunEndsEarlyTakesItUpAgainAndArrives) {
  // 30 m at 4 m/s outlasts the timed run: the stop of step 3 must not strand it.
  const Vector3 spot{20, 0, -15};
  auto& t = terrorist({0, 0, 10}, [&](TerroristController& c) {
    c.TypeOfEnemies = TerroristController::Enemies::Chief;
    // From (0, 10) to (20, -15) is about 32 m, so at this speed the way takes some 8 s, longer
    // than one run step.
    c.runSpeed = 4;
    c.AlertPoints = points({spot});
  });
  const Trace trace = alertAndRecord(t, 30);
  EXPECT_LT(nearest(trace, spot), 0.8f);
  // spells leaves out a run that is still open when the trace ends, so a chief firing in the last
  // sample is accepted separately.
  EXPECT_TRUE(trace.back().shoot ||
              !spells(trace, [](const Sample& s) { return s.shoot; }).empty());
}

TEST_F(TerroristTimeline, SoldiersAdvancePointByPointThenHoldAndFireInPlace) {
  const Vector3 first{-5, 0, 6}, last{5, 0, 2};
  auto& t = terrorist({0, 0, 10}, [&](TerroristController& c) {
    c.TypeOfEnemies = TerroristController::Enemies::Soldier;
    c.AlertPoints = points({first, last});
  });
  const Trace trace = alertAndRecord(t, 50);
  EXPECT_LT(nearest(trace, first), 0.8f);
  // Without PingPong, reaching the end of the alert points is what switches this on, so it
  // confirms that the advance went through the whole list.
  EXPECT_TRUE(t.canCrouch);
  // The first run takes at most 0.5 + 8 + 2.5 + 10 + 1 + 6 s; after it, only in place.
  for (const Sample& s : trace)
    if (s.t > 29) {
      // The steps listed above add up to 28 s; starting at 29 s leaves a second to spare before
      // the soldier must stay at its last point.
      EXPECT_LT(Vector2::distance({s.position.x, s.position.z}, {5, 2}), 0.8f);
    }
  int held = 0;
  for (auto [a, b] : spells(trace, [](const Sample& s) { return s.shoot; })) {
    // A spell begun before 29 s may still belong to the advance, and one that closes on the last
    // sample is left out too.
    if (a < 29 || b >= trace.back().t) continue;
    // 4.5 plus or minus 0.5 is the 4 to 5 s range; the two extra frames cover sampling at both
    // ends.
    EXPECT_NEAR(b - a, 4.5f, 0.5f + 2 * kFrame) << a;  // whole 4-5 s
    ++held;
  }
  // Keeps the loop from passing merely because it skipped every spell.
  EXPECT_GE(held, 1);
}

TEST_F(TerroristTimeline, RangersFireFourOrFiveSecondSpellsFacingThePlayer) {
  auto& t = terrorist({0, 0, 10}, [&](TerroristController& c) {
    c.TypeOfEnemies = TerroristController::Enemies::Ranger;
    // Starts at a right angle to the player, with facing near 0, so the check at the end can pass
    // only if the routine turns the ranger round.
    c.transform().setRotation(engine::Quaternion::euler(0, 90, 0));  // looking away
  });
  const Trace trace = alertAndRecord(t, 30);
  const auto fire = spells(trace, [](const Sample& s) { return s.shoot; });
  // Three closed spells give at least two full pauses to measure.
  ASSERT_GE(fire.size(), 3u);
  for (size_t i = 0; i + 1 < fire.size(); ++i) {
    EXPECT_NEAR(fire[i].second - fire[i].first, 4.5f, 0.5f + 2 * kFrame);
    // Reload 1 s, crouch 0-4 s, stand 0.5 s.
    EXPECT_GE(fire[i + 1].first - fire[i].second, 1.5f - 2 * kFrame);
    // The pause runs from 1 + 0 + 0.5 = 1.5 s to 1 + 4 + 0.5 = 5.5 s.
    EXPECT_LE(fire[i + 1].first - fire[i].second, 5.5f + 2 * kFrame);
  }
  for (const Sample& s : trace)
    if (s.shoot && s.t > fire[0].first + 1) {
      // A cosine of 0.99 allows about 8 degrees of error. The first second of the first spell is
      // left out to give the turn time to finish.
      EXPECT_GT(s.facing, 0.99f) << s.t;
    }
}

TEST_F(TerroristTimeline, TheRocketLauncherNeverShootsAndWalksItsPoses) {
  auto& t = terrorist({0, 0, 10}, [](TerroristController& c) {
    c.TypeOfEnemies = TerroristController::Enemies::rocketLauncher;
  });
  const Trace trace = alertAndRecord(t, 45);
  // One flag per pose value, set whenever that value is seen; the order of the poses is not
  // checked.
  bool saw[3] = {};
  for (const Sample& s : trace) {
    EXPECT_FALSE(s.shoot) << s.t;
    saw[0] |= std::abs(s.pose - 0.5f) < 1e-4f;
    saw[1] |= std::abs(s.pose - 0.3f) < 1e-4f;
    saw[2] |= std::abs(s.pose - 0.4f) < 1e-4f;
  }
  EXPECT_TRUE(saw[0] && saw[1] && saw[2]);
  // terrorist() fills FireBurst from FireClipSize and a shot lowers it, so equality backs up the
  // flag check above with the ammunition count.
  EXPECT_EQ(t.FireBurst, t.FireClipSize) << "no shot fired";
}

TEST_F(TerroristTimeline, CommandorsShootWhileRunning) {
  auto& t = terrorist({0, 0, 10}, [&](TerroristController& c) {
    c.TypeOfEnemies = TerroristController::Enemies::Commandor;
    // 3 m/s is 0.05 m a frame, well above the 0.02 m that counts as moving below. The 14 m to the
    // point take nearly 5 of the 6 recorded seconds.
    c.runSpeed = 3;
    c.AlertPoints = points({{-10, 0, 0}});
  });
  const Trace trace = alertAndRecord(t, 6);
  int movingShots = 0;
  for (size_t i = 1; i < trace.size(); ++i)
    if (trace[i].shoot && Vector3::distance(trace[i].position, trace[i - 1].position) > 0.02f)
      ++movingShots;
  // More than 30 such frames is over half a second of fire on the move, so a stray frame at the
  // start or end of the run is not enough.
  EXPECT_GT(movingShots, 30);
}

TEST_F(TerroristTimeline, TacticalHidesAndFiresThenRetreatsToCoverByItsPattern) {
  const Vector3 alert{-4, 0, 4}, cover{4, 0, 8};
  auto& t = terrorist({0, 0, 10}, [&](TerroristController& c) {
    c.TypeOfEnemies = TerroristController::Enemies::Tactical;
    c.AlertPoints = points({alert});
    c.CoverPoints = points({cover});
    // The pattern is read one entry per run: with {1, 0} the first run hides and fires at the
    // alert point and the second goes to cover.
    c.Hide_And_Fire = {1, 0};
    c.AttackDelay = {2, 3};
    c.CoverDelay = {2, 3};
    // Equal ends leave the random choice a single value, which makes the length of the spell exact
    // enough to check below.
    c.FireTime = {3, 3};
  });
  const Trace trace = alertAndRecord(t, 40);
  // Stays at 1e9 if cover is never reached, and the assertion after the loop then fails.
  float firstInCover = 1e9f;
  for (const Sample& s : trace)
    if (Vector2::distance({s.position.x, s.position.z}, {cover.x, cover.z}) < 0.8f) {
      firstInCover = s.t;
      break;
    }
  ASSERT_LT(firstInCover, 40) << "the second run retreats to cover";
  // Before that: the approach spell and the hide-and-fire spell, both at the alert point.
  int before = 0;
  for (auto [a, b] : spells(trace, [](const Sample& s) { return s.shoot; }))
    if (b <= firstInCover) ++before;
  EXPECT_GE(before, 2);
  // FireTime {3, 3}: the hide-and-fire spell is the 0.5 s stand-up and exactly 3 s of fire.
  const auto fire = spells(trace, [](const Sample& s) { return s.shoot; });
  // Index 1 is the hide-and-fire spell because index 0 is the one fired on the approach.
  EXPECT_NEAR(fire[1].second - fire[1].first, 3.5f, 2 * kFrame);
}

TEST_F(TerroristTimeline, TacticalExpertIdlesForItsAlertTimeOnceThenMovesAndFires) {
  const Vector3 start{0, 0, 10};
  auto& t = terrorist(start, [&](TerroristController& c) {
    c.TypeOfEnemies = TerroristController::Enemies::TacticalExpert;
    c.AlertTime = 3;
    c.AlertPoints = points({{-4, 0, 6}});
    c.MoveWhileFire = points({{4, 0, 6}, {0, 0, 4}});
    c.FireTime = {2, 3};
  });
  const Trace trace = alertAndRecord(t, 25);
  for (const Sample& s : trace) {
    // Stops a tenth of a second short of AlertTime, so the frames around the change of behaviour
    // are not judged.
    if (s.t >= 2.9f) break;
    EXPECT_EQ(s.behave, TerroristController::Behave::AIMING_RANDOM);
    EXPECT_LT(Vector2::distance({s.position.x, s.position.z}, {start.x, start.z}), 0.05f) << s.t;
  }
  EXPECT_LT(nearest(trace, {4, 0, 6}), 0.8f) << "it walks its move-and-fire points";
  bool movedAndFired = false;
  for (const Sample& s : trace)
    movedAndFired |= s.behave == TerroristController::Behave::TacticalMoveAndFire && s.shoot;
  EXPECT_TRUE(movedAndFired);
  EXPECT_FALSE(t.AlertDelayTime);
}

TEST_F(TerroristTimeline, FireWhileRunningCoverFirstReachesCover) {
  const Vector3 cover{6, 0, 4};
  auto& t = terrorist({0, 0, 10}, [&](TerroristController& c) {
    c.TypeOfEnemies = TerroristController::Enemies::Tactical;
    c.AlertTime = 1;
    c.OnStartGoCover = true;
    c.isFireWhileRunning = true;
    c.CoverPoints = points({cover});
    // The alert point mirrors the cover point across the start, 8.5 m away on the other side, so a
    // terrorist that went there first would not come near cover by chance.
    c.AlertPoints = points({{-6, 0, 4}});
  });
  const Trace trace = alertAndRecord(t, 8);
  EXPECT_LT(nearest(trace, cover), 0.8f);
}

TEST_F(TerroristTimeline, CoverInOutTakesOverForGoodAfterTheFirstSpell) {
  auto& t = terrorist({0, 0, 10}, [&](TerroristController& c) {
    c.TypeOfEnemies = TerroristController::Enemies::Tactical;
    c.isCoverInOut = true;
    c.AlertPoints = points({{-3, 0, 7}});
    c.FireTime = {2, 3};
    c.CoverDelay = {1, 2};
  });
  const Trace trace = alertAndRecord(t, 25);
  const auto leans = spells(trace, [](const Sample& s) { return s.coverLean; });
  // Two leans show that the routine repeats, and they make leans[0] valid for the loop.
  ASSERT_GE(leans.size(), 2u);
  for (const Sample& s : trace)
    if (s.t > leans[0].first) {
      // Checked from the first lean to the end of the trace, so a return to the earlier attack
      // behaviours at any later time fails.
      EXPECT_TRUE(s.behave == Behave::TacticalCover || s.behave == Behave::TacticalShoot ||
                  s.behave == Behave::Select)
          << s.t;
    }
}

// Every list a level may leave empty, empty: each routine carries on in place.
class EmptyLists : public TerroristScene, public ::testing::WithParamInterface<const char*> {};

TEST_P(EmptyLists, EveryRoutineRunsOnWithNothingToIndex) {
  auto& t = terrorist({0, 0, 10}, [](TerroristController& c) {
    // The roster is given by name here, not through TypeOfEnemies.
    c.MyName = GetParam();
    c.CurrentBehave = Behave::AIMING_RANDOM;
    c.StandingAnim.clear();
    c.randomStanding = true;
    c.FireSound.clear(), c.AlertSounds.clear(), c.DeadSound.clear(), c.HitSound.clear();
    c.ReloadSound.clear(), c.flashSound.clear();
    c.AttackDelay.clear(), c.CoverDelay.clear(), c.FireTime.clear();
    c.Hide_And_Fire.clear(), c.Up_Down.clear(), c.CoverInOut.clear();
    // Switched on although CoverInOut is empty, so that the routine which would index the list is
    // really entered.
    c.isCoverInOut = true;
    c.AttackCoverThenAttack = true;
    c.bulletSpawnPoint = nullptr;
    // With one round in the clip a single shot empties it, so reloading, with its empty sound
    // list, comes round quickly.
    c.FireClipSize = 1;
  });
  settle();
  t.getAlert();
  t.MakeEnemyFlash();
  runFor(20);
  EXPECT_FALSE(t.dead);
  EXPECT_EQ(rt.findObjectOfType<EnemyBullet>(), nullptr) << "no muzzle, no bullet";
  // The hit and death paths have empty sound lists too, so the terrorist must still be killable
  // after 20 s.
  shoot(part(t.gameObject(), "hips/spine/Torso"), 200);
  EXPECT_EQ(kills(), 1);
}

INSTANTIATE_TEST_SUITE_P(Rosters, EmptyLists,
                         ::testing::Values("Chiefs", "Soldiers", "Rangers", "rocketLauncher",
                                           "Commandors", "Tactical", "TacticalExpert", "Nobody"));

// ---------------------------------------------------------------- operations

struct NavCase {
  const char* op;
  int points;
  bool pingPong;
  // An entry of -1 means the destination matches none of the points.
  std::vector<int> destinations;  // point index after each call
  bool canCrouch;
};

class TerroristOperations : public TerroristScene, public ::testing::WithParamInterface<NavCase> {};

TEST_P(TerroristOperations, PointSequences) {
  const NavCase& c = GetParam();
  // There is no settle here: the operations are called directly with no frames between, so the
  // agent's destination comes from the call under test.
  auto& t = terrorist({0, 0, 10});
  std::vector<engine::Ref<engine::GameObject>> list;
  // Points stand 4 m apart from x = -6, so no two share a position and a destination identifies
  // one index.
  for (int i = 0; i < c.points; ++i) list.push_back(&point({-6.0f + 4 * i, 0, 0}));
  t.PingPong = c.pingPong;
  const std::string op = c.op;
  auto call = [&] {
    // The same list is assigned again before each call, so the sequence has to continue from a
    // position kept outside the list.
    if (op == "alert") t.AlertPoints = list, t.SetAgentAlertPoint();
    if (op == "cover") t.CoverPoints = list, t.SetAgentCoverPoint();
    if (op == "walk") t.WalkingPoints = list, t.SetNavMeshAgentWalkingPoint();
    if (op == "move") t.MoveWhileFire = list, t.SetNavMoveWhileFire();
  };
  for (size_t k = 0; k < c.destinations.size(); ++k) {
    call();
    int at = -1;
    for (int i = 0; i < c.points; ++i)
      if (t.navAgent->destination() == list[static_cast<size_t>(i)]->transform().position()) at = i;
    EXPECT_EQ(at, c.destinations[k]) << "call " << k;
  }
  EXPECT_EQ(t.canCrouch, c.canCrouch);
}

// Alert and cover points stay on the last entry unless PingPong is set, and then start again from
// the first rather than walking back. Walking and move-and-fire points start again without it.
// Among these cases canCrouch comes on only for a non-empty alert list without PingPong.
INSTANTIATE_TEST_SUITE_P(Lists, TerroristOperations,
                         ::testing::Values(NavCase{"alert", 3, false, {0, 1, 2, 2, 2}, true},
                                           NavCase{"alert", 3, true, {0, 1, 2, 0, 1}, false},
                                           NavCase{"alert", 1, false, {0, 0}, true},
                                           NavCase{"alert", 0, false, {-1, -1}, false},
                                           NavCase{"cover", 2, false, {0, 1, 1, 1}, false},
                                           NavCase{"cover", 2, true, {0, 1, 0, 1}, false},
                                           NavCase{"walk", 3, false, {0, 1, 2, 0}, false},
                                           NavCase{"walk", 1, true, {0, 0}, false},
                                           NavCase{"move", 2, false, {0, 1, 0}, false},
                                           NavCase{"move", 0, true, {-1}, false}));

TEST_F(TerroristScene, ShotsComeOneAFireRateApartAtAFixedStep) {
  auto& t = terrorist({0, 0, 10}, [](TerroristController& c) { c.fireRate = 2; });
  settle();
  t.CurrentBehave = Behave::Select;
  std::vector<int> shotFrames;
  int before = t.FireBurst;
  for (int f = 0; f < 600; ++f) {
    // Set again before each frame, so that firing continues even if something in the controller
    // clears the flag.
    t.Anim->setBool("IsShoot", true);
    frames(1);
    if (t.FireBurst != before) shotFrames.push_back(f), before = t.FireBurst;
  }
  // Four shots in 600 frames means that the first one waits as well: they fall near frames 120,
  // 240, 360 and 480, and a fifth would come after the loop.
  ASSERT_EQ(shotFrames.size(), 4u);
  for (size_t i = 1; i < shotFrames.size(); ++i) {
    EXPECT_GE(shotFrames[i] - shotFrames[i - 1], 120);
    // Two seconds are 120 frames; the extra one allows for summed frame times reaching 2 s a frame
    // late.
    EXPECT_LE(shotFrames[i] - shotFrames[i - 1], 121);
  }
  EXPECT_EQ(t.FireBurst, t.FireClipSize - 4);
}

TEST_F(TerroristScene, AlertBeforeSetUpIsLostTwiceIsOnce) {
  auto& t = terrorist({0, 0, 10}, [&](TerroristController& c) {
    c.TypeOfEnemies = TerroristController::Enemies::Ranger;
  });
  frames(1);
  t.getAlert();
  EXPECT_FALSE(t.isRoutineRunning("_standing_shooting")) << "before set-up the call is lost";
  EXPECT_FALSE(t.isCallPending("AlerfSoundWithDelay"));
  settle();
  t.getAlert();
  EXPECT_TRUE(t.isRoutineRunning("_standing_shooting"));
  EXPECT_TRUE(t.isCallPending("AlerfSoundWithDelay"));
  // Long enough for the delayed shout to fire, so the next alert finds no pending call that could
  // hide a second one.
  runFor(3.1f);
  EXPECT_FALSE(t.isCallPending("AlerfSoundWithDelay")) << "the shout played";
  t.getAlert();
  EXPECT_FALSE(t.isCallPending("AlerfSoundWithDelay")) << "no second shout";
}

TEST_F(TerroristScene, TheFirstHitAlertsEveryActiveTerroristOnce) {
  auto& a = terrorist({-4, 0, 10}, [](TerroristController& c) { c.MyName = "Rangers"; });
  auto& b = terrorist({0, 0, 10}, [](TerroristController& c) { c.MyName = "Rangers"; });
  auto& late = terrorist({4, 0, 10}, [](TerroristController& c) { c.MyName = "Rangers"; });
  // Switched off before the shot, so the alarm raised by the hit on b must miss it.
  late.gameObject().setActive(false);
  settle();
  shoot(part(b.gameObject(), "hips/spine/Torso"), 10);
  EXPECT_FALSE(a.canAlertOther);
  EXPECT_FALSE(b.canAlertOther);
  EXPECT_TRUE(a.isRoutineRunning("_standing_shooting"));
  late.gameObject().setActive(true);
  // late was inactive during the first wait and needs its own set-up time.
  settle();
  // The alarm has already cleared canAlertOther on a, so this hit must not pass the alert on to
  // late.
  shoot(part(a.gameObject(), "hips/spine/Torso"), 10);
  EXPECT_TRUE(late.canAlertOther) << "a hit on an alerted terrorist raises no alarm";
  shoot(part(late.gameObject(), "hips/spine/Torso"), 10);
  EXPECT_FALSE(late.canAlertOther);
}

}  // namespace
}  // namespace kestrel::test
