/*
 * Runs coroutines bound to a component, resuming them from one phase per frame. An await stores in
 * the promise what the routine waits for; resumeDue compares that with the clock and resumes what
 * is ready. An awaited routine becomes a record of its own, linked to its parent both ways, and
 * its end lets the parent go on. Finished records stay in the list until the outermost loop or run
 * ends, so pointers and indices hold while routines start and stop one another.
 */
#include "engine/routines/routine_scheduler.h"

#include <algorithm>

#include "engine/core/assert.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

using detail::RoutineRecord;

namespace {
constexpr const char* kResumedByHand =
    "a TimedRoutine resumed by hand: only its scheduler runs it (start it with startRoutine)";
}

// ---- awaiting ----

std::suspend_always TimedRoutine::promise_type::await_transform(WaitSeconds w) {
  // The record is bound by startRecord before the first resume; without it there is no clock to
  // read.
  KESTREL_ASSERT(record, kResumedByHand);
  const Time& t = record->scheduler->time();
  wait = Wait::Scaled;
  until = t.frameTime() + std::max(0.0f, math::finiteOr(w.seconds, 0.0f));
  // The frame is kept so that even a wait of 0 s lasts until a later frame: begun in frame 10, it
  // ends in frame 11 at the earliest.
  fromFrame = t.frameCount();
  return {};
}

std::suspend_always TimedRoutine::promise_type::await_transform(WaitRealSeconds w) {
  KESTREL_ASSERT(record, kResumedByHand);
  const Time& t = record->scheduler->time();
  wait = Wait::Real;
  // Measured on the unscaled clock, so resumeDue must compare it with frameUnscaledTime and not
  // with frameTime.
  until = t.frameUnscaledTime() + std::max(0.0f, math::finiteOr(w.seconds, 0.0f));
  fromFrame = t.frameCount();
  return {};
}

std::suspend_always TimedRoutine::promise_type::await_transform(WaitFrame) {
  KESTREL_ASSERT(record, kResumedByHand);
  wait = Wait::Frame;
  fromFrame = record->scheduler->time().frameCount();
  return {};
}

bool TimedRoutine::promise_type::ChildAwaiter::await_suspend(Handle) noexcept {
  RoutineRecord* self = parent.record;
  // The child takes over the parent's host and name, and the exchange empties the awaiter, so the
  // record is the sole owner of the child's coroutine frame. The child runs to its first wait
  // inside this call, while the parent is still marked running.
  RoutineRecord* child = self->scheduler->startRecord(
      self->host, self->name, TimedRoutine(std::exchange(this->child, {})), self);
  if (!child) return false;  // finished in its first run: carry on at once
  parent.wait = Wait::Child;
  return true;
}

// ---- scheduler ----

// Keeps the record list stable while a loop finishes records.
struct RoutineScheduler::PhaseGuard {
  // Guards nest by counting; the sweep waits for the count to return to 0, so an inner guard
  // cannot remove records an outer loop is still using.
  RoutineScheduler& s;
  explicit PhaseGuard(RoutineScheduler& scheduler) : s(scheduler) { ++s.resumeDepth_; }
  ~PhaseGuard() {
    if (--s.resumeDepth_ == 0) s.sweep();
  }
};

RoutineScheduler::~RoutineScheduler() {
  // Parents and children have separate records, each with its own frame, so a flat loop destroys
  // them all without following links.
  for (auto& r : records_)
    if (r->handle) r->handle.destroy();
}

RoutineId RoutineScheduler::start(Component& host, std::string name, TimedRoutine routine) {
  KESTREL_ASSERT(routine, "starting an empty TimedRoutine: one already started or awaited");
  RoutineRecord* r = startRecord(&host, std::move(name), std::move(routine), nullptr);
  return r ? RoutineId{r->id} : RoutineId{};
}

RoutineRecord* RoutineScheduler::startRecord(Component* host, std::string name,
                                             TimedRoutine routine, RoutineRecord* parent) {
  if (!routine) return nullptr;
  auto owned = std::make_unique<RoutineRecord>();
  RoutineRecord* r = owned.get();
  r->scheduler = this;
  r->id = nextId_++;
  r->host = host;
  r->name = std::move(name);
  r->handle = routine.release();
  // Must come before the first resume, as the awaits in the body reach the scheduler through this
  // pointer.
  r->handle.promise().record = r;
  r->parent = parent;
  if (parent) parent->child = r;
  // The list holds pointers to records, so r stays valid when the list grows during the run below.
  records_.push_back(std::move(owned));
  // Keeps the record alive past resume(), so that its finished flag can still be read if the
  // routine ended in its first run.
  PhaseGuard guard(*this);
  resume(*r);
  if (r->finished) {
    if (parent) parent->child = nullptr;
    return nullptr;
  }
  return r;
}

// Runs a routine to its next wait or its end, then deals with the outcome. Callers hold a
// PhaseGuard, which keeps r and its parent in memory throughout.
void RoutineScheduler::resume(RoutineRecord& r) {
  KESTREL_ASSERT(!r.running, "a TimedRoutine resumed while it runs");
  KESTREL_ASSERT(r.handle && !r.handle.done(), "a TimedRoutine resumed after it finished");
  r.running = true;
  ++resumeDepth_;
  r.handle.resume();
  --resumeDepth_;
  r.running = false;
  auto& promise = r.handle.promise();
  // The exception ends this routine alone: it is logged here and goes no further. A parent already
  // waiting on it is picked up by resumeDue, which finds the child gone.
  if (promise.error) {
    try {
      std::rethrow_exception(promise.error);
    } catch (const std::exception& e) {
      logError("routine '{}' stopped by an exception: {}", r.name, e.what());
    } catch (...) {
      logError("routine '{}' stopped by an exception", r.name);
    }
    promise.error = nullptr;
    finish(r);
    return;
  }
  // The finished flag without done() means the routine was stopped during its own run. finish()
  // had to leave the frame then, and this second call destroys it.
  if (r.handle.done() || r.finished) {
    // Read first, because finish() clears the link.
    RoutineRecord* parent = r.parent;
    finish(r);
    // A parent waiting on this routine goes on in the same phase.
    if (parent && !parent->finished && !parent->running && parent->child == nullptr &&
        parent->handle.promise().wait == TimedRoutine::Wait::Child) {
      parent->handle.promise().wait = TimedRoutine::Wait::None;
      // Recursive, so a chain of routines that end one after another unwinds within one phase.
      resume(*parent);
    }
  }
}

// Ends a routine and whatever it awaits, without resuming a parent. May run twice on one record.
void RoutineScheduler::finish(RoutineRecord& r) {
  if (r.child) {
    RoutineRecord* c = r.child;
    // Both links are cut before the recursion, so the child's own finish() does not reach back
    // into this record.
    r.child = nullptr;
    c->parent = nullptr;
    finish(*c);
  }
  if (r.parent && r.parent->child == &r) r.parent->child = nullptr;
  r.parent = nullptr;
  // Counted on the first call only, since a routine stopped while running comes through here
  // again.
  if (!r.finished) ++finishedSinceSweep_;
  r.finished = true;
  // A frame can only be destroyed while it is suspended; a running one is
  // destroyed by the sweep once it has suspended.
  if (!r.running && r.handle) {
    r.handle.destroy();
    r.handle = {};
  }
  if (resumeDepth_ == 0) sweep();
}

void RoutineScheduler::sweep() {
  if (finishedSinceSweep_ == 0) return;
  // Reset before the pass because the pass itself counts the records it has to leave.
  finishedSinceSweep_ = 0;
  std::erase_if(records_, [this](const std::unique_ptr<RoutineRecord>& r) {
    if (!r->finished) return false;
    if (r->running) {
      ++finishedSinceSweep_;  // swept once it has suspended
      return false;
    }
    if (r->handle) r->handle.destroy();
    return true;
  });
}

// Ids start at 1, so the 0 given for a routine that finished in its first run matches nothing.
void RoutineScheduler::stop(RoutineId id) {
  PhaseGuard guard(*this);
  for (size_t i = 0; i < records_.size(); ++i)
    if (records_[i]->id == id.value && !records_[i]->finished) finish(*records_[i]);
}

void RoutineScheduler::stop(const Component& host, std::string_view name) {
  PhaseGuard guard(*this);
  for (size_t i = 0; i < records_.size(); ++i) {
    RoutineRecord& r = *records_[i];
    // Children carry their parent's name; stopping the parent stops them.
    if (r.host == &host && !r.finished && r.parent == nullptr && r.name == name) finish(r);
  }
}

void RoutineScheduler::stopAll(const Component& host) {
  PhaseGuard guard(*this);
  for (size_t i = 0; i < records_.size(); ++i) {
    RoutineRecord& r = *records_[i];
    // Finishing a parent also finishes its child, which the finished test then skips when the loop
    // reaches it.
    if (r.host == &host && !r.finished) finish(r);
  }
}

// Running here means not finished, so a routine in the middle of a wait counts too.
bool RoutineScheduler::isRunning(const Component& host, std::string_view name) const {
  return std::any_of(records_.begin(), records_.end(), [&](const auto& r) {
    return r->host == &host && !r->finished && r->name == name;
  });
}

// Awaited routines count as well: one that waits on a child adds 2.
size_t RoutineScheduler::count() const {
  return static_cast<size_t>(
      std::count_if(records_.begin(), records_.end(), [](const auto& r) { return !r->finished; }));
}

void RoutineScheduler::resumeDue() {
  const int64_t frame = time_.frameCount();
  PhaseGuard guard(*this);
  // Routines started during this phase have just run to their first wait and
  // sit at the end of the list; their waits are not over this frame.
  for (size_t i = 0; i < records_.size(); ++i) {
    // The reference survives resume() even if new routines grow the list, as records are held by
    // pointer.
    RoutineRecord& r = *records_[i];
    if (r.finished || r.running || !r.handle) continue;
    const auto& p = r.handle.promise();
    bool due = false;
    switch (p.wait) {
      case TimedRoutine::Wait::Scaled:
        // A wait of 0.5 s begun at 1.0 ends on the first later frame whose time is 1.5 or more, so
        // it can run long but not short.
        due = frame > p.fromFrame && time_.frameTime() >= p.until;
        break;
      case TimedRoutine::Wait::Real:
        due = frame > p.fromFrame && time_.frameUnscaledTime() >= p.until;
        break;
      case TimedRoutine::Wait::Frame:
        due = frame > p.fromFrame;
        break;
      case TimedRoutine::Wait::Child:
        // A child that completes resumes its parent directly from resume(). This case serves a
        // parent whose child ended by an exception.
        due = r.child == nullptr;
        break;
      case TimedRoutine::Wait::None:
        due = true;
        break;
    }
    if (due) resume(r);
  }
}

}  // namespace engine
