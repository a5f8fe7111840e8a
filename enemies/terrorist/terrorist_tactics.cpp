// The tactical routines: a designer-written pattern of cover, hide-and-fire
// and lean-out moves. Their counters live on the character, so they carry
// over from one run to the next and across hand-overs.
#include <algorithm>

#include "enemies/terrorist/terrorist_controller.h"

namespace kestrel {

using engine::waitSeconds;
using Behave = TerroristController::Behave;

namespace {
// The entry of a pattern under its cursor; a pattern with no entries reads 0.
int entryAt(const std::vector<int>& pattern, int cursor) {
  if (pattern.empty()) return 0;
  // The remainder keeps an old cursor valid if the pattern has got shorter: cursor 4 on three
  // entries reads entry 1.
  return pattern[static_cast<size_t>(cursor) % pattern.size()];
}
// Wraps at the end: with three entries the cursor goes 0, 1, 2, 0. An empty pattern puts it back
// to 0.
void advance(int& cursor, const std::vector<int>& pattern) {
  cursor = pattern.empty() ? 0 : (cursor + 1) % static_cast<int>(pattern.size());
}
}  // namespace

// Step 8 of a tactical run: hide and fire in place, or retreat to cover (where
// a hand-over may take the character on for good).
engine::TimedRoutine TerroristController::hideOrRetreat(bool* hideMark) {
  // 1 means hide; other values, and an empty pattern, retreat.
  if (entryAt(Hide_And_Fire, Hide_FireCount) == 1) {
    CurrentBehave = Behave::Select;
    setBool("isCrouch", true);
    co_await waitSeconds(static_cast<float>(wholeRange(AttackDelay)));
    CurrentBehave = Behave::TacticalShoot;
    setBool("isCrouch", false);
    co_await waitSeconds(0.5f);
    setFloat("StandingPose", 0.1f);
    // The attack delay has already been spent crouched above, so the flag is lowered instead of
    // polled.
    WaitForAttackDelay = false;
    co_await waitSeconds(static_cast<float>(wholeRange(FireTime)));
    setBool("IsShoot", false);
    *hideMark = true;
    CurrentBehave = Behave::Select;
  } else {
    runing("Cover");
    // From the next pass on this keeps TacticalEnemyBehaviour() from calling runing("Alert").
    if (HideFireAfterCover) DontGoToAtack = true;
    CurrentBehave = Behave::TacticalMove;
    setBool("IsShoot", false);
    WaitForCoverDelay = true;
    co_await pollWhile(&TerroristController::WaitForCoverDelay);
    if (entryAt(Up_Down, up_down_index) == 1) setBool("isCrouch", true);
    advance(up_down_index, Up_Down);
    // Tested before the CoverDelay wait, so this hand-over goes straight to leaning out.
    if (AttackToCover_Hide) {
      co_await TacticalCoverInOut();
      co_return;
    }
    if (isGoToCover) co_await waitSeconds(static_cast<float>(wholeRange(CoverDelay)));
    if (AttackCoverThenAttack) {
      co_await CoverThenAlertAndAttack();
      co_return;
    }
  }
}

// One pass goes through alert, move, fire and reload, then hideOrRetreat(). Passes differ because
// AttackingCount and the pattern cursors move on in between.
engine::TimedRoutine TerroristController::TacticalEnemyBehaviour() {
  for (;;) {
    if (animDead()) co_return;
    bool hideMark = false;
    if (AlertDelayTime) {
      AlertDelayTime = false;
      CurrentBehave = Behave::AIMING_RANDOM;
      co_await waitSeconds(AlertTime);
    }
    reloadSoundIfIdle();
    stoped();
    // Setting DontGoToAtack as well means later passes skip runing("Alert"), even after
    // OnStartGoCover is cleared below.
    if (OnStartGoCover) {
      DontGoToAtack = true;
      runing("Cover");
    } else if (!DontGoToAtack) {
      runing("Alert");
    }
    // With three alert points and the count at 0, the first three passes go straight on; the
    // fourth finds 3 >= 3 and pauses for AttackDelay first, as does each later one. PingPong drops
    // the pause.
    if (AttackingCount >= static_cast<int>(AlertPoints.size()) && !PingPong) {
      CurrentBehave = Behave::Select;
      setBool("IsShoot", false);
      co_await waitSeconds(static_cast<float>(wholeRange(AttackDelay)));
    }
    ++AttackingCount;
    if (isFireWhileRunning) {
      // Cover first too: the run must leave the idle stance, which stops
      // the agent every frame, or it never reaches cover.
      CurrentBehave = Behave::TacticalShoot;
      WaitForAttackDelay = false;
    } else if (!OnStartGoCover) {
      WaitForAttackDelay = true;
      CurrentBehave = Behave::TacticalShoot;
      co_await pollWhile(&TerroristController::WaitForAttackDelay);
    } else {
      CurrentBehave = Behave::TacticalMove;
      WaitForCoverDelay = true;
      co_await pollWhile(&TerroristController::WaitForCoverDelay);
    }
    if (OnStartGoCover) {
      setBool("isCrouch", true);
      // Cleared after the tests above have used it, so the opening run to cover happens once.
      OnStartGoCover = false;
      co_await waitSeconds(static_cast<float>(wholeRange(CoverDelay)));
    } else {
      setBool("isCrouch", false);
      co_await waitSeconds(0.5f);
      setFloat("StandingPose", 0.1f);
      co_await waitSeconds(static_cast<float>(wholeRange(FireTime)));
    }
    setBool("IsShoot", false);
    CurrentBehave = Behave::Select;
    if (isCoverInOut && !AttackToCover_Hide) {
      co_await TacticalCoverInOut();
      co_return;
    }
    reloadSoundIfIdle();
    co_await reloadIfEmpty(2);
    co_await hideOrRetreat(&hideMark);
    // Moves on after hideOrRetreat() has read the entry: with {1, 0} and the cursor at 0, this
    // pass hides and the next retreats.
    advance(Hide_FireCount, Hide_And_Fire);
    // Hiding may have fired the clip empty since the reload above.
    co_await reloadIfEmpty(1);
    setBool("isCrouch", true);
    if (hideMark) co_await waitSeconds(static_cast<float>(wholeRange(AttackDelay)));
  }
}

// Loops between an alert point and a cover point, each list with its own index, and so takes the
// place of the pass in TacticalEnemyBehaviour().
engine::TimedRoutine TerroristController::CoverThenAlertAndAttack() {
  for (;;) {
    if (animDead()) co_return;
    stoped();
    headFor(AlertPoints, runningIndex);
    RunningAnim();
    CurrentBehave = Behave::TacticalShoot;
    co_await awaitAttackDelay();
    setBool("isCrouch", false);
    co_await waitSeconds(0.5f);
    setFloat("StandingPose", 0.1f);
    co_await waitSeconds(static_cast<float>(wholeRange(FireTime)));
    setBool("IsShoot", false);
    reloadSoundIfIdle();
    co_await reloadIfEmpty(2);
    headFor(CoverPoints, CurrentCoverPoint);
    RunningAnim();
    CurrentBehave = Behave::TacticalMove;
    setBool("IsShoot", false);
    // Raised before polling; a flag still false from the last visit would end the wait at once.
    WaitForCoverDelay = true;
    co_await pollWhile(&TerroristController::WaitForCoverDelay);
    if (entryAt(Up_Down, up_down_index) == 1) setBool("isCrouch", true);
    advance(up_down_index, Up_Down);
    co_await waitSeconds(static_cast<float>(wholeRange(CoverDelay)));
  }
}

engine::TimedRoutine TerroristController::TacticalCoverInOut() {
  for (;;) {
    if (animDead()) co_return;
    CurrentBehave = Behave::TacticalCover;
    // Nonzero leans right, 0 or an empty pattern left. The choice is kept in a local so that the
    // same flag set here is cleared after the wait.
    const char* lean = entryAt(CoverInOut, coverCount) != 0 ? "isCoverRight" : "isCoverLeft";
    setBool(lean, true);
    co_await waitSeconds(static_cast<float>(wholeRange(CoverDelay)));
    setBool(lean, false);
    advance(coverCount, CoverInOut);
    co_await waitSeconds(1);
    CurrentBehave = Behave::TacticalShoot;
    setBool("isCrouch", false);
    co_await waitSeconds(0.5f);
    setFloat("StandingPose", 0.1f);
    co_await waitSeconds(static_cast<float>(wholeRange(FireTime)));
    setBool("IsShoot", false);
    reloadSoundIfIdle();
    co_await reloadIfEmpty(2);
  }
}

}  // namespace kestrel
