// The animation and navigation operations the routines are written in.
#include <algorithm>
#include <cmath>

#include "enemies/terrorist/terrorist_controller.h"

namespace kestrel {

using engine::Quaternion;
using engine::Vector3;

namespace {
// A stopped agent this close to its destination counts as there, so resumeIfStranded leaves it
// stopped.
constexpr float kArrived = 0.5f;  // m
constexpr int kReloadLayer = 3;
}  // namespace

void TerroristController::aimToZero() {
  const float t = engine::math::clamp01(time().time());
  setFloat("VerAimAngle", engine::math::lerp(valueAimY, 0, t));
  setFloat("HorAimAngle", engine::math::lerp(valueAimX, 0, t));
}

// The stop comes before the pose is chosen, so a character with no poses still halts and ceases
// fire.
void TerroristController::standing() {
  if (animDead()) return;
  stoped();
  if (StandingAnim.empty()) return;  // no poses to choose from
  const int n = static_cast<int>(StandingAnim.size());
  // A fixed index outside the list is pulled to its nearest end: with 3 poses, index 5 plays pose
  // 2.
  const int pick =
      randomStanding ? random().range(0, n) : std::clamp(indexOfStandingAnim, 0, n - 1);
  setFloat("StandingPose", StandingAnim[static_cast<size_t>(pick)]);
}

void TerroristController::aiming() {
  if (animDead()) return;
  const float clock = time().time();
  valueAimX = std::sin(clock) * aimingX;
  // The sine is shifted to run from 0 to 1, so the vertical angle stays between 0 and aimingY,
  // while the horizontal one swings to both sides. With aimingY 20, sines of -1, 0 and 1 give 0,
  // 10 and 20.
  valueAimY = aimingY * (std::sin(clock) + 1) * 0.5f;
  setFloat("VerAimAngle", valueAimY);
  setFloat("HorAimAngle", valueAimX);
}

void TerroristController::walkPose() {
  setFloat("Vertical", _walkSpeedAnim);
  setFloat("Horizontal", 0);
  setFloat("InputMagnitude", 1);
  setFloat("StandingPose", 0);
  setBool("IsStopRU", false);
  setBool("IsStopLU", false);
}

void TerroristController::walking() {
  if (animDead()) return;
  walkPose();
  setBool("isCrouch", false);
  resumeAgent();
  SetNavMeshAgentWalkingPoint();
  if (navAgent) navAgent->speed = walkSpeed;
}

void TerroristController::runing(const std::string& name) {
  if (animDead()) return;
  if (name == "Cover")
    SetAgentCoverPoint();
  else if (name == "Alert")
    SetAgentAlertPoint();
}

// There is no animDead check here; runing makes it before calling the point setters that lead to
// this.
void TerroristController::RunningAnim() {
  setFloat("StandingPose", 0.1f);
  setFloat("Vertical", _runSpeedAnim);
  setFloat("Horizontal", 0);
  setFloat("InputMagnitude", 1);
  setBool("IsStopRU", false);
  setBool("IsStopLU", false);
  resumeAgent();
  if (navAgent) navAgent->speed = runSpeed;
  setBool("isCrouch", false);
}

void TerroristController::stoped() {
  if (animDead()) return;
  stopAgent();
  aimToZero();
  setFloat("Vertical", 0);
  setFloat("Horizontal", 0);
  setFloat("InputMagnitude", 0.5f);
  setBool("IsShoot", false);
  setBool("IsStopRU", true);
  setBool("IsStopLU", true);
}

// Unlike stoped, this also clears the reload flag and the standing pose, and it leaves the two
// stop flags as they were.
void TerroristController::defaultAnim() {
  if (animDead()) return;
  stopAgent();
  aimToZero();
  setFloat("Vertical", 0);
  setFloat("Horizontal", 0);
  setFloat("InputMagnitude", 0);
  setBool("IsShoot", false);
  setFloat("StandingPose", 0);
  setBool("IsReload", false);
}

void TerroristController::turnTowards(Vector3 direction) {
  // A player standing on the character gives no direction to turn to.
  if (direction.sqrMagnitude() <= engine::math::kEpsilon) return;
  const Quaternion look = Quaternion::lookRotation(direction.normalized());
  // Covers a share of the remaining turn each frame, so the turn slows as it closes in: a 0.02 s
  // frame takes 0.2 of what is left.
  transform().setRotation(Quaternion::slerp(transform().rotation(), look, 10 * time().deltaTime()));
}

void TerroristController::aimingToPlayer() {
  if (animDead()) return;
  if (engine::GameObject* target = player.get())
    turnTowards(target->transform().position() - transform().position());
  // The character keeps turning during a reload, but no shooting is asked for until that state
  // ends. The layer count is tested first so that a smaller animator is not asked about a layer it
  // lacks.
  if (Anim && Anim->layerCount() > kReloadLayer &&
      Anim->isCurrentState(kReloadLayer, "Rifle_Reload_2") &&
      Anim->currentNormalizedTime(kReloadLayer) > 0)
    return;
  // On the move-and-fire activity, shooting is asked for only while MoveAndFireWaitNext is set.
  if (CurrentBehave == Behave::TacticalMoveAndFire && !MoveAndFireWaitNext) return;
  setBool("IsShoot", true);
}

void TerroristController::StandingAimingToPlayer() {
  if (animDead()) return;
  engine::GameObject* target = player.get();
  if (!target) return;
  const Vector3 self = transform().position();
  const Vector3 other = target->transform().position();
  // Vector3::angle is 0 for a zero vector: a character at the origin aims level.
  const float angle = Vector3::angle(self, other);
  setFloat("VerAimAngle", angle);
  setFloat("HorAimAngle", angle);
  Vector3 flat = other - self;
  // Height is dropped so that the body turns level, without leaning towards a player above or
  // below.
  flat.y = 0;
  turnTowards(flat);
}

// ---------------------------------------------------------------- navigation

void TerroristController::resumeIfStranded() {
  // A run cut short by a stop would otherwise never be taken up again.
  if (navAgent && navAgent->isStopped && navAgent->hasPath() &&
      navAgent->remainingDistance() > kArrived)
    navAgent->isStopped = false;
}

// There is no arrival check: each successful call moves the cursor on, so a repeated call heads
// for the following point at once, and the caller must choose the moment. With 3 points the cursor
// goes 0, 1, 2 and then back to 0 if wrap is set, otherwise it stays at 2.
bool TerroristController::sendToPoint(const Points& points, int& cursor, bool wrap,
                                      bool* reachedLast) {
  if (points.empty()) return false;
  const int n = static_cast<int>(points.size());
  cursor = std::clamp(cursor, 0, n - 1);
  engine::GameObject* point = points[static_cast<size_t>(cursor)].get();
  if (!point) return false;
  const Vector3 at = point->transform().position();
  // Already heading there, as on repeated calls with a one-point list; false lets the callers
  // resume a stopped agent instead of starting the leg again.
  if (navAgent && navAgent->destination() == at) return false;
  if (navAgent) navAgent->setDestination(at);
  // Tells that the agent was sent to the last point, not that it has arrived; it must be worked
  // out before the cursor moves.
  if (reachedLast) *reachedLast = cursor == n - 1;
  if (cursor < n - 1)
    ++cursor;
  else if (wrap)
    cursor = 0;
  return true;
}

void TerroristController::headFor(const Points& points, int cursor) {
  if (points.empty() || !navAgent) return;
  // With 3 points, a cursor of -1 heads for point 0 and a cursor of 5 for point 2.
  const int i = std::clamp(cursor, 0, static_cast<int>(points.size()) - 1);
  if (engine::GameObject* p = points[static_cast<size_t>(i)].get())
    navAgent->setDestination(p->transform().position());
}

void TerroristController::SetNavMeshAgentWalkingPoint() {
  if (!sendToPoint(WalkingPoints, walkingIndex, true, nullptr)) resumeIfStranded();
}

void TerroristController::SetNavMoveWhileFire() {
  if (!sendToPoint(MoveWhileFire, MoveWhileFireIndex, true, nullptr)) resumeIfStranded();
}

void TerroristController::SetAgentCoverPoint() {
  if (!sendToPoint(CoverPoints, CurrentCoverPoint, PingPong, nullptr)) {
    resumeIfStranded();
    return;
  }
  // Reached only when a new destination was set, so repeated calls on the same leg neither restart
  // the run nor raise isGoToCover again.
  RunningAnim();
  isGoToCover = true;
}

void TerroristController::SetAgentAlertPoint() {
  bool last = false;
  // canCrouch is tested first, so once it is set the cursor and destination stay put and only a
  // stranded run is resumed.
  if (canCrouch || !sendToPoint(AlertPoints, runningIndex, PingPong, &last)) {
    resumeIfStranded();
    return;
  }
  RunningAnim();
  // Without PingPong the alert run is one-way: with 3 points, the third successful call sets this
  // and later calls send the agent nowhere new.
  if (last && !PingPong) canCrouch = true;
}

}  // namespace kestrel
