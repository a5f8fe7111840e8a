#pragma once
// The navigation-only baseline of the enemy benchmarks: plain agents walking
// back and forth between two points each, as a crowd of characters would.

#include <vector>

#include "engine/core/runtime.h"
#include "engine/nav/nav_agent.h"

namespace kestrel::bench {

class ShuttleWalkers {
 public:
  ShuttleWalkers(engine::Runtime& rt, const std::vector<engine::Vector3>& starts, float speed,
                 float acceleration) {
    for (const engine::Vector3& at : starts) {
      engine::GameObject& o = rt.activeScene().createObject("Walker");
      o.transform().setPosition(at);
      auto& agent = o.addComponent<engine::NavAgent>();
      agent.speed = speed;
      agent.acceleration = acceleration;
      walkers_.push_back(
          {&agent, at + engine::Vector3{1.5f, 0, -3}, at + engine::Vector3{-1.5f, 0, -6}});
      agent.setDestination(walkers_.back().a);
    }
  }
  // Sends every walker that arrived back to its other point.
  void turnArrived() {
    for (Walker& w : walkers_)
      if (w.agent->remainingDistance() <= 0.5f)
        w.agent->setDestination(w.agent->destination() == w.a ? w.b : w.a);
  }

 private:
  struct Walker {
    engine::NavAgent* agent;
    engine::Vector3 a, b;
  };
  std::vector<Walker> walkers_;
};

}  // namespace kestrel::bench
