#pragma once
// One agent walking on a navigation mesh, as plain state plus a step function. The NavAgent
// component wraps this; tests and tools can use it without any scene.
//
// Paths are planned at once: right after setDestination() the path, remainingDistance() and
// hasPath() already describe the new route. The agent follows the path's corners exactly,
// speeding up and braking at `acceleration`, and turns to face its motion at `angularSpeed`.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

class NavAgentState {
 public:
  // Tuning, read at every step.
  float speed = 3.5f;             // metres per second, the most the agent moves at
  float acceleration = 8.0f;      // metres per second squared, speeding up and braking
  float angularSpeed = 120.0f;    // degrees per second that the facing turns
  float stoppingDistance = 0.0f;  // metres short of the path's end at which the agent halts
  bool autoBraking = true;        // brake so as to halt at the end instead of at full speed
  // Halts the agent where it is (braking at `acceleration`); it keeps its path and carries on
  // when cleared. Setting a destination does not clear it.
  bool isStopped = false;
  std::string name;  // who this is, for log lines

  // Where the agent stands and faces. The step writes both. The owner may also move
  // `position` between steps: the next step takes the agent up from there, as if warped,
  // and plans again toward the destination it had.
  Vector3 position = Vector3::zero();
  Quaternion rotation = Quaternion::identity();

  // Plans a path from the agent to the mesh point nearest to `target`. False when there is
  // none (no mesh, agent off the mesh, target far from it): the agent then has no path.
  // destination() returns `target` either way.
  bool setDestination(const NavMesh& mesh, Vector3 target);
  // Puts the agent on the mesh at the point nearest to `target`, without a path and at rest.
  // False, and nothing changes, when `target` is not on or near the mesh.
  bool warp(const NavMesh& mesh, Vector3 target);
  // Drops the path; the agent brakes to a halt where it is.
  void resetPath();

  // Exactly the point last given to setDestination(); zero before the first.
  Vector3 destination() const { return destination_; }
  bool hasPath() const { return nextCorner_ < corners_.size(); }
  NavPathStatus pathStatus() const { return status_; }
  // Metres along the path from the agent to its end; 0 without a path.
  float remainingDistance() const;
  // The corners still ahead, the next one first and the path's end last.
  std::span<const Vector3> remainingCorners() const;
  // The corner the agent is heading for, or its position without a path.
  Vector3 steeringTarget() const { return hasPath() ? corners_[nextCorner_] : position; }
  bool isOnNavMesh() const { return placed_; }
  // Metres per second the agent actually moved during the last step.
  Vector3 velocity() const { return velocity_; }
  // Metres per second it would like to move at along its path (braking included), whether or
  // not it is stopped, so a controller that moves the body itself can steer by it.
  Vector3 desiredVelocity() const { return desiredVelocity_; }

 private:
  friend void stepNavAgent(NavAgentState& agent, const NavMesh& mesh, float dt);

  // Binds the agent to `mesh` at its position if it is not already; false when it cannot.
  bool ensurePlaced(const NavMesh& mesh);
  void unplace();
  bool plan(const NavMesh& mesh);
  void clearPath();

  Vector3 destination_ = Vector3::zero();
  NavPathStatus status_ = NavPathStatus::None;
  std::vector<Vector3> corners_;  // the whole path; corners_[nextCorner_] is next
  std::size_t nextCorner_ = 0;
  bool wantsPath_ = false;  // plan again when the agent is placed anew
  bool placed_ = false;
  std::uint64_t polygon_ = 0;           // the mesh polygon under the agent
  std::uint64_t meshId_ = 0;            // the mesh build the polygon belongs to
  Vector3 placedAt_ = Vector3::zero();  // position as the agent last left it
  float currentSpeed_ = 0.0f;
  Vector3 velocity_ = Vector3::zero();
  Vector3 desiredVelocity_ = Vector3::zero();
  bool reportedNoMesh_ = false;
  bool reportedOffMesh_ = false;
  bool reportedBadTarget_ = false;
};

// Moves the agent along its path for `dt` seconds. Safe with an empty mesh, an agent off the
// mesh, a stopped agent, or dt <= 0 (which only places the agent).
void stepNavAgent(NavAgentState& agent, const NavMesh& mesh, float dt);

}  // namespace engine
