#pragma once
// TimedRoutine: a C++20 coroutine owned by a live component.
//
//   TimedRoutine Door::swing() {
//     co_await waitSeconds(2);      // scaled time: stands still at time scale 0
//     co_await waitRealSeconds(1);  // unscaled time
//     co_await waitFrame();         // the next frame's routine phase
//     co_await creak();             // another routine, started as a child
//   }
//   startRoutine("swing", swing());
//
// Starting runs the routine synchronously to its first wait. A wait of 0
// still yields one frame. A routine object runs once: starting or awaiting it
// a second time, or resuming its handle by hand, is a programmer error. Routines resume after the
// frame updates, and stop when stopped by name, all at once, or when their component is disabled or
// destroyed; stopping one stops the child it awaits.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

#include "engine/core/assert.h"

namespace engine {

class RoutineScheduler;
namespace detail {
struct RoutineRecord;
}

struct WaitSeconds {
  float seconds;
};
struct WaitRealSeconds {
  float seconds;
};
struct WaitFrame {};

inline WaitSeconds waitSeconds(float s) { return {s}; }
inline WaitRealSeconds waitRealSeconds(float s) { return {s}; }
inline WaitFrame waitFrame() { return {}; }

class TimedRoutine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  TimedRoutine() = default;
  TimedRoutine(TimedRoutine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  TimedRoutine& operator=(TimedRoutine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~TimedRoutine() { reset(); }

  explicit operator bool() const { return static_cast<bool>(h_); }
  Handle release() { return std::exchange(h_, {}); }

  enum class Wait { None, Scaled, Real, Frame, Child };

  struct promise_type {
    Wait wait = Wait::None;
    double until = 0;  // s, on the clock the wait uses
    int64_t fromFrame = 0;
    detail::RoutineRecord* record = nullptr;
    TimedRoutine* pendingChild = nullptr;

    TimedRoutine get_return_object() { return TimedRoutine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always await_transform(WaitSeconds w);
    std::suspend_always await_transform(WaitRealSeconds w);
    std::suspend_always await_transform(WaitFrame);
    struct ChildAwaiter {
      promise_type& parent;
      Handle child;  // owned until the scheduler takes it
      bool await_ready() const noexcept { return !child; }
      bool await_suspend(Handle) noexcept;
      void await_resume() const noexcept {}
    };
    ChildAwaiter await_transform(TimedRoutine&& child);

    std::exception_ptr error;
  };

 private:
  friend class RoutineScheduler;
  explicit TimedRoutine(Handle h) : h_(h) {}
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

inline TimedRoutine::promise_type::ChildAwaiter TimedRoutine::promise_type::await_transform(
    TimedRoutine&& child) {
  KESTREL_ASSERT(child, "awaiting an empty TimedRoutine: one already started or awaited");
  return {*this, child.release()};
}

// Identifies one started routine; 0 is none.
struct RoutineId {
  uint64_t value = 0;
  bool operator==(const RoutineId&) const = default;
  explicit operator bool() const { return value != 0; }
};

}  // namespace engine
