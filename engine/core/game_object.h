#pragma once
// The object model: a GameObject has a name, a tag, a layer, an active flag, a
// Transform and components in attachment order. Components are created and
// destroyed through their object; the Runtime calls their lifecycle:
//
//   awake      once, on the first activation, inside the activating call
//   onEnable   on every activation of an enabled component
//   start      once, before the component's first fixedUpdate or update
//   fixedUpdate / update / lateUpdate   every physics step / frame
//   onDisable  when deactivated or disabled, and before destruction
//   onDestroy  once, at the end of the frame it was destroyed in
//
// Within a call moment, components run by their type's execution order, then
// in creation order.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/reflection.h"
#include "engine/core/transform.h"
#include "engine/routines/timed_routine.h"

namespace engine {

class Component;
class Runtime;
class Scene;
class Time;
class Random;
class Collider;
struct Collision;

class GameObject final : public Object {
 public:
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  // Layers are 0..31; others are refused with a log line.
  void setLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }
  Runtime& runtime() const;
  // Waiting for its end-of-frame destruction.
  bool isDestroying() const { return destroying_; }

  // ---- components ----
  template <class T>
  T& addComponent() {
    return static_cast<T&>(
        attach(std::unique_ptr<Component>(new T()), TypeRegistry::global().ensure<T>()));
  }
  // Null when the type cannot be created (abstract).
  Component* addComponent(const ComponentType& type);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  // This object first, then its parents.
  template <class T>
  T* getComponentInParent() const;
  // This object first, then its descendants depth first.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;

  // ObjectMessage: the named operation on every component of this object that
  // has it (Upwards: and of its parents). Returns how many received it.
  int sendMessage(std::string_view operation, const Arg& arg = {});
  int sendMessageUpwards(std::string_view operation, const Arg& arg = {});

 private:
  friend class Scene;
  friend class Runtime;
  friend class Transform;
  GameObject(Scene& scene, std::string name);
  Component& attach(std::unique_ptr<Component> component, const ComponentType& type);
  void reparent(Transform* newParent);
  void refreshActive();
  bool shouldBeActive() const;
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroying_ = false;
  Scene* scene_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

class Component : public Object {
 public:
  ~Component() override;

  const ComponentType& type() const { return *type_; }
  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const { return owner_->transform(); }
  Runtime& runtime() const { return owner_->runtime(); }
  const Time& time() const;
  Random& random() const;
  const std::string& name() const { return owner_->name(); }

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  uint64_t creationOrder() const { return creationOrder_; }
  bool isActiveAndEnabled() const { return live_; }

  template <class T>
  T* getComponent() const {
    return owner_->getComponent<T>();
  }

  // Calls one of this component's named operations now; false (and a log
  // line) when the type has no such operation.
  bool invoke(std::string_view operation, const Arg& arg = {});

  // ---- TimedRoutines ----
  // Refused (id 0, a log line) while the component is inactive or disabled.
  RoutineId startRoutine(std::string name, TimedRoutine routine);
  RoutineId startRoutine(TimedRoutine routine) {
    return startRoutine(std::string(), std::move(routine));
  }
  void stopRoutine(std::string_view name);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();
  bool isRoutineRunning(std::string_view name) const;

  // ---- DelayedCalls ----
  bool callLater(std::string_view operation, float delay);
  bool callRepeating(std::string_view operation, float delay, float repeatRate);
  void cancelCalls();
  void cancelCalls(std::string_view operation);
  bool isCallPending(std::string_view operation) const;
  bool isCallPending() const;

 protected:
  Component() = default;

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  // The base versions mark the type as not having the call, so the frame loop
  // skips it; never call them from an override.
  virtual void fixedUpdate() { type_->hasFixedUpdate = false; }
  virtual void update() { type_->hasUpdate = false; }
  virtual void lateUpdate() { type_->hasLateUpdate = false; }
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onApplicationQuit() {}

 public:
  // Physics reports, delivered after the physics step.
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onCollisionStay(const Collision&) {}
  virtual void onCollisionExit(const Collision&) {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}

 private:
  friend class GameObject;
  friend class Runtime;
  // It, or its object, is being torn down (inside onDisable or onDestroy).
  bool inDestruction() const { return destroying_ || owner_->isDestroying(); }
  GameObject* owner_ = nullptr;
  const ComponentType* type_ = nullptr;
  uint64_t creationOrder_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // onEnable ran and onDisable has not
  bool destroying_ = false;
};

// Destroys at the end of the frame (or after `delay` seconds of scaled time).
// Safe to call twice; null does nothing.
void destroy(GameObject* object, float delay = 0);
void destroy(Component* component, float delay = 0);

// ---- templates ----

template <class T>
T* componentOn(GameObject* object) {
  return object ? object->getComponent<T>() : nullptr;
}

template <class T>
T* GameObject::getComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (T* c = t->gameObject().getComponent<T>()) return c;
  return nullptr;
}

template <class T>
void GameObject::collectInChildren(std::vector<T*>& out, bool includeInactive,
                                   bool firstOnly) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) {
      out.push_back(t);
      if (firstOnly) return;
    }
  }
  for (const Transform* child : transform_.children()) {
    child->gameObject().collectInChildren(out, includeInactive, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  std::vector<T*> out;
  collectInChildren(out, includeInactive, true);
  return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  collectInChildren(out, includeInactive, false);
  return out;
}

}  // namespace engine
