#pragma once
// One game: its clocks, its random numbers, its scenes, the engine systems
// and the main loop's frame. Everything runs on one thread.
//
// A frame, in order:
//   systems' beginFrame (input, UI touches)
//   fixed steps: starts, components' fixedUpdate, systems' fixedStep (physics)
//   starts, components' update
//   TimedRoutines, then DelayedCalls
//   systems' afterUpdate (animation, navigation)
//   components' lateUpdate
//   systems' lateFrame (audio listener, rendering)
//   deferred destroys, then systems' endFrame (scene loads)

#include <concepts>
#include <memory>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/routines/delayed_calls.h"
#include "engine/routines/routine_scheduler.h"

namespace engine {

class Runtime;

// An engine service with hooks into the frame. Lower order runs first.
class System {
 public:
  explicit System(Runtime& runtime) : runtime_(runtime) {}
  virtual ~System() = default;
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  virtual int order() const { return 0; }
  virtual void beginFrame() {}
  virtual void fixedStep(float /*dt s*/) {}
  virtual void afterUpdate() {}
  virtual void lateFrame() {}
  virtual void endFrame() {}
  // Before the scene's objects are destroyed.
  virtual void sceneUnloading(Scene&) {}
  // After the old scene's objects are gone, before the next scene goes live.
  virtual void sceneUnloaded() {}
  // After a new scene went live.
  virtual void sceneLoaded(Scene&) {}

  Runtime& runtime() const { return runtime_; }

 private:
  Runtime& runtime_;
};

struct RuntimeConfig {
  uint64_t seed = 1;
  bool headless = true;
  float fixedDeltaTime = Time::kDefaultFixedDeltaTime;  // s
};

class Runtime {
 public:
  explicit Runtime(RuntimeConfig config = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  const RuntimeConfig& config() const { return config_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  RoutineScheduler& routines() { return routines_; }
  DelayedCalls& delayedCalls() { return delayedCalls_; }

  // ---- scenes ----
  Scene& activeScene() { return *active_; }
  // Holds the objects that survive scene loads.
  Scene& persistentScene() { return *persistent_; }
  void dontDestroyOnLoad(GameObject& object);
  // Destroys now instead of at the end of the frame; never from inside the
  // object's own calls.
  void destroyImmediately(GameObject& object) { destroyObjectNow(object); }
  // Destroys the active scene's objects at once and makes `next` the active
  // scene (live). Systems hear of both.
  void replaceActiveScene(std::unique_ptr<Scene> next);
  // A fresh empty scene, not yet live (for building from a file).
  std::unique_ptr<Scene> makeScene(std::string name, int buildIndex);

  // Active objects in the active and persistent scenes.
  GameObject* find(std::string_view nameOrPath) const;
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
    auto out = active_->findObjectsOfType<T>(includeInactive);
    auto more = persistent_->findObjectsOfType<T>(includeInactive);
    out.insert(out.end(), more.begin(), more.end());
    return out;
  }
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    auto all = findObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }

  // ---- systems ----
  // The system of type S, created on first use as S(Runtime&).
  template <class S>
  S& system() {
    if (S* s = findSystem<S>()) return *s;
    auto owned = std::make_unique<S>(*this);
    S& ref = *owned;
    addSystem(typeid(S), std::move(owned));
    return ref;
  }
  template <class S>
  S* findSystem() const {
    for (const auto& e : systems_)
      if (e.id == typeid(S)) return static_cast<S*>(e.system.get());
    return nullptr;
  }

  // ---- the scene's one-of-a-kind controllers ----
  // A controller publishes itself under a type (its own, or an interface it
  // implements) and is read back by that type, null once its object is gone
  // (destroyed, or its scene unloaded). Each Runtime has its own slots, so
  // two games in one process never see each other's controllers.
  template <class T>
  void publish(T& controller, const Object& owner) {
    controllers_[typeid(T)] = {owner.handle(), &controller};
  }
  template <std::derived_from<Object> T>
  void publish(T& controller) {
    publish<T>(controller, controller);
  }
  // Publishes only when no live controller holds the slot: the first one wins.
  template <std::derived_from<Object> T>
  void publishFirst(T& controller) {
    if (!published<T>()) publish<T>(controller);
  }
  template <class T>
  T* published() const {
    auto it = controllers_.find(typeid(T));
    if (it == controllers_.end() || !detail::resolve(it->second.owner)) return nullptr;
    return static_cast<T*>(it->second.controller);
  }
  // Empties the slot when `controller` is the one in it.
  template <class T>
  void withdraw(const T& controller) {
    auto it = controllers_.find(typeid(T));
    if (it != controllers_.end() && static_cast<const void*>(it->second.controller) == &controller)
      controllers_.erase(it);
  }

  // ---- the loop ----
  // One frame of `realDeltaTime` seconds (cut to Time::kMaximumDeltaTime for
  // the scaled clocks).
  void step(float realDeltaTime);
  // While suspended (the window lost focus) scaled time stands still; frames,
  // unscaled time and real-time waits go on.
  void setSuspended(bool suspended) { time_.suspended_ = suspended; }
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // Calls onApplicationQuit on every live component, once.
  void quit();

 private:
  friend class GameObject;
  friend class Component;
  friend class Scene;
  friend void destroy(GameObject*, float);
  friend void destroy(Component*, float);

  // One ordered list per per-frame call, holding only live components whose
  // type has that call: a frame touches nothing else. Keys sort by execution
  // order, then creation.
  enum CallKind { kFixedUpdate, kUpdate, kLateUpdate, kCallKinds };
  struct CallEntry {
    uint64_t key;
    Component* component;  // null once removed; compacted after each pass
    // Beside the pointer, so the check does not wait for the component's memory.
    const ComponentType* type;
  };
  struct CallList {
    std::vector<CallEntry> entries;
    std::vector<CallEntry> added;  // joins before the next pass
    size_t removed = 0;
  };
  struct SystemEntry {
    std::type_index id;
    std::unique_ptr<System> system;
  };
  struct ControllerSlot {
    Handle owner;
    void* controller;
  };
  struct PendingDestroy {
    Ref<GameObject> object;
    Ref<Component> component;
    double due;  // s of scaled time
  };

  void addSystem(std::type_index id, std::unique_ptr<System> system);
  // Over a snapshot: a system created inside a hook (a scene load enabling the
  // first component of a kind) joins from the next hook on.
  template <class F>
  void eachSystem(F&& f) {
    std::vector<System*> snapshot;
    snapshot.reserve(systems_.size());
    for (const SystemEntry& e : systems_) snapshot.push_back(e.system.get());
    for (System* s : snapshot) f(*s);
  }

  // Lifecycle, driven by GameObject activation and Component::setEnabled.
  void activateComponent(Component& c);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void runStarts();
  static uint64_t callKey(const Component& c);
  static bool hasCall(const ComponentType& type, CallKind kind);
  void dispatch(CallKind kind);
  void mergeCalls(CallList& list);
  void compactCalls(CallList& list);

  void scheduleDestroy(GameObject* object, Component* component, float delay);
  void processDestroys();
  void destroyObjectNow(GameObject& object);
  // A whole scene at once: one pass, not one search per object.
  void destroyAllNow(Scene& scene);
  void retire(const std::vector<GameObject*>& objects);
  void destroyComponentNow(Component& component);
  void finalizeComponent(Component& c);

  RuntimeConfig config_;
  Time time_;
  Random random_;
  RoutineScheduler routines_;
  DelayedCalls delayedCalls_;
  std::unique_ptr<Scene> persistent_;
  std::unique_ptr<Scene> active_;
  std::vector<SystemEntry> systems_;
  std::unordered_map<std::type_index, ControllerSlot> controllers_;
  CallList calls_[kCallKinds];
  int dispatching_ = 0;
  std::vector<Ref<Component>> pendingStarts_;
  std::vector<PendingDestroy> pendingDestroys_;
  uint64_t nextCreationOrder_ = 1;
  bool quitRequested_ = false;
  bool quitDone_ = false;
};

}  // namespace engine
