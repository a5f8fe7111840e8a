#pragma once
// Runs the TimedRoutines of one runtime. Owned by the Runtime; components
// reach it through Component::startRoutine and friends.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/routines/timed_routine.h"

namespace engine {

class Component;
class Time;

namespace detail {
struct RoutineRecord {
  RoutineScheduler* scheduler = nullptr;
  uint64_t id = 0;
  Component* host = nullptr;  // cleared when the host stops all its routines
  std::string name;
  TimedRoutine::Handle handle;
  RoutineRecord* parent = nullptr;  // the routine awaiting this one
  RoutineRecord* child = nullptr;   // the routine this one awaits
  bool running = false;
  bool finished = false;  // completed or stopped; swept after the phase
};
}  // namespace detail

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time) : time_(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs `routine` synchronously to its first wait. The id is 0 when it
  // finished in that first run.
  RoutineId start(Component& host, std::string name, TimedRoutine routine);
  void stop(RoutineId id);
  void stop(const Component& host, std::string_view name);
  void stopAll(const Component& host);
  bool isRunning(const Component& host, std::string_view name) const;
  size_t count() const;

  // The routine phase of a frame: resumes every routine whose wait is over.
  void resumeDue();

  const Time& time() const { return time_; }

 private:
  friend struct TimedRoutine::promise_type;
  detail::RoutineRecord* startRecord(Component* host, std::string name, TimedRoutine routine,
                                     detail::RoutineRecord* parent);
  void resume(detail::RoutineRecord& r);
  void finish(detail::RoutineRecord& r);
  void sweep();
  struct PhaseGuard;

  const Time& time_;
  std::vector<std::unique_ptr<detail::RoutineRecord>> records_;
  uint64_t nextId_ = 1;
  int resumeDepth_ = 0;
  size_t finishedSinceSweep_ = 0;
};

}  // namespace engine
