#pragma once
// DelayedCall: a named operation of a component, called after a delay of
// scaled time, once or repeating. Several pending calls of one name all fire.
// A call scheduled while calls are being dispatched fires on a later frame,
// even with delay 0. Disabling a component does not cancel its calls (they
// are cancelled explicitly, or when the component is destroyed).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"

namespace engine {

class Component;
class Time;

class DelayedCalls {
 public:
  explicit DelayedCalls(const Time& time) : time_(time) {}

  // `repeatRate` < 0: once. Unknown operation names are refused with a log line.
  bool schedule(Component& host, std::string_view operation, float delay, float repeatRate = -1);
  void cancel(const Component& host);
  void cancel(const Component& host, std::string_view operation);
  bool isPending(const Component& host, std::string_view operation) const;
  bool isPending(const Component& host) const;
  size_t count() const;

  // Fires every call that is due, in the order they fall due.
  void dispatchDue();

 private:
  struct Call {
    Ref<Component> host;
    const Component* hostKey;
    std::string operation;
    double due;        // s of scaled time
    float repeatRate;  // s; < 0 for a single call
    int64_t madeInFrame;
    uint64_t order;
    bool done = false;
  };
  const Time& time_;
  std::vector<Call> calls_;
  uint64_t nextOrder_ = 0;
};

}  // namespace engine
