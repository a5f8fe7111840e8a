#pragma once
// The navigation agent of a character or of the player's body: walks its object along paths
// on the level's navigation mesh, once per frame after the updates (NavSystem).
//
// The agent follows its object: if something else moves the object (a teleport, a physics
// body), the next step takes the agent up from there and plans again toward its destination.
// With updatePosition off the agent never moves the object; read desiredVelocity() and move
// the body yourself.

#include "engine/core/component.h"
#include "engine/nav/nav_agent_state.h"

namespace engine {

class NavAgent : public Component {
  KESTREL_COMPONENT(NavAgent)

 public:
  // Tuning, settable from scene files under these names.
  float speed = 3.5f;             // metres per second
  float acceleration = 8.0f;      // metres per second squared, speeding up and braking
  float angularSpeed = 120.0f;    // degrees per second
  float stoppingDistance = 0.0f;  // metres short of the path's end at which the agent halts
  bool autoBraking = true;        // brake so as to halt at the end, not at full speed
  // Halts the agent on its path; clearing it carries on. Setting a destination, disabling and
  // enabling leave it as it is.
  bool isStopped = false;
  float baseOffset = 0.0f;  // metres from the mesh surface up to the object's origin
  bool updatePosition = true;
  bool updateRotation = true;

  static void reflect(TypeBuilder& t);

  // Plans the path at once: remainingDistance() and hasPath() are right on return. False,
  // with no path, when the agent is disabled, off the mesh, or `target` is far from it.
  bool setDestination(Vector3 target);
  // Exactly the point last given to setDestination(); before the first, where the object is.
  Vector3 destination() const;
  // Metres along the path to its end; 0 without a path.
  float remainingDistance() const { return state_.remainingDistance(); }
  bool hasPath() const { return state_.hasPath(); }
  NavPathStatus pathStatus() const { return state_.pathStatus(); }
  bool isOnNavMesh() const { return state_.isOnNavMesh(); }
  Vector3 velocity() const { return state_.velocity(); }
  Vector3 desiredVelocity() const { return state_.desiredVelocity(); }
  // The next corner of the path.
  Vector3 steeringTarget() const { return state_.steeringTarget() + Vector3{0, baseOffset, 0}; }
  // Moves the agent and its object to the mesh point nearest to `position`, without a path.
  bool warp(Vector3 position);
  void resetPath() { state_.resetPath(); }

  // One frame of walking; the NavSystem calls it.
  void step(const NavMesh& mesh, float dt);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  // Tuning and pose from the component and its object into the state, and back.
  void pull();
  void push();
  bool usable(const char* what);

  NavAgentState state_;
  Vector3 destination_ = Vector3::zero();
  bool destinationSet_ = false;
  bool reportedInactive_ = false;
};

}  // namespace engine
