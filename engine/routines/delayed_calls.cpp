/*
 * Keeps a list of pending operation calls and fires those that are due when dispatchDue runs.
 * Scheduling appends and cancelling just marks an entry done; dispatchDue alone removes entries,
 * at its end. That keeps list positions valid while invoked operations schedule or cancel calls
 * themselves.
 */
#include "engine/routines/delayed_calls.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

bool DelayedCalls::schedule(Component& host, std::string_view operation, float delay,
                            float repeatRate) {
  const OperationInfo* op = host.type().findOperation(operation);
  if (!op) {
    logError("{} on '{}' has no operation '{}' to call later", host.type().name,
             host.gameObject().name(), operation);
    return false;
  }
  // A negative delay becomes 0. An infinite or NaN rate becomes -1, which makes it a single call.
  delay = std::max(0.0f, math::finiteOr(delay, 0.0f));
  repeatRate = std::isfinite(repeatRate) ? repeatRate : -1.0f;
  // The host is stored twice: the Ref tells at dispatch whether it still exists, the plain pointer
  // is just compared to match entries.
  calls_.push_back({&host, &host, std::string(operation), time_.frameTime() + delay, repeatRate,
                    time_.frameCount(), nextOrder_++});
  return true;
}

void DelayedCalls::cancel(const Component& host) {
  for (Call& c : calls_)
    if (c.hostKey == &host) c.done = true;
}

void DelayedCalls::cancel(const Component& host, std::string_view operation) {
  for (Call& c : calls_)
    if (c.hostKey == &host && c.operation == operation) c.done = true;
}

bool DelayedCalls::isPending(const Component& host, std::string_view operation) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
    return !c.done && c.hostKey == &host && c.operation == operation;
  });
}

bool DelayedCalls::isPending(const Component& host) const {
  return std::any_of(calls_.begin(), calls_.end(),
                     [&](const Call& c) { return !c.done && c.hostKey == &host; });
}

size_t DelayedCalls::count() const {
  return static_cast<size_t>(
      std::count_if(calls_.begin(), calls_.end(), [](const Call& c) { return !c.done; }));
}

void DelayedCalls::dispatchDue() {
  const double now = time_.frameTime();
  const int64_t frame = time_.frameCount();
  std::vector<size_t> due;
  for (size_t i = 0; i < calls_.size(); ++i) {
    const Call& c = calls_[i];
    if (!c.done && frame > c.madeInFrame && now >= c.due) due.push_back(i);
  }
  std::sort(due.begin(), due.end(), [&](size_t a, size_t b) {
    return calls_[a].due != calls_[b].due ? calls_[a].due < calls_[b].due
                                          : calls_[a].order < calls_[b].order;
  });
  for (size_t i : due) {
    // Index, not reference: a call may schedule more and grow the list.
    if (calls_[i].done) continue;
    Component* host = calls_[i].host.get();
    if (!host) {
      calls_[i].done = true;
      continue;
    }
    if (calls_[i].repeatRate < 0) {
      // Marked before the call, so the operation no longer sees itself as pending and can schedule
      // itself anew.
      calls_[i].done = true;
    } else {
      // A rate of 0 repeats once per frame, never twice in one.
      calls_[i].due = std::max(calls_[i].due + calls_[i].repeatRate, now);
      calls_[i].madeInFrame = calls_[i].repeatRate > 0 ? calls_[i].madeInFrame : frame;
    }
    // Copied because the call may grow the list and move the stored string.
    const std::string operation = calls_[i].operation;
    host->invoke(operation);
  }
  std::erase_if(calls_, [](const Call& c) { return c.done; });
}

}  // namespace engine
