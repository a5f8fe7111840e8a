// Frame dispatch and routine resumption against plain loops.
//   ratio of interest: BM_ComponentUpdateDispatch / BM_PlainVirtualLoop (goal <= 1.5)

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/runtime.h"

namespace {

using namespace engine;

constexpr int kCount = 10000;

class Ticker : public Component {
  KESTREL_COMPONENT(Ticker)

 public:
  int ticks = 0;

 protected:
  void update() override { benchmark::DoNotOptimize(++ticks); }
};

// The baseline: a plain loop of virtual calls on the very same components,
// so both sides touch the same memory and only the dispatch differs.
class PlainTicker : public Ticker {
  KESTREL_COMPONENT(PlainTicker)

 public:
  virtual void tick() { benchmark::DoNotOptimize(++ticks); }
};

// A second override, so the loop's calls are real virtual calls and not
// inlined increments of the one implementation the compiler can see.
class OtherPlainTicker : public PlainTicker {
  KESTREL_COMPONENT(OtherPlainTicker)

 public:
  void tick() override { benchmark::DoNotOptimize(ticks += 2); }
};

void BM_PlainVirtualLoop(benchmark::State& state) {
  Runtime rt;
  std::vector<PlainTicker*> objects;
  for (int i = 0; i < kCount - 1; ++i)
    objects.push_back(&rt.activeScene().createObject("t").addComponent<PlainTicker>());
  objects.push_back(&rt.activeScene().createObject("t").addComponent<OtherPlainTicker>());
  for (auto _ : state)
    for (PlainTicker* o : objects) o->tick();
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PlainVirtualLoop);

// A whole frame of 10,000 updating components (no other work in the frame).
void BM_ComponentUpdateDispatch(benchmark::State& state) {
  Runtime rt;
  for (int i = 0; i < kCount; ++i) rt.activeScene().createObject("t").addComponent<Ticker>();
  rt.step(0.0f);
  for (auto _ : state) rt.step(0.0f);
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ComponentUpdateDispatch);

class Waiter : public Component {
  KESTREL_COMPONENT(Waiter)

 public:
  TimedRoutine loop() {
    for (;;) co_await waitFrame();
  }
};

// 10,000 routines that each resume once per frame.
void BM_ResumeRoutines(benchmark::State& state) {
  Runtime rt;
  for (int i = 0; i < kCount; ++i) {
    Waiter& w = rt.activeScene().createObject("w").addComponent<Waiter>();
    w.startRoutine("loop", w.loop());
  }
  for (auto _ : state) rt.step(0.016f);
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ResumeRoutines);

// A plain loop resuming 10,000 bare coroutine handles: the floor for the above.
struct Bare {
  struct promise_type {
    Bare get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}
  };
  std::coroutine_handle<promise_type> h;
};
Bare bareLoop() {
  for (;;) co_await std::suspend_always{};
}
void BM_ResumeBareCoroutines(benchmark::State& state) {
  std::vector<Bare> all;
  for (int i = 0; i < kCount; ++i) all.push_back(bareLoop());
  for (auto _ : state)
    for (auto& b : all) b.h.resume();
  for (auto& b : all) b.h.destroy();
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ResumeBareCoroutines);

}  // namespace
