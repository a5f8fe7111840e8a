/*
 * Runs the game frame by frame and carries components from awake to destruction. step() moves the
 * clock, then runs fixed steps, updates, routines, delayed calls, late updates and scheduled
 * destroys in a set order, with system hooks between them. Enabling a component queues it for a
 * sorted list per kind of call; during a dispatch, additions wait and removals only blank their
 * entry, so the loop's indices hold. Objects live in the active scene or in a persistent one that
 * scene changes leave alone.
 */
#include "engine/core/runtime.h"

#include <algorithm>

#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace engine {

Runtime::Runtime(RuntimeConfig config)
    : config_(config), random_(config.seed), routines_(time_), delayedCalls_(time_) {
  time_.nominalFixedDeltaTime_ = Time::kDefaultFixedDeltaTime;
  time_.setFixedDeltaTime(config.fixedDeltaTime);
  time_.nominalFixedDeltaTime_ = time_.fixedDeltaTime_;
  persistent_ = makeScene("DontDestroyOnLoad", -1);
  persistent_->setLive(true);
  active_ = makeScene("Untitled", -1);
  active_->setLive(true);
}

Runtime::~Runtime() {
  // Scenes go before systems, so the systems still exist while the objects' destructors run.
  active_.reset();
  persistent_.reset();
  systems_.clear();
}

std::unique_ptr<Scene> Runtime::makeScene(std::string name, int buildIndex) {
  return std::make_unique<Scene>(*this, std::move(name), buildIndex);
}

void Runtime::dontDestroyOnLoad(GameObject& object) {
  KESTREL_ASSERT(&object.runtime() == this, "keeping an object of another Runtime");
  GameObject& root = object.transform().root().gameObject();
  if (&root.scene() == persistent_.get()) return;
  root.scene().removeRoot(root);
  root.scene().moveTo(root, *persistent_);
  persistent_->addRoot(root);
  root.refreshActive();
}

void Runtime::replaceActiveScene(std::unique_ptr<Scene> next) {
  // Systems hear sceneUnloading while the old objects still exist and sceneUnloaded once they have
  // been destroyed. The next scene goes live only after the clock is reset, and sceneLoaded comes
  // last.
  eachSystem([&](System& s) { s.sceneUnloading(*active_); });
  active_->destroyAllNow();
  eachSystem([](System& s) { s.sceneUnloaded(); });
  active_ = std::move(next);
  time_.levelLoadTime_ = time_.time_;
  // A mission left in slow motion must not slow the next one.
  time_.restoreFixedDeltaTime();
  // Physics steps fall on the same frames of a scene as in a fresh game, so a
  // mission played after another plays (and replays) as it does on its own.
  time_.fixedAccumulator_ = 0;
  active_->setLive(true);
  eachSystem([&](System& s) { s.sceneLoaded(*active_); });
}

GameObject* Runtime::find(std::string_view nameOrPath) const {
  if (GameObject* o = active_->find(nameOrPath)) return o;
  return persistent_->find(nameOrPath);
}

GameObject* Runtime::findWithTag(std::string_view tag) const {
  if (GameObject* o = active_->findWithTag(tag)) return o;
  return persistent_->findWithTag(tag);
}

std::vector<GameObject*> Runtime::findAllWithTag(std::string_view tag) const {
  auto out = active_->findAllWithTag(tag);
  auto more = persistent_->findAllWithTag(tag);
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

void Runtime::addSystem(std::type_index id, std::unique_ptr<System> system) {
  const int order = system->order();
  // Goes before the first system of a higher order, so equal orders run in the order they were
  // added.
  const auto at = std::find_if(systems_.begin(), systems_.end(),
                               [&](const SystemEntry& e) { return e.system->order() > order; });
  systems_.insert(at, SystemEntry{id, std::move(system)});
}

// ---- lifecycle ----

void Runtime::activateComponent(Component& c) {
  if (!c.awoken_) {
    c.awoken_ = true;
    c.awake();
  }
  // awake() may destroy, disable or deactivate its own component, so the state is checked after
  // it. A disabled component still gets awake, but not onEnable.
  if (c.destroying_ || !c.owner_->activeInHierarchy_ || !c.enabled_) return;
  enableComponent(c);
}

void Runtime::enableComponent(Component& c) {
  if (c.live_) return;
  c.live_ = true;
  // Listed in added, not entries: a component enabled during a dispatch is merged in before a
  // later one.
  for (int k = 0; k < kCallKinds; ++k)
    if (hasCall(*c.type_, static_cast<CallKind>(k)))
      calls_[k].added.push_back({callKey(c), &c, c.type_});
  if (!c.started_) pendingStarts_.emplace_back(&c);
  c.onEnable();
}

void Runtime::disableComponent(Component& c) {
  if (!c.live_) return;
  c.live_ = false;
  const uint64_t key = callKey(c);
  for (CallList& list : calls_) {
    // Blanked entries keep their key, so the list stays sorted for this search. If the entry found
    // is not this component's, it may still be waiting in added.
    const auto it = std::lower_bound(list.entries.begin(), list.entries.end(), key,
                                     [](const CallEntry& e, uint64_t k) { return e.key < k; });
    if (it != list.entries.end() && it->component == &c) {
      it->component = nullptr;
      ++list.removed;
    } else {
      std::erase_if(list.added, [&](const CallEntry& e) { return e.component == &c; });
    }
  }
  // Delayed calls stay pending here; finalizeComponent cancels them.
  routines_.stopAll(c);
  c.onDisable();
}

// Order -1 becomes 0x7FFFFFFF and order 0 becomes 0x80000000, so -1 sorts first. The key must not
// change while a component is listed, or disableComponent would miss its entry.
uint64_t Runtime::callKey(const Component& c) {
  // Execution order (offset to sort negatives first) above the creation order.
  const auto order = static_cast<uint32_t>(c.type_->executionOrder) ^ 0x80000000u;
  return (static_cast<uint64_t>(order) << 32) | static_cast<uint32_t>(c.creationOrder_);
}

bool Runtime::hasCall(const ComponentType& type, CallKind kind) {
  switch (kind) {
    case kFixedUpdate:
      return type.hasFixedUpdate;
    case kUpdate:
      return type.hasUpdate;
    case kLateUpdate:
      return type.hasLateUpdate;
    case kCallKinds:
      break;
  }
  return false;
}

void Runtime::mergeCalls(CallList& list) {
  // Inserting may move the entries dispatch holds a reference to, so nothing is merged until the
  // outermost dispatch ends.
  if (dispatching_ > 0 || list.added.empty()) return;
  auto byKey = [](const CallEntry& a, const CallEntry& b) { return a.key < b.key; };
  std::sort(list.added.begin(), list.added.end(), byKey);
  const auto middle = static_cast<std::ptrdiff_t>(list.entries.size());
  list.entries.insert(list.entries.end(), list.added.begin(), list.added.end());
  list.added.clear();
  std::inplace_merge(list.entries.begin(), list.entries.begin() + middle, list.entries.end(),
                     byKey);
}

void Runtime::compactCalls(CallList& list) {
  if (dispatching_ > 0 || list.removed == 0) return;
  std::erase_if(list.entries, [](const CallEntry& e) { return e.component == nullptr; });
  list.removed = 0;
}

void Runtime::dispatch(CallKind kind) {
  CallList& list = calls_[kind];
  mergeCalls(list);
  compactCalls(list);
  ++dispatching_;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    CallEntry& e = list.entries[i];
    Component* c = e.component;
    if (!c) continue;
    // A type whose call turned out to be the empty base one leaves the list.
    if (!hasCall(*e.type, kind)) {
      e.component = nullptr;
      ++list.removed;
      continue;
    }
    switch (kind) {
      case kFixedUpdate:
        c->fixedUpdate();
        break;
      case kUpdate:
        c->update();
        break;
      case kLateUpdate:
        c->lateUpdate();
        break;
      case kCallKinds:
        break;
    }
  }
  --dispatching_;
  compactCalls(list);
}

void Runtime::runStarts() {
  // By index, because start() may enable more components, which join this same pass. Those no
  // longer live are dropped; enabling them again queues them anew, as started_ is still false.
  for (size_t i = 0; i < pendingStarts_.size(); ++i) {
    Component* c = pendingStarts_[i].get();
    if (!c || c->started_ || !c->live_) continue;
    c->started_ = true;
    c->start();
  }
  pendingStarts_.clear();
}

// ---- destruction ----

void Runtime::scheduleDestroy(GameObject* object, Component* component, float delay) {
  // A negative or non-finite delay counts as 0, which falls due at the next processDestroys. The
  // due time is on the scaled clock, so a time scale of 0 holds back longer delays.
  delay = std::max(0.0f, math::finiteOr(delay, 0.0f));
  pendingDestroys_.push_back({object, component, time_.time_ + delay});
}

void Runtime::processDestroys() {
  if (pendingDestroys_.empty()) return;
  // Due entries are taken out first, because onDestroy may schedule more; those wait for the next
  // call. An earlier destroy in the batch may have removed a later target, hence the null checks.
  std::vector<PendingDestroy> due;
  std::erase_if(pendingDestroys_, [&](const PendingDestroy& p) {
    if (p.due > time_.time_) return false;
    due.push_back(p);
    return true;
  });
  for (const PendingDestroy& p : due) {
    if (Component* c = p.component.get()) destroyComponentNow(*c);
    if (GameObject* o = p.object.get()) destroyObjectNow(*o);
  }
}

void Runtime::finalizeComponent(Component& c) {
  // Repeated after disableComponent, since onDisable may have started routines. Clearing awoken_
  // before the call keeps onDestroy to one run, and only after an awake.
  routines_.stopAll(c);
  delayedCalls_.cancel(c);
  if (c.awoken_) {
    c.awoken_ = false;
    c.onDestroy();
  }
}

void Runtime::destroyComponentNow(Component& c) {
  if (c.destroying_) return;
  c.destroying_ = true;
  disableComponent(c);
  finalizeComponent(c);
  std::erase_if(c.owner_->components_,
                [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
}

// onDisable for everything that was live, then onDestroy.
void Runtime::retire(const std::vector<GameObject*>& subtree) {
  // Marks the whole subtree before any callback, so a destroyObjectNow made from one returns at
  // once for these objects.
  for (GameObject* o : subtree) o->destroying_ = true;
  for (GameObject* o : subtree) {
    o->activeInHierarchy_ = false;
    for (size_t i = 0; i < o->components_.size(); ++i) disableComponent(*o->components_[i]);
  }
  for (GameObject* o : subtree)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      o->components_[i]->destroying_ = true;
      finalizeComponent(*o->components_[i]);
    }
}

void Runtime::destroyAllNow(Scene& scene) {
  retire(scene.allObjects());
  scene.roots_.clear();
  // Newest first, so no child outlives the transform it points at.
  while (!scene.objects_.empty()) scene.objects_.pop_back();
}

void Runtime::destroyObjectNow(GameObject& object) {
  if (object.destroying_) return;
  // Filled parents first, while the index loop walks the growing list; popping owned from the back
  // then frees children before their parents.
  std::vector<GameObject*> subtree{&object};
  for (size_t i = 0; i < subtree.size(); ++i)
    for (Transform* child : subtree[i]->transform_.children())
      subtree.push_back(&child->gameObject());
  retire(subtree);
  Scene& scene = object.scene();
  if (object.transform_.parent_)
    object.transform_.detachFromParent();
  else
    scene.removeRoot(object);
  std::vector<std::unique_ptr<GameObject>> owned;
  for (GameObject* o : subtree)
    if (auto p = o->scene().release(*o)) owned.push_back(std::move(p));
  while (!owned.empty()) owned.pop_back();
}

// ---- the loop ----

void Runtime::step(float realDeltaTime) {
  const float real = std::max(0.0f, math::finiteOr(realDeltaTime, 0.0f));
  ++time_.frameCount_;
  time_.unscaledDeltaTime_ = real;
  time_.unscaledTime_ += real;
  const float dt =
      time_.suspended_ ? 0.0f : std::min(real, Time::kMaximumDeltaTime) * time_.timeScale_;
  time_.deltaTime_ = dt;
  time_.time_ += dt;
  // Moves a fifth of the way to each new value: from 0.010 towards 0.020 gives 0.012.
  time_.smoothDeltaTime_ =
      time_.frameCount_ == 1 ? dt : time_.smoothDeltaTime_ + (dt - time_.smoothDeltaTime_) * 0.2f;

  eachSystem([](System& s) { s.beginFrame(); });

  // Fixed steps catch the physics clock up with the scaled frame clock; none
  // while the time scale is 0.
  time_.fixedAccumulator_ += dt;
  // Read once, so a new step length takes effect from the next frame. With a step of 0.02 and 0.05
  // gathered, two steps run and 0.01 stays for later. The small tolerance keeps rounding from
  // delaying a step that is due.
  const float step = time_.fixedDeltaTime_;
  while (time_.fixedAccumulator_ >= step - 1e-6f) {
    time_.fixedAccumulator_ -= step;
    time_.fixedTime_ += step;
    time_.inFixedStep_ = true;
    runStarts();
    dispatch(kFixedUpdate);
    eachSystem([&](System& s) { s.fixedStep(step); });
    time_.inFixedStep_ = false;
  }
  if (time_.fixedAccumulator_ < 0) time_.fixedAccumulator_ = 0;

  runStarts();
  dispatch(kUpdate);
  routines_.resumeDue();
  delayedCalls_.dispatchDue();
  eachSystem([](System& s) { s.afterUpdate(); });
  dispatch(kLateUpdate);
  eachSystem([](System& s) { s.lateFrame(); });
  // Late, so an object scheduled for destruction during the frame still gets its remaining calls.
  processDestroys();
  eachSystem([](System& s) { s.endFrame(); });
}

void Runtime::quit() {
  if (quitDone_) return;
  quitDone_ = true;
  // Collected first and held by Ref, because one handler may destroy a component later in the
  // list. Sorting by callKey gives the order of the per-frame calls across both scenes.
  std::vector<std::pair<uint64_t, Ref<Component>>> live;
  for (Scene* scene : {active_.get(), persistent_.get()})
    for (GameObject* o : scene->allObjects())
      for (const auto& c : o->components_)
        if (c->live_) live.emplace_back(callKey(*c), c.get());
  std::sort(live.begin(), live.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, ref] : live)
    if (Component* c = ref.get()) c->onApplicationQuit();
}

}  // namespace engine
