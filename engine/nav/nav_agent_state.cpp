/*
 * Moves an agent along a planned list of corners on the navigation mesh. ensurePlaced() ties the
 * agent to a polygon, plan() turns the destination into corners, and stepNavAgent() walks them
 * while limiting speed and turning. The polygon, the mesh's build id and the position last left
 * behind are kept together, so a rebuilt mesh or an outside move is noticed and the agent placed
 * afresh. wantsPath_ outlives such a loss of place, which is how the agent resumes toward its
 * destination.
 */
#include "engine/nav/nav_agent_state.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/nav/internal/nav_mesh_internal.h"

namespace engine {

namespace {

using nav_detail::MeshPoint;

// The owner moved the agent when its position is this far (metres) from where the last step
// left it. Above float noise from reading a transform back, below any real move.
constexpr float kMoveTolerance = 1e-3f;
// Metres within which a corner counts as reached.
constexpr float kCornerReached = 1e-4f;
// A move that ends this far (metres, horizontally) short of its target hit an edge.
constexpr float kBlocked = 0.01f;
// Longest single move along the surface; Detour's surface walk is built for short moves.
constexpr float kMaxSurfaceMove = 2.0f;

float horizontalDistance(Vector3 a, Vector3 b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Keeps bad tuning out of the square root and the speed limits: -3 becomes 0, as does a value that
// is not finite.
float nonNegative(float v) { return std::max(0.0f, math::finiteOr(v, 0.0f)); }

std::string describe(const std::string& name) {
  return name.empty() ? std::string("a nav agent") : fmt::format("nav agent '{}'", name);
}

std::string formatPoint(Vector3 p) {
  return fmt::format("({:.2f}, {:.2f}, {:.2f})", p.x, p.y, p.z);
}

// Splits a long move into pieces of at most 2 m: 5 m gives ceil(2.5) = 3 steps, aimed at 1/3, 2/3
// and all of the way. Aims are taken from the original start, so sliding in one step doesn't bend
// the line of the next. A zero-length move still makes one step.
MeshPoint moveInSteps(const NavMesh& mesh, MeshPoint from, Vector3 to) {
  const float length = horizontalDistance(from.position, to);
  const int steps = std::max(1, static_cast<int>(std::ceil(length / kMaxSurfaceMove)));
  const Vector3 start = from.position;
  for (int i = 1; i <= steps; ++i) {
    const Vector3 target =
        Vector3::lerp(start, to, static_cast<float>(i) / static_cast<float>(steps));
    from = nav_detail::moveOnSurface(mesh, from, target);
  }
  return from;
}

}  // namespace

bool NavAgentState::setDestination(const NavMesh& mesh, Vector3 target) {
  destination_ = target;
  // Cleared first so that ensurePlaced() doesn't plan as a side effect; the plan is made once,
  // below.
  wantsPath_ = false;
  if (!ensurePlaced(mesh)) {
    clearPath();
    status_ = NavPathStatus::None;
    return false;
  }
  wantsPath_ = true;
  return plan(mesh);
}

bool NavAgentState::warp(const NavMesh& mesh, Vector3 target) {
  if (mesh.empty()) {
    logWarning("{} cannot warp to {}: there is no navigation mesh", describe(name),
               formatPoint(target));
    return false;
  }
  // Until a point is found nothing in the state has changed, so a failed warp leaves the agent and
  // its path as they were.
  const auto found = nav_detail::findMeshPoint(mesh, target, mesh.agentExtents());
  if (!found) {
    logWarning("{} cannot warp to {}: no navigation mesh within reach", describe(name),
               formatPoint(target));
    return false;
  }
  placed_ = true;
  reportedOffMesh_ = false;
  reportedNoMesh_ = false;
  polygon_ = found->polygon;
  meshId_ = mesh.buildId();
  position = found->position;
  placedAt_ = position;
  resetPath();
  return true;
}

void NavAgentState::resetPath() {
  clearPath();
  wantsPath_ = false;
  currentSpeed_ = 0.0f;
  velocity_ = Vector3::zero();
  desiredVelocity_ = Vector3::zero();
}

// The straight stretch to the next corner plus the legs after it: 1 m to the corner and then legs
// of 2 m and 3 m make 6 m.
float NavAgentState::remainingDistance() const {
  if (!hasPath()) return 0.0f;
  float total = Vector3::distance(position, corners_[nextCorner_]);
  for (std::size_t i = nextCorner_ + 1; i < corners_.size(); ++i) {
    total += Vector3::distance(corners_[i - 1], corners_[i]);
  }
  return total;
}

std::span<const Vector3> NavAgentState::remainingCorners() const {
  if (!hasPath()) return {};
  return std::span<const Vector3>(corners_).subspan(nextCorner_);
}

bool NavAgentState::ensurePlaced(const NavMesh& mesh) {
  if (mesh.empty()) {
    if (!reportedNoMesh_) {
      logWarning(
          "{} has no navigation mesh to walk on (the level has none, or its build failed); it "
          "stays where it is",
          describe(name));
      reportedNoMesh_ = true;
    }
    unplace();
    return false;
  }
  reportedNoMesh_ = false;
  // The build id is compared before the polygon is looked up, since a polygon reference has
  // meaning only within the build it came from.
  if (placed_ && meshId_ == mesh.buildId() &&
      Vector3::distance(position, placedAt_) <= kMoveTolerance &&
      nav_detail::isValidPolygon(mesh, static_cast<dtPolyRef>(polygon_))) {
    return true;
  }

  unplace();
  const auto found = nav_detail::findMeshPoint(mesh, position, mesh.agentExtents());
  if (!found) {
    if (!reportedOffMesh_) {
      const Vector3 reach = mesh.agentExtents();
      logWarning(
          "{} at {} is not on the navigation mesh (nothing walkable within {:.1f} m across and "
          "{:.1f} m up or down); it stays where it is",
          describe(name), formatPoint(position), reach.x, reach.y);
      reportedOffMesh_ = true;
    }
    return false;
  }
  reportedOffMesh_ = false;
  placed_ = true;
  polygon_ = found->polygon;
  meshId_ = mesh.buildId();
  position = found->position;
  placedAt_ = position;
  // Must follow the lines above, because the plan starts from polygon_ and position. Its result is
  // ignored: an agent without a route is still placed.
  if (wantsPath_) plan(mesh);
  return true;
}

void NavAgentState::unplace() {
  placed_ = false;
  polygon_ = 0;
  meshId_ = 0;
  // The destination still stands: a placed agent plans toward it again.
  clearPath();
  currentSpeed_ = 0.0f;
  velocity_ = Vector3::zero();
  desiredVelocity_ = Vector3::zero();
}

bool NavAgentState::plan(const NavMesh& mesh) {
  clearPath();
  const auto goal = nav_detail::findMeshPoint(mesh, destination_, mesh.destinationExtents());
  if (!goal) {
    if (!reportedBadTarget_) {
      logWarning("{} cannot go to {}: it is not on or near the navigation mesh", describe(name),
                 formatPoint(destination_));
      reportedBadTarget_ = true;
    }
    status_ = NavPathStatus::None;
    wantsPath_ = false;
    return false;
  }
  reportedBadTarget_ = false;
  NavPath path =
      nav_detail::planPath(mesh, MeshPoint{static_cast<dtPolyRef>(polygon_), position}, *goal);
  status_ = path.status;
  corners_ = std::move(path.corners);
  // The first corner is where the agent stands.
  nextCorner_ = corners_.empty() ? 0 : 1;
  // Success is judged by the status instead, so a path with no corner left ahead can return true
  // and yet leave nothing to resume.
  wantsPath_ = hasPath();
  return status_ != NavPathStatus::None;
}

void NavAgentState::clearPath() {
  corners_.clear();
  nextCorner_ = 0;
}

void stepNavAgent(NavAgentState& agent, const NavMesh& mesh, float dt) {
  dt = std::isfinite(dt) && dt > 0.0f ? dt : 0.0f;
  if (!agent.ensurePlaced(mesh)) return;

  const float maxSpeed = nonNegative(agent.speed);
  const float acceleration = nonNegative(agent.acceleration);
  const float stoppingDistance = nonNegative(agent.stoppingDistance);
  const float turnRate = nonNegative(agent.angularSpeed);
  // Taken after placement, so being snapped onto the mesh doesn't show up as velocity.
  const Vector3 start = agent.position;

  // Corners the agent already stands on are behind it.
  while (agent.hasPath() &&
         Vector3::distance(agent.position, agent.corners_[agent.nextCorner_]) <= kCornerReached) {
    ++agent.nextCorner_;
  }
  if (!agent.hasPath()) {
    agent.wantsPath_ = false;
    agent.currentSpeed_ = 0.0f;
    agent.velocity_ = Vector3::zero();
    agent.desiredVelocity_ = Vector3::zero();
    return;
  }

  // Distance left before the agent should halt, and the fastest speed from which braking at
  // `acceleration` still halts it there.
  const float left = std::max(0.0f, agent.remainingDistance() - stoppingDistance);
  // From v² = 2as: at 8 m/s² with 1 m left the limit is 4 m/s, with 0.25 m left it is 2 m/s.
  const float brakingLimit = std::sqrt(2.0f * acceleration * left);
  float desiredSpeed = left > 0.0f ? maxSpeed : 0.0f;
  if (agent.autoBraking) desiredSpeed = std::min(desiredSpeed, brakingLimit);
  const Vector3 heading = (agent.corners_[agent.nextCorner_] - agent.position).normalized();
  agent.desiredVelocity_ = heading * desiredSpeed;

  float speed = std::min(agent.currentSpeed_, maxSpeed);
  if (agent.isStopped) {
    // Stopping brakes at the normal rate and keeps the corners, so the agent may coast a little
    // further along its path.
    speed = math::moveTowards(speed, 0.0f, acceleration * dt);
  } else {
    speed = math::moveTowards(speed, desiredSpeed, acceleration * dt);
    // moveTowards() alone may brake too little in one frame: from 3.5 m/s at 8 m/s² and 0.02 s it
    // reaches 3.34, though the limit may already be 2.
    if (agent.autoBraking) speed = std::min(speed, brakingLimit);
  }

  // Walk the corners; never past the point where the agent should halt.
  float travel = std::min(speed * dt, left);
  MeshPoint at{static_cast<dtPolyRef>(agent.polygon_), agent.position};
  bool blocked = false;
  // One frame may pass several corners: with 0.5 m to travel and a corner 0.2 m away, the agent
  // goes to the corner and spends 0.3 m on the next leg.
  while (travel > 0.0f && agent.hasPath()) {
    const Vector3 corner = agent.corners_[agent.nextCorner_];
    const float toCorner = Vector3::distance(at.position, corner);
    // When this is false, toCorner exceeds travel by more than the tolerance, so the division
    // below can't be by zero.
    const bool reachesCorner = travel >= toCorner - kCornerReached;
    const Vector3 target =
        reachesCorner ? corner : at.position + (corner - at.position) * (travel / toCorner);
    const MeshPoint moved = moveInSteps(mesh, at, target);
    travel -= reachesCorner ? toCorner : travel;
    at = moved;
    // Height is left out because the straight line between corners may run above or below the
    // surface the agent follows.
    if (horizontalDistance(moved.position, target) > kBlocked) {
      blocked = true;
      break;
    }
    if (reachesCorner) ++agent.nextCorner_;
  }
  // Stored before any new plan below, which starts from these two. Updating placedAt_ as well
  // keeps the next step from taking this walk for an outside move.
  agent.position = at.position;
  agent.polygon_ = at.polygon;
  agent.placedAt_ = agent.position;
  agent.currentSpeed_ = speed;

  if (!agent.hasPath()) {
    // At the end of the path: arrived.
    agent.wantsPath_ = false;
    agent.currentSpeed_ = 0.0f;
    agent.desiredVelocity_ = Vector3::zero();
  } else if (blocked) {
    // Pushed off the corners by an edge: find the way again from here.
    agent.plan(mesh);
  } else if (stoppingDistance > 0.0f &&
             agent.remainingDistance() <= stoppingDistance + kCornerReached) {
    // Halted within the stopping distance, the agent keeps its path and its wish for one, so it
    // plans again if it is pushed away.
    agent.currentSpeed_ = 0.0f;
  }

  // Measured from the ground really covered, so an agent held by an edge reports less than its
  // speed.
  agent.velocity_ = dt > 0.0f ? (agent.position - start) / dt : Vector3::zero();
  const Vector3 flat{agent.velocity_.x, 0.0f, agent.velocity_.z};
  // Below about 0.001 m/s there is no reliable direction to face. Otherwise the turn is capped per
  // frame: 120 degrees per second over 0.02 s allows 2.4 degrees.
  if (flat.sqrMagnitude() > 1e-6f) {
    agent.rotation =
        Quaternion::rotateTowards(agent.rotation, Quaternion::lookRotation(flat), turnRate * dt);
  }
}

}  // namespace engine
