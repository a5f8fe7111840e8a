#pragma once
// One component of a kind per game (per Runtime), found or made on demand.
//
// The instance is kept in the runtime's controller slots, never in a static,
// so two games in one process each have their own. Once the game has begun to
// quit, instance() answers null instead of making a new object that nothing
// would ever destroy.
#include <string>

#include "engine/core/component.h"
#include "engine/core/runtime.h"

namespace kestrel {

// Per runtime: set when the game quits, for every Singleton kind at once.
class SingletonQuitState : public engine::System {
 public:
  explicit SingletonQuitState(engine::Runtime& runtime) : engine::System(runtime) {}
  bool applicationIsQuitting = false;
};

template <class T>
class Singleton : public engine::Component {
 public:
  static T* instance(engine::Runtime& runtime) {
    if (isQuitting(runtime)) {
      engine::logWarning("Singleton {}: the game is quitting; no instance is handed out",
                         T::typeName());
      return nullptr;
    }
    if (T* live = runtime.published<T>()) return live;
    T* found = runtime.findObjectOfType<T>();
    if (!found) {
      engine::GameObject& object = runtime.activeScene().createObject(T::typeName());
      found = &object.addComponent<T>();
    }
    runtime.publish<T>(*found);
    return found;
  }
  static bool hasInstance(engine::Runtime& runtime) { return runtime.published<T>() != nullptr; }
  static bool isQuitting(engine::Runtime& runtime) {
    const auto* state = runtime.findSystem<SingletonQuitState>();
    return runtime.quitRequested() || (state && state->applicationIsQuitting);
  }

 protected:
  // The first one registered keeps the slot and survives scene loads; later
  // ones remove their object.
  void registerOnce() {
    T* live = runtime().published<T>();
    if (live && live != static_cast<T*>(this)) {
      engine::destroy(&gameObject());
      return;
    }
    runtime().publish<T>(static_cast<T&>(*this));
    runtime().dontDestroyOnLoad(gameObject());
  }
  void onApplicationQuit() override {
    runtime().system<SingletonQuitState>().applicationIsQuitting = true;
    runtime().withdraw<T>(static_cast<T&>(*this));
    engine::logInfo("Singleton {}: destroyed with the application quit", T::typeName());
  }
};

}  // namespace kestrel
